#include "ui/overlay/TextCut.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace qb::textCut {

namespace {

/// What a layout of a paragraph's start is first given, and the most it is ever given: a line
/// of the band holds a few hundred characters at most, and one made of marks that take no width
/// is cut where the most ends.
constexpr qsizetype firstPiece = 512;
constexpr qsizetype largestPiece = 64 * 1024;

/// Where the lines of `piece` begin when drawn in `font` within `width`.
QList<qsizetype> lineStarts(QStringView piece, const QFont& font, qreal width, qsizetype& laidOut)
{
    laidOut += piece.size();
    QTextLayout layout(piece.toString(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    if (starts.isEmpty())
        starts.append(0);
    return starts;
}

/// The end of a start of `text` of about `size` units that splits no surrogate pair.
qsizetype pieceEnd(const QString& text, qsizetype from, qsizetype size)
{
    qsizetype end = std::min(text.size(), from + size);
    if (end < text.size() && end > from && text[end - 1].isHighSurrogate())
        --end;
    return end;
}

} // namespace

Cut cut(const QString& text, const QFont& font, qreal width, int maxLines)
{
    Cut result{.shown = text};
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return result;
    // Paragraph by paragraph, each laid out a growing start at a time, until the lines shown are
    // known: what lies beyond them is never laid out, however long the text. All lines of a
    // start but its last are those of the whole paragraph too.
    const QString ellipsis = QStringLiteral("…");
    int lines = 0;
    qsizetype paragraph = 0;
    qsizetype lastStart = -1;
    // Where the text laid out after the last line shown ends.
    qsizetype laidEnd = 0;
    while (lastStart < 0) {
        qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), paragraph);
        if (paragraphEnd < 0)
            paragraphEnd = text.size();
        for (qsizetype size = firstPiece;; size *= 4) {
            const qsizetype end = pieceEnd(text, paragraph, std::min(size, largestPiece));
            const bool whole = end >= paragraphEnd;
            const QList<qsizetype> starts =
                lineStarts(QStringView(text).mid(paragraph, std::min(end, paragraphEnd) - paragraph), font, width,
                           result.laidOut);
            const int known = int(starts.size()) - (whole ? 0 : 1);
            if (lines + known > maxLines || (!whole && lines + known == maxLines)) {
                lastStart = paragraph + starts[maxLines - lines - 1];
                laidEnd = std::min(end, paragraphEnd);
                break;
            }
            if (!whole && size >= largestPiece) {
                // Lines of marks that take no width: what was laid out is all that is shown.
                result.shown = text.left(end) + ellipsis;
                return result;
            }
            if (whole) {
                lines += known;
                // The text ends here, or with its last line feed: everything fits.
                if (paragraphEnd >= text.size() - 1)
                    return result;
                // The lines are full and another paragraph follows: this one's last is cut.
                if (lines == maxLines) {
                    lastStart = paragraph + starts.last();
                    laidEnd = paragraphEnd;
                }
                break;
            }
        }
        paragraph = paragraphEnd + 1;
    }

    // The last line shown runs on to the end of what was laid out of its paragraph (more than
    // the width when the paragraph goes on), cut at the tail to fit.
    const QString last = text.mid(lastStart, laidEnd - lastStart);
    const QFontMetricsF metrics(font);
    result.laidOut += last.size() + ellipsis.size();
    QString tail = metrics.elidedText(last + ellipsis, Qt::ElideRight, width);
    if (!tail.endsWith(ellipsis))
        tail += ellipsis;
    result.shown = text.left(lastStart) + tail;
    return result;
}

QString toLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    return cut(text, font, width, maxLines).shown;
}

} // namespace qb::textCut
