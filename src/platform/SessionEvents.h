#pragma once

#include <QObject>

namespace qb {

/// The session's own events that ask whoever holds secrets to let go of them, and the word
/// that the session is ending.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// The machine is about to sleep.
    void aboutToSleep();
    /// The screen has been locked.
    void screenLocked();
    /// The machine is shutting down or restarting: whatever is not saved now is lost.
    void sessionEnding();
};

} // namespace qb
