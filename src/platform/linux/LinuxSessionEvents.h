#pragma once

#include "platform/SessionEvents.h"

#include <QDBusConnection>

namespace qb {

/// Sleep and shutdown from logind's PrepareForSleep and PrepareForShutdown on the system bus,
/// and screen lock from the screen
/// saver's ActiveChanged on the session bus (the freedesktop and the GNOME interfaces).
/// A bus that cannot be reached simply sends nothing.
class LinuxSessionEvents : public SessionEvents {
    Q_OBJECT
public:
    explicit LinuxSessionEvents(QObject* parent = nullptr);
    /// Listens on the given buses (tests pass one private bus for both).
    LinuxSessionEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool starting);
    void prepareForShutdown(bool starting);
    void screenSaverActiveChanged(bool active);
};

} // namespace qb
