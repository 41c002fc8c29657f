#pragma once

#include "models/ThemeSelection.h"

#include <QObject>

#include <vector>

namespace qb {

/// Whether the desktop is set to a light or a dark look, and when that changes.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The desktop's colour scheme; light when it states no preference or cannot be asked.
    [[nodiscard]] virtual ThemeAppearance scheme() const = 0;

Q_SIGNALS:
    /// The desktop switched between light and dark.
    void schemeChanged(qb::ThemeAppearance scheme);
};

/// The scheme a theme selection is drawn in: the one it forces, else the desktop's (light
/// without a desktop to ask).
[[nodiscard]] inline ThemeAppearance drawnScheme(const ThemeSelection& selection, const std::vector<CustomTheme>& custom,
                                                 const DesktopAppearance* desktop)
{
    if (const std::optional<ThemeAppearance> forced = selection.appearance(custom))
        return *forced;
    return desktop ? desktop->scheme() : ThemeAppearance::light;
}

} // namespace qb
