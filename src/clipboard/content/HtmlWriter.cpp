/*
 * Builds the HTML as one string, paragraph by paragraph, and encodes it at the end. Each run is
 * escaped, then wrapped in the tags of its style, and neighbouring runs with the same link share
 * one anchor. The body's pre-wrap style is what keeps runs of spaces and tabs visible.
 */
#include "clipboard/content/HtmlWriter.h"

namespace qb {

namespace {

QString escaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // Must follow the escaping, which would otherwise turn the "<br>" into visible text.
    out.replace(u'\n', QLatin1String("<br>"));
    return out;
}

QString wrapped(const QString& html, QLatin1String tag)
{
    return QLatin1String("<%1>").arg(tag) + html + QLatin1String("</%1>").arg(tag);
}

// Wraps from the inside out, so bold is outermost: bold italic "x" becomes `<b><i>x</i></b>`.
QString runHtml(const RichText::Run& run)
{
    QString html = escaped(run.text);
    const RichText::Style& style = run.style;
    if (style.strikeout)
        html = wrapped(html, QLatin1String("s"));
    if (style.underline)
        html = wrapped(html, QLatin1String("u"));
    if (style.italic)
        html = wrapped(html, QLatin1String("i"));
    if (style.bold)
        html = wrapped(html, QLatin1String("b"));
    return html;
}

} // namespace

QByteArray HtmlWriter::write(const RichText& document)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n"
                                  "<body style=\"white-space: pre-wrap\">");
    for (const RichText::Paragraph& paragraph : document.paragraphs) {
        if (paragraph.runs.empty()) {
            // Browsers need the break to show an empty line; the marker tells Qt's reader the line is empty.
            html += QLatin1String("<p style=\"-qt-paragraph-type:empty\"><br></p>");
            continue;
        }
        html += QLatin1String("<p>");
        const auto& runs = paragraph.runs;
        // Both branches advance `i` themselves. The anchor's inner loop takes at least the run the
        // link came from, so the outer loop cannot stall.
        for (size_t i = 0; i < runs.size();) {
            const QString& link = runs[i].style.link;
            if (link.isEmpty()) {
                html += runHtml(runs[i++]);
                continue;
            }
            // Escaping covers the double quote too, so a link holding one cannot end the attribute
            // early.
            html += QLatin1String("<a href=\"") + link.toHtmlEscaped() + QLatin1String("\">");
            for (; i < runs.size() && runs[i].style.link == link; ++i)
                html += runHtml(runs[i]);
            html += QLatin1String("</a>");
        }
        html += QLatin1String("</p>");
    }
    // Nothing may follow the last paragraph: under pre-wrap even a line feed would be text.
    html += QLatin1String("</body></html>");
    return html.toUtf8();
}

} // namespace qb
