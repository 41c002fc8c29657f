/*
 * Turns D-Bus signals about sleep, shutdown and the screen saver into the session events of the
 * base class. The constructor makes all subscriptions, and each slot passes on only the start of
 * its event. No state is kept between signals.
 */
#include "platform/linux/LinuxSessionEvents.h"

namespace qb {

LinuxSessionEvents::LinuxSessionEvents(QObject* parent)
    : LinuxSessionEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

LinuxSessionEvents::LinuxSessionEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                       QObject* parent)
    : SessionEvents(parent)
{
    // connect() is not a const method, hence the copies; they refer to the same underlying
    // connections.
    QDBusConnection system = systemBus;
    QDBusConnection session = sessionBus;
    // The two buses are handled separately, so losing one still leaves the events of the other.
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"), this,
                       SLOT(prepareForShutdown(bool)));
    }
    if (session.isConnected()) {
        // Screen savers publish under different names and paths: listen to the signal from anyone.
        for (const QString& interface : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
            session.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverActiveChanged(bool)));
    }
}

void LinuxSessionEvents::prepareForSleep(bool starting)
{
    // logind sends true before sleeping and false after waking; waking is not reported.
    if (starting)
        Q_EMIT aboutToSleep();
}

void LinuxSessionEvents::prepareForShutdown(bool starting)
{
    // False means that the shutdown is no longer under way, which is not an ending session.
    if (starting)
        Q_EMIT sessionEnding();
}

void LinuxSessionEvents::screenSaverActiveChanged(bool active)
{
    // The saver becoming active is what counts as locking; its end, sent as false, is ignored.
    if (active)
        Q_EMIT screenLocked();
}

} // namespace qb
