#include "ui/overlay/TextCut.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace qb::textCut {

QString toLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return text;
    // Line feeds become line separators of the same length, so positions stay those of `text`.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qsizetype lastStart = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++lines == maxLines)
            lastStart = line.textStart();
    }
    layout.endLayout();
    if (lines <= maxLines)
        return text;

    // The last line shown runs on to the end of its paragraph, cut at the tail to fit.
    qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), lastStart);
    if (paragraphEnd < 0)
        paragraphEnd = text.size();
    const QString last = text.mid(lastStart, paragraphEnd - lastStart);
    const QString ellipsis = QStringLiteral("…");
    const QFontMetricsF metrics(font);
    QString cut = metrics.elidedText(last + ellipsis, Qt::ElideRight, width);
    if (!cut.endsWith(ellipsis))
        cut += ellipsis;
    return text.left(lastStart) + cut;
}

} // namespace qb::textCut
