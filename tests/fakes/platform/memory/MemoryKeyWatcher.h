#pragma once

#include "platform/KeyWatcher.h"

namespace qb {

/// A keyboard that tests type on.
class MemoryKeyWatcher : public KeyWatcher {
    Q_OBJECT
public:
    using KeyWatcher::KeyWatcher;

    bool watch() override
    {
        if (!canWatch)
            return false;
        ++users;
        return true;
    }
    void unwatch() override { --users; }

    /// Plays an event, if anyone watches.
    void play(const Event& event)
    {
        if (users > 0)
            Q_EMIT keyEvent(event);
    }

    bool canWatch = true;
    int users = 0;
};

} // namespace qb
