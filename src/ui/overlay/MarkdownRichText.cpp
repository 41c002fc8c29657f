/*
 * Turns Markdown source into a list of maps that a view can draw block by block. Each map has a
 * "kind" and the fields that kind needs. Headings, paragraphs, list items and quotes pass through
 * inlineHtml, which adapts the parser's HTML to rich text, while code blocks keep their text as it
 * is.
 */
#include "ui/overlay/MarkdownRichText.h"

#include "util/Markdown.h"

#include <QVariantMap>

namespace qb::markdownRichText {

namespace {

// Alpha is written as a fraction with three decimals, the other channels as 0 to 255: black at
// alpha 128 gives rgba(0,0,0,0.502).
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// A field named "kind" would overwrite the block's own, as insert replaces an existing key.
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
    // Every character of the text comes out escaped, so the tags below are only ever ours.
    QString html = markdown::inlineHtml(text);
    html.replace(QStringLiteral("<code>"),
                 QStringLiteral("<span style=\"font-family:monospace; font-size:12px; background-color:%1\">")
                     .arg(rgba(codeFill)));
    html.replace(QStringLiteral("</code>"), QStringLiteral("</span>"));
    // Rich text folds white space; the text's own line breaks and runs of spaces stay.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // Replacing pairs from the left leaves no two plain spaces side by side: three spaces become a
    // space, a &nbsp; and a space. The plain ones still let lines wrap. The span tag added above
    // holds only single spaces, so it is not altered.
    html.replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    return html;
}

double headingSize(int level)
{
    switch (level) {
    case 1: return 17;
    case 2: return 15;
    case 3: return 13.5;
    // Level 4 and deeper share the smallest size.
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
                // Markers run parallel to the items, one each. A list starting at 3 gets "3.",
                // "4." and so on by position; a list without a start gets bullets.
                markers.append(items->start ? QString::number(*items->start + i) + QLatin1Char('.') : QStringLiteral("•"));
            }
            list.append(block("list", {{QStringLiteral("items"), html},
                                       {QStringLiteral("markers"), markers},
                                       {QStringLiteral("numbered"), items->start.has_value()}}));
        } else if (const auto* code = std::get_if<markdown::Code>(&each)) {
            // This goes out under "text", not "html", because it is not escaped: drawn as rich
            // text, any markup in the code would be interpreted.
            list.append(block("code", {{QStringLiteral("text"), code->code}}));
        } else if (const auto* quote = std::get_if<markdown::Quote>(&each)) {
            list.append(block("quote", {{QStringLiteral("html"), inlineHtml(quote->text, codeFill)}}));
        } else {
            // Whatever matched no branch above comes out as a rule, so a new block type needs its
            // own branch before this one.
            list.append(block("rule", {}));
        }
    }
    return list;
}

} // namespace qb::markdownRichText
