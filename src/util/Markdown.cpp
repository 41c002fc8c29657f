/*
 * Reads a text line by line into flat blocks and writes them out as HTML. A line is trimmed and
 * then tested in a fixed order: code fence, blank, rule, heading, quote, list item, and otherwise
 * plain text that continues whatever is open. Paragraphs, quotes and lists gather across lines and
 * are emitted when something else begins; the other blocks go out at once. Inline markup stays
 * unparsed in the blocks until inlineHtml turns their text into styled runs and wraps those in
 * elements.
 */
#include "util/Markdown.h"

#include "util/MarkdownInline.h"
#include "util/Text.h"

#include <algorithm>

namespace qb::markdown {

namespace {

struct ListItem {
    QString text;
    std::optional<int> number;
};

QStringList lines(const QString& text)
{
    // Every line break on its own: CR LF gives an empty line between its two parts.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text::isNewline(text[i].unicode())) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    lines << text.mid(start);
    return lines;
}

bool isWhitespaceAt(QStringView text, qsizetype i)
{
    // An index past the end counts as no white space, so a lone "#" stays plain text.
    return i < text.size() && text::isWhitespaceOrNewline(text[i].unicode());
}

std::optional<QString> openingFence(QStringView line)
{
    for (const QString& marker : {QStringLiteral("```"), QStringLiteral("~~~")})
        if (line.startsWith(marker))
            return marker;
    return std::nullopt;
}

bool isRule(const QString& line)
{
    if (line.isEmpty() || (line[0] != u'-' && line[0] != u'*' && line[0] != u'_'))
        return false;
    // Spaces are not skipped: "---" is a rule, but "- - -" fails here and is read as a list item.
    const QStringList characters = text::characters(line);
    return characters.size() >= 3 && std::all_of(characters.begin(), characters.end(),
                                                  [&](const QString& c) { return c == characters.first(); });
}

std::optional<Heading> heading(const QString& line)
{
    qsizetype level = 0;
    while (level < line.size() && line[level] == u'#')
        ++level;
    // Seven or more signs make no heading, nor does a run that text follows directly, as in
    // "#tag".
    if (level < 1 || level > 6 || !isWhitespaceAt(line, level))
        return std::nullopt;
    return Heading{int(level), text::trimmedSpaces(QStringView(line).mid(level))};
}

std::optional<ListItem> listItem(const QString& line)
{
    if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') && isWhitespaceAt(line, 1))
        return ListItem{text::trimmedSpaces(QStringView(line).mid(1)), std::nullopt};

    // Numbers are counted in user-perceived characters: "١٢." is an item too, if without a number.
    const QStringList characters = text::characters(line);
    // The count goes on to ten so that a run of ten can be told from one of nine and refused; nine
    // digits, at most 999999999, fit an int.
    qsizetype run = 0;
    while (run < characters.size() && run < 10 && text::isNumberCodePoint(QStringView(characters[run]).toUcs4().value(0)))
        ++run;
    if (run < 1 || run > 9 || run + 1 >= characters.size())
        return std::nullopt;
    const QString& delimiter = characters[run];
    if ((delimiter != u"." && delimiter != u")") || !text::isWhitespaceOrNewline(characters[run + 1][0].unicode()))
        return std::nullopt;
    const QString digits = characters.mid(0, run).join(QString());
    // For "12. Tea" the run is 2 and the text starts after 3 code units. The joined string is
    // measured, not the run, because a character may take several units.
    qsizetype consumed = digits.size() + 1;
    std::optional<int> number;
    if (std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        number = digits.toInt();
    return ListItem{text::trimmedSpaces(QStringView(line).mid(consumed)), number};
}

// Takes off the smallest indentation found among the lines that hold text: indents of 4 and 6
// become 0 and 2. Blank lines do not count towards it and lose at most the spaces they have.
QStringList dedented(const QStringList& lines)
{
    auto indentation = [](const QString& line) {
        qsizetype count = 0;
        while (count < line.size() && line[count] == u' ')
            ++count;
        return count;
    };
    std::optional<qsizetype> common;
    for (const QString& line : lines)
        if (!text::trimmedSpaces(line).isEmpty())
            common = std::min(common.value_or(indentation(line)), indentation(line));
    if (common.value_or(0) == 0)
        return lines;
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines)
        out << line.mid(std::min(indentation(line), *common));
    return out;
}

// The apostrophe stays as it is: every value written here stands in double quotation marks.
QString escaped(QStringView text)
{
    // One pass over the source, so the "&" of a reference written here is not escaped again.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}


// blocks() puts two line feeds between an item's paragraphs; an item without them is written
// without p elements.
QString itemHtml(const QString& item)
{
    const QStringList parts = item.split(QStringLiteral("\n\n"));
    if (parts.size() < 2)
        return QLatin1String("<li>") + inlineHtml(item) + QLatin1String("</li>");
    QString html = QStringLiteral("<li>");
    for (const QString& part : parts)
        html += QLatin1String("<p>") + inlineHtml(part) + QLatin1String("</p>");
    return html + QLatin1String("</li>");
}

QString blockHtml(const Block& block)
{
    return std::visit(
        [](const auto& b) -> QString {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, Heading>) {
                return QStringLiteral("<h%1>").arg(b.level) + inlineHtml(b.text) + QStringLiteral("</h%1>").arg(b.level);
            } else if constexpr (std::is_same_v<T, Paragraph>) {
                return QLatin1String("<p>") + inlineHtml(b.text) + QLatin1String("</p>");
            } else if constexpr (std::is_same_v<T, Quote>) {
                return QLatin1String("<blockquote><p>") + inlineHtml(b.text) + QLatin1String("</p></blockquote>");
            } else if constexpr (std::is_same_v<T, Rule>) {
                return QStringLiteral("<hr>");
            } else if constexpr (std::is_same_v<T, Code>) {
                QString html = QStringLiteral("<pre><code");
                if (!b.language.isEmpty())
                    html += QLatin1String(" class=\"language-") + escaped(b.language) + u'"';
                return html + u'>' + escaped(b.code) + QLatin1String("</code></pre>");
            } else {
                // Here b is a List. Its start decides between ol and ul, and the number is written
                // out unless it is 1, where HTML begins anyway.
                QStringList items;
                for (const QString& item : b.items)
                    items << itemHtml(item);
                QString open = QStringLiteral("<ul>");
                if (b.start)
                    open = *b.start == 1 ? QStringLiteral("<ol>") : QStringLiteral("<ol start=\"%1\">").arg(*b.start);
                const QString close = b.start ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
                return open + u'\n' + items.join(u'\n') + u'\n' + close;
            }
        },
        block);
}

} // namespace

QString inlineHtml(const QString& text)
{
    QString html;
    // The wrapping goes from code inside to the link outside, whatever the nesting in the text.
    // Each run gets its own tags, so "**a `b`**" gives two strong elements side by side.
    for (const InlineRun& run : inlineRuns(text)) {
        QString piece = escaped(run.text);
        if (run.code)
            piece = QLatin1String("<code>") + piece + QLatin1String("</code>");
        if (run.strong)
            piece = QLatin1String("<strong>") + piece + QLatin1String("</strong>");
        if (run.emphasis)
            piece = QLatin1String("<em>") + piece + QLatin1String("</em>");
        if (run.strikethrough)
            piece = QLatin1String("<s>") + piece + QLatin1String("</s>");
        if (run.link)
            piece = QLatin1String("<a href=\"") + escaped(*run.link) + QLatin1String("\">") + piece + QLatin1String("</a>");
        html += piece;
    }
    return html;
}

// At most one of paragraph, quote and items holds anything at a time: a line that begins another
// kind calls close() first, and plain text goes to the one that is open.
std::vector<Block> blocks(const QString& text)
{
    const QStringList all = lines(text);
    std::vector<Block> out;
    QStringList paragraph;
    QStringList quote;
    QStringList items;
    std::optional<int> start;
    bool continuation = false; // a blank line inside a list item

    // std::exchange empties each buffer as it is emitted, so a second call adds nothing.
    auto close = [&] {
        if (!paragraph.isEmpty())
            out.push_back(Paragraph{std::exchange(paragraph, {}).join(u' ')});
        if (!quote.isEmpty())
            out.push_back(Quote{std::exchange(quote, {}).join(u' ')});
        if (!items.isEmpty()) {
            out.push_back(List{std::exchange(items, {}), std::exchange(start, std::nullopt)});
            continuation = false;
        }
    };

    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString line = text::trimmedSpaces(all[i]);
        if (const auto fence = openingFence(line)) {
            close();
            qsizetype run = 0;
            while (run < line.size() && line[run] == fence->front())
                ++run;
            const QString language = text::trimmedSpaces(QStringView(line).mid(run));
            QStringList code;
            // Starts on the line after the fence and leaves i on the closing one, which the outer
            // loop then steps over. Without a closing fence the rest of the text is code.
            for (++i; i < all.size() && !text::trimmedSpaces(all[i]).startsWith(*fence); ++i)
                code << all[i];
            out.push_back(Code{dedented(code).join(u'\n'), language});
            continue;
        }
        if (line.isEmpty()) {
            // An indented line right after the blank one keeps the list open: "- a", "", "  b"
            // becomes one item of two paragraphs. Otherwise the blank line ends what is open.
            if (!items.isEmpty() && i + 1 < all.size() && all[i + 1].startsWith(QLatin1String("  ")))
                continuation = true;
            else
                close();
            continue;
        }
        if (isRule(line)) {
            close();
            out.push_back(Rule{});
            continue;
        }
        if (auto h = heading(line)) {
            close();
            out.push_back(*h);
            continue;
        }
        if (line.startsWith(u'>')) {
            if (!paragraph.isEmpty() || !items.isEmpty())
                close();
            quote << text::trimmedSpaces(QStringView(line).mid(1));
            continue;
        }
        if (auto item = listItem(line)) {
            if (!paragraph.isEmpty() || !quote.isEmpty())
                close();
            // The first item decides: "3. a" opens a list numbered from 3, and the numbers of
            // later items are not used.
            if (items.isEmpty())
                start = item->number;
            items << item->text;
            continue;
        }
        if (!items.isEmpty()) {
            items.last() += (continuation ? QStringLiteral("\n\n") : QStringLiteral(" ")) + line;
            continuation = false;
        } else if (!quote.isEmpty()) {
            // A plain line right after a quoted one belongs to the quote: "> a" and "b" give "a
            // b".
            quote.last() += u' ' + line;
        } else {
            paragraph << line;
        }
    }
    close();
    return out;
}

QString html(const QString& text)
{
    QStringList parts;
    for (const Block& block : blocks(text))
        parts << blockHtml(block);
    return parts.join(u'\n');
}

} // namespace qb::markdown
