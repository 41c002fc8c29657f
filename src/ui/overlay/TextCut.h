#pragma once

#include <QFont>
#include <QString>

namespace qb::textCut {

/// The text as drawn in `font` within `width`, cut after `maxLines` lines (line feeds break
/// lines too) with "…" at the end of the last one; unchanged when it fits.
[[nodiscard]] QString toLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace qb::textCut
