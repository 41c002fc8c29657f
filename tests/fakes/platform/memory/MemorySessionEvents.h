#pragma once

#include "platform/SessionEvents.h"

namespace qb {

/// Session events that tests raise by hand.
class MemorySessionEvents : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;

    void sleep() { Q_EMIT aboutToSleep(); }
    void lockScreen() { Q_EMIT screenLocked(); }
};

} // namespace qb
