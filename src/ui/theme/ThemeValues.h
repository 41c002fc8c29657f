#pragma once

#include "models/Theme.h"

#include <QColor>
#include <QDateTime>
#include <QVariantMap>

namespace qb {

/// What the overlay's QML pieces (ThemeBackground.qml, SelectionBackground.qml, RowContent.qml)
/// are drawn from: a theme's colours settled for one scheme.
namespace themeValues {

/// The theme's colours in `scheme` and its sizes; `desktopAccent` stands in for a theme that
/// uses the desktop's accent colour.
[[nodiscard]] QVariantMap of(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent);
/// The desktop's accent colour as the palette has it.
[[nodiscard]] QColor desktopAccent();

} // namespace themeValues

} // namespace qb
