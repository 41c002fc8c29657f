#pragma once

#include <QFont>
#include <QString>

namespace qb::textCut {

/// A text cut to its first lines, and how much of it was laid out to find them.
struct Cut {
    QString shown;
    /// The code units laid out, all pieces together.
    qsizetype laidOut = 0;
};

/// The text as drawn in `font` within `width`, cut after `maxLines` lines (line feeds break
/// lines too) with "…" at the end of the last one; unchanged when it fits. Only the start
/// that the lines shown need is laid out, however long the text.
[[nodiscard]] Cut cut(const QString& text, const QFont& font, qreal width, int maxLines);
/// What `cut` shows.
[[nodiscard]] QString toLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace qb::textCut
