/*
 * Follows the portal's colour scheme setting and reports changes through schemeChanged. The
 * constructor subscribes to the change signal and then sends a first question; both paths turn the
 * value into a look with schemeOf() and end in apply(), which holds the current look in m_scheme.
 * An announced change sets m_heardChange, after which a late answer to the question is dropped.
 */
#include "platform/linux/LinuxDesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace qb {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// An answer that takes longer than this is not worth waiting for: the look stays light.
constexpr int portalTimeoutMs = 2000;

} // namespace

LinuxDesktopAppearance::LinuxDesktopAppearance(QObject* parent)
    : LinuxDesktopAppearance(QDBusConnection::sessionBus(), parent)
{
}

LinuxDesktopAppearance::LinuxDesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : DesktopAppearance(parent), m_bus(bus)
{
    // Without a bus nothing is asked or subscribed to, and the look stays at its initial light.
    if (!m_bus.isConnected())
        return;
    // The slot is matched by its signature's type names, which Qt knows only once registered.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before asking, so that a change made while the answer is on its way is not
    // missed.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    ask(QStringLiteral("ReadOne"));
}

ThemeAppearance LinuxDesktopAppearance::schemeOf(const QVariant& portalValue)
{
    // Unwraps at most four layers, which bounds the loop whatever the portal sends. A variant
    // holding a variant holding 1 takes two rounds and gives dark.
    QVariant value = portalValue;
    // Read (the portal's first version) wraps the value in one more variant than ReadOne.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toLongLong() == 1 ? ThemeAppearance::dark : ThemeAppearance::light;
    default:
        return ThemeAppearance::light;
    }
}

void LinuxDesktopAppearance::ask(const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    message << appearanceGroup << colorSchemeKey;
    // The watcher is a child of this object, so neither it nor the callback outlives it. A timeout
    // also arrives here, as an error reply.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, portalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Only an unknown ReadOne leads to a second question. Any other error, or a failure of
        // Read itself, ends the asking, so it cannot loop.
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (!m_heardChange)
                apply(schemeOf(reply.arguments().constFirst()));
            return;
        }
        // A portal older than ReadOne still answers Read.
        if (method == QStringLiteral("ReadOne") && reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
            ask(QStringLiteral("Read"));
    });
}

void LinuxDesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for every setting it knows, so the others are filtered out
    // first.
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    // Set even if the look turns out the same: the pending answer is outdated either way.
    m_heardChange = true;
    apply(schemeOf(value.variant()));
}

void LinuxDesktopAppearance::apply(ThemeAppearance scheme)
{
    // A first answer of light changes nothing and so emits nothing.
    if (scheme == m_scheme)
        return;
    // Stored before the signal, so a slot that calls scheme() already gets the new look.
    m_scheme = scheme;
    Q_EMIT schemeChanged(scheme);
}

} // namespace qb
