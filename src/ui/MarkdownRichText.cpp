/*
 * Turns Markdown into pieces a rich-text view can show: `blocks` makes one map per block, tagged
 * by kind, and `inlineHtml` renders the text inside it. Text is escaped before tags are put around
 * it, so only the tags added here act as markup. Code blocks are the exception and keep their raw
 * text.
 */
#include "ui/MarkdownRichText.h"

#include "util/Markdown.h"
#include "util/MarkdownInline.h"

#include <QVariantMap>

namespace qb::markdownRichText {

namespace {

/// Escapes every character rich text would read as markup; line feeds become breaks and runs
/// of spaces keep their width.
QString escaped(const QString& text)
{
    QString out;
    // Leaves an eighth spare for the longer replacements: 800 characters reserve 900.
    out.reserve(text.size() + text.size() / 8);
    bool lastWasSpace = false;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\n': out += QStringLiteral("<br/>"); break;
        // Only the first space of a run stays ordinary, so lines can still break there; three
        // spaces become one plain space and two `&nbsp;`.
        case ' ': out += lastWasSpace ? QStringLiteral("&nbsp;") : QStringLiteral(" "); break;
        default: out += c;
        }
        lastWasSpace = c == u' ';
    }
    return out;
}

QString rgba(const QColor& color)
{
    // Alpha is written as a fraction with three decimals, so an opaque black gives
    // rgba(0,0,0,1.000).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// A field that is itself named "kind" would replace the tag set here.
QVariantMap block(const char* kind, std::initializer_list<std::pair<QString, QVariant>> fields)
{
    QVariantMap map{{QStringLiteral("kind"), QString::fromLatin1(kind)}};
    for (const auto& [key, value] : fields)
        map.insert(key, value);
    return map;
}

} // namespace

QString inlineHtml(const QString& text, const QColor& codeFill)
{
    QString html;
    for (const markdown::InlineRun& run : markdown::inlineRuns(text)) {
        QString piece = escaped(run.text);
        // Both values go into one `arg` call, so a "%1" within the code text is not taken for a
        // placeholder, as it could be with chained calls.
        if (run.code)
            piece = QStringLiteral("<span style=\"font-family:monospace; font-size:12px; background-color:%1\">%2</span>")
                        .arg(rgba(codeFill), piece);
        // Each test wraps what the earlier ones made, so tags nest properly: a strong, emphasised
        // x becomes <b><i>x</i></b>, and a link encloses everything.
        if (run.strikethrough)
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        if (run.emphasis)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.strong)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        // The address is escaped as well, since a quote in it would otherwise end the attribute.
        if (run.link)
            piece = QStringLiteral("<a href=\"") + escaped(*run.link) + QStringLiteral("\">") + piece
                + QStringLiteral("</a>");
        html += piece;
    }
    return html;
}

double headingSize(int level)
{
    switch (level) {
    case 1: return 17;
    case 2: return 15;
    case 3: return 13.5;
    default: return 12.5;
    }
}

QVariantList blocks(const QString& source, const QColor& codeFill)
{
    QVariantList list;
    for (const markdown::Block& each : markdown::blocks(source)) {
        if (const auto* heading = std::get_if<markdown::Heading>(&each)) {
            list.append(block("heading", {{QStringLiteral("level"), heading->level},
                                          {QStringLiteral("size"), headingSize(heading->level)},
                                          {QStringLiteral("html"), inlineHtml(heading->text, codeFill)}}));
        } else if (const auto* paragraph = std::get_if<markdown::Paragraph>(&each)) {
            list.append(block("paragraph", {{QStringLiteral("html"), inlineHtml(paragraph->text, codeFill)}}));
        } else if (const auto* items = std::get_if<markdown::List>(&each)) {
            QStringList html;
            QStringList markers;
            for (qsizetype i = 0; i < items->items.size(); ++i) {
                html.append(inlineHtml(items->items[i], codeFill));
                // Numbering goes on from the list's own start: with a start of 3, the second item
                // (i = 1) gets "4.". Markers and items are appended together, so equal indices
                // belong together.
                markers.append(items->start ? QString::number(*items->start + i) + QLatin1Char('.') : QStringLiteral("•"));
            }
            list.append(block("list", {{QStringLiteral("items"), html},
                                       {QStringLiteral("markers"), markers},
                                       {QStringLiteral("numbered"), items->start.has_value()}}));
        } else if (const auto* code = std::get_if<markdown::Code>(&each)) {
            // The text is neither escaped nor rendered, and goes under "text" instead of "html";
            // whoever shows it must treat it as plain text.
            list.append(block("code", {{QStringLiteral("text"), code->code}}));
        } else if (const auto* quote = std::get_if<markdown::Quote>(&each)) {
            list.append(block("quote", {{QStringLiteral("html"), inlineHtml(quote->text, codeFill)}}));
        } else {
            // Takes whatever no branch above matched, so a block type added later would show up as
            // a rule until it gets a branch of its own.
            list.append(block("rule", {}));
        }
    }
    return list;
}

} // namespace qb::markdownRichText
