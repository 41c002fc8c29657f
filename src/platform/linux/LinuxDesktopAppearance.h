#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace qb {

/// The desktop's light or dark look from the XDG desktop portal's "color-scheme" setting.
/// The portal is asked without waiting; until it answers, and when there is no portal or no
/// such setting, the look is light. Later changes arrive through the portal's SettingChanged.
class LinuxDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    /// Asks the portal on the session bus.
    explicit LinuxDesktopAppearance(QObject* parent = nullptr);
    /// Asks the portal on the given bus (tests pass a private one).
    explicit LinuxDesktopAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    [[nodiscard]] ThemeAppearance scheme() const override { return m_scheme; }

    /// The look for a portal "color-scheme" value, variants unwrapped: 1 (prefers dark) is dark;
    /// 0 (no preference), 2 (prefers light) and anything unreadable are light.
    [[nodiscard]] static ThemeAppearance schemeOf(const QVariant& portalValue);

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void ask(const QString& method);
    void apply(ThemeAppearance scheme);

    QDBusConnection m_bus;
    ThemeAppearance m_scheme = ThemeAppearance::light;
    /// A change announced by the portal is newer than any answer still on its way.
    bool m_heardChange = false;
};

} // namespace qb
