#pragma once

#include "models/Theme.h"

#include <QColor>
#include <QDateTime>
#include <QVariantMap>

namespace qb {

struct Action;
struct Entry;

/// What the overlay's QML pieces (ThemeBackground.qml, SelectionBackground.qml, RowContent.qml)
/// are drawn from: a theme's colours settled for one scheme, and a row's texts.
namespace themeValues {

/// The theme's colours in `scheme` and its sizes; `desktopAccent` stands in for a theme that
/// uses the desktop's accent colour.
[[nodiscard]] QVariantMap of(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent);
/// The desktop's accent colour as the palette has it.
[[nodiscard]] QColor desktopAccent();

/// A history entry's row as of `now`.
[[nodiscard]] QVariantMap row(const Entry& entry, const QDateTime& now);
/// An action's row.
[[nodiscard]] QVariantMap row(const Action& action);

/// How long ago `date` was, short: "just now" under a minute, then "5 min. ago", "3 hr. ago",
/// "2 days ago".
[[nodiscard]] QString age(const QDateTime& date, const QDateTime& now);

} // namespace themeValues

} // namespace qb
