/*
 * Turns HTML into paragraphs of styled runs by letting Qt's document model parse it and then
 * walking the blocks and fragments of the result. `read` first passes the text through
 * `limitedNesting`, a single scan that copies everything except the tags of elements nested too
 * deeply, because the model's import must not see the full depth. The scan only needs to tell
 * tags, comments and raw text apart; making sense of the markup is left to the model.
 */
#include "clipboard/content/HtmlReader.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>

#include <unordered_set>

namespace qb {

namespace {

/// A document that never reaches outside the text: a page could otherwise make the reader open
/// any local file (a style sheet at "/dev/zero", a fifo) just by naming it.
class OfflineDocument : public QTextDocument {
protected:
    // Answers every request with an invalid variant and does not call the base class, whose own
    // version would try to read local files.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// These elements have no end tag, so counting them would raise the depth for good: after 256 `br`
// tags, every further counted element would lose its tags.
bool isVoid(QStringView name)
{
    static const std::unordered_set<QString> names{
        QStringLiteral("area"), QStringLiteral("base"), QStringLiteral("br"), QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"), QStringLiteral("img"), QStringLiteral("input"),
        QStringLiteral("link"), QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    return names.contains(name.toString());
}

// Elements that a following sibling closes by itself: they never pile up, however many stand unclosed.
bool closesItself(QStringView name)
{
    static const std::unordered_set<QString> names{
        QStringLiteral("p"), QStringLiteral("li"), QStringLiteral("td"), QStringLiteral("th"),
        QStringLiteral("tr"), QStringLiteral("dt"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"),
    };
    return names.contains(name.toString());
}

// A "<" inside these elements is not markup, so a script holding the string "<div>" must not
// change the depth.
bool isRawText(QStringView name)
{
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"title";
}

} // namespace

QString HtmlReader::limitedNesting(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    int depth = 0;
    qsizetype i = 0;
    auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        // Text before the tag is copied whatever the depth, which is how the content of dropped
        // elements survives.
        out += QStringView(html).mid(i, lt - i);
        i = lt;
        if (QStringView(html).mid(i).startsWith(u"<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            // A comment that is never closed takes the rest of the input with it, unchanged.
            const qsizetype stop = close < 0 ? n : close + 3;
            out += QStringView(html).mid(i, stop - i);
            i = stop;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        // Without a letter after it, "<" is copied as a plain character and the scan moves on by
        // one, so "a < b" passes through whole.
        if (nameStart >= n || !isLetter(html[nameStart])) {
            out += u'<';
            ++i;
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && (html[nameEnd].isLetterOrNumber() || html[nameEnd] == u'-'))
            ++nameEnd;
        // The tag runs to the first ">" outside quoted attribute values.
        qsizetype end = nameEnd;
        // Null while outside quotes. In `<a title="x>y">` the first ">" is skipped because the
        // quote is still open, and the tag ends at the second.
        QChar quote;
        for (; end < n; ++end) {
            const QChar c = html[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        const qsizetype tagEnd = end < n ? end + 1 : n;
        const QString name = html.mid(nameStart, nameEnd - nameStart).toLower();
        const QStringView tag = QStringView(html).mid(i, tagEnd - i);
        const bool selfClosing = tag.endsWith(u"/>");
        i = tagEnd;
        if (isVoid(name) || closesItself(name) || selfClosing) {
            out += tag;
        } else if (closing) {
            // An end tag is tested before the depth drops and a start tag after it rises, so both
            // tags of one element meet the same number. With a limit of 256, the 257th element
            // loses its start tag at depth 257 and its end tag at 257 too, while the 256th keeps
            // both.
            if (depth <= maxDepth)
                out += tag;
            // Stray end tags stop at zero; a negative depth would let later elements nest beyond
            // the limit.
            depth = std::max(0, depth - 1);
        } else {
            ++depth;
            if (depth <= maxDepth)
                out += tag;
        }
        if (!closing && isRawText(name)) {
            // Script and style bodies are text up to their own end tag, whatever "<" they hold.
            const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            // The end tag itself is left for the next round of the loop, which lowers the depth
            // again. Without one, the rest of the input is body.
            const qsizetype stop = close < 0 ? n : close;
            out += QStringView(html).mid(i, stop - i);
            i = stop;
        }
    }
    return out;
}

RichText HtmlReader::read(const QByteArray& utf8)
{
    QString html = QString::fromUtf8(utf8);
    if (html.startsWith(QChar(0xFEFF)))
        html.remove(0, 1);
    OfflineDocument document;
    document.setHtml(limitedNesting(html));

    RichText content;
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Breaks go between blocks, not after them: three blocks give two breaks, and no empty
        // paragraph trails the content.
        if (!first)
            content.breakParagraph();
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            RichText::Style style;
            style.bold = format.fontWeight() >= QFont::DemiBold;
            style.italic = format.fontItalic();
            style.strikeout = format.fontStrikeOut();
            style.link = format.isAnchor() ? format.anchorHref() : QString();
            // Links come underlined by the model's own style sheet; that is how links look, not content.
            style.underline = format.fontUnderline() && style.link.isEmpty();
            QString text = fragment.text();
            // The model keeps a `br` as a line separator within the block, and an image as an
            // object replacement character, which stands for no text.
            text.replace(QChar::LineSeparator, u'\n');
            text.remove(QChar::ObjectReplacementCharacter);
            content.append(text, style);
        }
    }
    // A lone surrogate has no UTF-8 form, so it must be gone before the content is encoded.
    content.replaceLoneSurrogates();
    return content;
}

} // namespace qb
