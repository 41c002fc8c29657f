#include "util/MarkdownInline.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace qb::markdown {

namespace {

struct Node {
    QString text;
    bool code = false;
    std::optional<QString> link; // set by an autolink or a link around the node
};

struct Delimiter {
    qsizetype node;
    QChar character;
    qsizetype count;
    qsizetype length; // the run's length as written, for the rule of three
    bool canOpen;
    bool canClose;
    qsizetype previous = -1;
    qsizetype next = -1;
};

struct Bracket {
    qsizetype node;
    bool image;
    bool active = true;
};

enum class Mark { strong, emphasis, strikethrough };

struct Range {
    qsizetype from; // first node inside
    qsizetype to;   // first node after
    Mark mark;
};

char32_t codePointBefore(const QString& text, qsizetype i)
{
    if (i <= 0)
        return U'\n';
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

char32_t codePointAt(const QString& text, qsizetype i)
{
    if (i >= text.size())
        return U'\n';
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

bool isWhitespace(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || QChar::category(c) == QChar::Separator_Space;
}

bool isPunctuation(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

const QHash<QString, char32_t>& namedEntities()
{
    static const QHash<QString, char32_t> entities{
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0},
        {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
        {"laquo", 0xAB}, {"raquo", 0xBB}, {"bull", 0x2022}, {"middot", 0xB7}, {"euro", 0x20AC},
        {"pound", 0xA3}, {"yen", 0xA5}, {"cent", 0xA2}, {"sect", 0xA7}, {"para", 0xB6}, {"deg", 0xB0},
        {"plusmn", 0xB1}, {"times", 0xD7}, {"divide", 0xF7}, {"frac12", 0xBD}, {"frac14", 0xBC},
        {"frac34", 0xBE}, {"larr", 0x2190}, {"rarr", 0x2192}, {"uarr", 0x2191}, {"darr", 0x2193},
        {"harr", 0x2194}, {"hearts", 0x2665}, {"check", 0x2713}, {"ne", 0x2260}, {"le", 0x2264},
        {"ge", 0x2265}, {"infin", 0x221E}, {"shy", 0xAD}, {"zwj", 0x200D}, {"zwnj", 0x200C},
        {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009},
    };
    return entities;
}

/// A character reference at `i` ("&amp;", "&#35;", "&#x23;"): the character and the reference's length.
std::optional<std::pair<QString, qsizetype>> entityAt(const QString& text, qsizetype i)
{
    static const QRegularExpression reference(QStringLiteral(R"(&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{1,31}));)"));
    // Matched in a short window: the regular-expression engine checks its whole subject on every call.
    const auto match = reference.match(QStringView(text).mid(i, 48), 0, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    char32_t codePoint;
    if (match.hasCaptured(3)) {
        const auto found = namedEntities().find(match.captured(3));
        if (found == namedEntities().end())
            return std::nullopt;
        codePoint = *found;
    } else {
        codePoint = match.hasCaptured(1) ? match.captured(1).toUInt(nullptr, 16) : match.captured(2).toUInt();
        if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            codePoint = QChar::ReplacementCharacter;
    }
    return std::pair{QString::fromUcs4(&codePoint, 1), match.capturedLength()};
}

/// Backslash escapes and character references taken out of a link's destination.
QString unescaped(QStringView text)
{
    const QString source = text.toString();
    QString out;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'\\' && i + 1 < source.size() && isAsciiPunctuation(source[i + 1])) {
            out += source[++i];
        } else if (source[i] == u'&') {
            if (auto entity = entityAt(source, i)) {
                out += entity->first;
                i += entity->second - 1;
            } else {
                out += u'&';
            }
        } else {
            out += source[i];
        }
    }
    return out;
}

class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) {}
    std::vector<InlineRun> read();

private:
    void flushText();
    void push(Node node);
    qsizetype scanCodeSpan(qsizetype i);
    qsizetype scanDelimiterRun(qsizetype i);
    qsizetype scanAutolink(qsizetype i);
    qsizetype scanCloseBracket(qsizetype i);
    /// The inline link at `i` (just after "]"): where it ends and its destination.
    std::optional<std::pair<qsizetype, QString>> inlineLink(qsizetype i) const;
    void processEmphasis(qsizetype bottom);
    void unlink(qsizetype delimiter);

    const QString& m_text;
    QString m_pending;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    qsizetype m_last = -1; // last delimiter still on the stack
    std::vector<Bracket> m_brackets;
    std::vector<Range> m_ranges;
    std::map<qsizetype, std::vector<qsizetype>> m_backtickRuns; // run length -> positions, ascending
};

void Reader::flushText()
{
    if (!m_pending.isEmpty())
        m_nodes.push_back({std::exchange(m_pending, {}), false, std::nullopt});
}

void Reader::push(Node node)
{
    flushText();
    m_nodes.push_back(std::move(node));
}

std::vector<InlineRun> Reader::read()
{
    // Backtick runs are found once, so an unclosed code span costs a lookup, not a scan.
    for (qsizetype i = 0; i < m_text.size();) {
        if (m_text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < m_text.size() && m_text[end] == u'`')
            ++end;
        m_backtickRuns[end - i].push_back(i);
        i = end;
    }

    for (qsizetype i = 0; i < m_text.size();) {
        const QChar c = m_text[i];
        if (c == u'\\') {
            if (i + 1 < m_text.size() && (isAsciiPunctuation(m_text[i + 1]) || m_text[i + 1] == u'\n')) {
                m_pending += m_text[i + 1];
                i += 2;
            } else {
                m_pending += c;
                ++i;
            }
        } else if (c == u'`') {
            i = scanCodeSpan(i);
        } else if (c == u'*' || c == u'_' || c == u'~') {
            i = scanDelimiterRun(i);
        } else if (c == u'[') {
            push({QStringLiteral("["), false, std::nullopt});
            m_brackets.push_back({qsizetype(m_nodes.size() - 1), false});
            ++i;
        } else if (c == u'!' && i + 1 < m_text.size() && m_text[i + 1] == u'[') {
            push({QStringLiteral("!["), false, std::nullopt});
            m_brackets.push_back({qsizetype(m_nodes.size() - 1), true});
            i += 2;
        } else if (c == u']') {
            i = scanCloseBracket(i);
        } else if (c == u'<') {
            i = scanAutolink(i);
        } else if (c == u'&') {
            if (auto entity = entityAt(m_text, i)) {
                m_pending += entity->first;
                i += entity->second;
            } else {
                m_pending += c;
                ++i;
            }
        } else {
            m_pending += c;
            ++i;
        }
    }
    flushText();
    processEmphasis(-1);

    // Marks are counted per node from the ranges' ends, so deep nesting costs no more than flat text.
    std::vector<int> depth[3];
    for (auto& d : depth)
        d.assign(m_nodes.size() + 1, 0);
    for (const Range& range : m_ranges) {
        ++depth[int(range.mark)][size_t(range.from)];
        --depth[int(range.mark)][size_t(range.to)];
    }
    std::vector<InlineRun> runs;
    int open[3] = {0, 0, 0};
    for (size_t n = 0; n < m_nodes.size(); ++n) {
        for (int m = 0; m < 3; ++m)
            open[m] += depth[m][n];
        const Node& node = m_nodes[n];
        if (node.text.isEmpty())
            continue;
        InlineRun run{node.text, node.code, open[0] > 0, open[1] > 0, open[2] > 0, node.link};
        if (!runs.empty()) {
            InlineRun& last = runs.back();
            if (last.code == run.code && last.strong == run.strong && last.emphasis == run.emphasis &&
                last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                continue;
            }
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

qsizetype Reader::scanCodeSpan(qsizetype i)
{
    qsizetype end = i;
    while (end < m_text.size() && m_text[end] == u'`')
        ++end;
    const qsizetype length = end - i;
    const auto& runs = m_backtickRuns[length];
    const auto closing = std::upper_bound(runs.begin(), runs.end(), i);
    if (closing == runs.end()) {
        m_pending += QStringView(m_text).mid(i, length);
        return end;
    }
    QString content = m_text.mid(end, *closing - end);
    content.replace(u'\n', u' ');
    if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' &&
        content.count(u' ') != content.size())
        content = content.mid(1, content.size() - 2);
    push({content, true, std::nullopt});
    return *closing + length;
}

qsizetype Reader::scanDelimiterRun(qsizetype i)
{
    const QChar c = m_text[i];
    qsizetype end = i;
    while (end < m_text.size() && m_text[end] == c)
        ++end;
    const qsizetype length = end - i;
    if (c == u'~' && length > 2) {
        m_pending += QStringView(m_text).mid(i, length);
        return end;
    }
    const char32_t before = codePointBefore(m_text, i);
    const char32_t after = codePointAt(m_text, end);
    const bool leftFlanking = !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
    const bool rightFlanking = !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
    bool canOpen = leftFlanking;
    bool canClose = rightFlanking;
    if (c == u'_') {
        canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
        canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
    }
    push({m_text.mid(i, length), false, std::nullopt});
    Delimiter delimiter{qsizetype(m_nodes.size() - 1), c, length, length, canOpen, canClose, m_last, -1};
    m_delimiters.push_back(delimiter);
    const qsizetype index = qsizetype(m_delimiters.size() - 1);
    if (m_last >= 0)
        m_delimiters[size_t(m_last)].next = index;
    m_last = index;
    return end;
}

qsizetype Reader::scanAutolink(qsizetype i)
{
    static const QRegularExpression uri(QStringLiteral(R"(<([A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\x00-\x20<>]*)>)"));
    static const QRegularExpression email(QStringLiteral(
        R"(<([A-Za-z0-9.!#$%&'*+/=?^_`{|}~\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?)*)>)"));
    // An autolink holds no white space and no "<": the window to match in ends at the first of them.
    qsizetype end = i + 1;
    while (end < m_text.size() && m_text[end] != u'<' && m_text[end] != u'>' && m_text[end].unicode() > 0x20)
        ++end;
    const QStringView window = QStringView(m_text).mid(i, end - i + 1);
    for (const auto* pattern : {&uri, &email}) {
        const auto match = pattern->match(window, 0, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch()) {
            const QString target = match.captured(1);
            push({target, false, pattern == &uri ? target : QStringLiteral("mailto:") + target});
            return i + match.capturedLength();
        }
    }
    m_pending += u'<';
    return i + 1;
}

std::optional<std::pair<qsizetype, QString>> Reader::inlineLink(qsizetype i) const
{
    const qsizetype n = m_text.size();
    if (i >= n || m_text[i] != u'(')
        return std::nullopt;
    auto skipSpace = [&](qsizetype p) {
        bool newline = false;
        while (p < n && (m_text[p] == u' ' || m_text[p] == u'\t' || (m_text[p] == u'\n' && !newline))) {
            newline = newline || m_text[p] == u'\n';
            ++p;
        }
        return p;
    };
    qsizetype p = skipSpace(i + 1);
    qsizetype destinationStart = p;
    qsizetype destinationEnd = p;
    if (p < n && m_text[p] == u'<') {
        ++p;
        destinationStart = p;
        while (p < n && m_text[p] != u'>' && m_text[p] != u'<' && m_text[p] != u'\n')
            p += m_text[p] == u'\\' && p + 1 < n ? 2 : 1;
        if (p >= n || m_text[p] != u'>')
            return std::nullopt;
        destinationEnd = p++;
    } else {
        int parentheses = 0;
        while (p < n) {
            const QChar c = m_text[p];
            if (c == u'\\' && p + 1 < n && isAsciiPunctuation(m_text[p + 1])) {
                p += 2;
                continue;
            }
            if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
                break;
            if (c == u'(') {
                if (++parentheses > 32)
                    return std::nullopt;
            } else if (c == u')') {
                if (parentheses == 0)
                    break;
                --parentheses;
            }
            ++p;
        }
        if (parentheses != 0)
            return std::nullopt;
        destinationEnd = p;
    }
    const qsizetype afterDestination = p;
    p = skipSpace(p);
    if (p < n && p > afterDestination && (m_text[p] == u'"' || m_text[p] == u'\'' || m_text[p] == u'(')) {
        const QChar open = m_text[p];
        const QChar close = open == u'(' ? QChar(u')') : open;
        for (++p; p < n && m_text[p] != close; ++p) {
            if (m_text[p] == u'\\' && p + 1 < n)
                ++p;
            else if (open == u'(' && m_text[p] == u'(')
                return std::nullopt;
        }
        if (p >= n)
            return std::nullopt;
        p = skipSpace(p + 1);
    }
    if (p >= n || m_text[p] != u')')
        return std::nullopt;
    return std::pair{p + 1, unescaped(QStringView(m_text).mid(destinationStart, destinationEnd - destinationStart))};
}

qsizetype Reader::scanCloseBracket(qsizetype i)
{
    if (m_brackets.empty()) {
        m_pending += u']';
        return i + 1;
    }
    const Bracket opener = m_brackets.back();
    m_brackets.pop_back();
    const auto link = opener.active ? inlineLink(i + 1) : std::nullopt;
    if (!link) {
        m_pending += u']';
        return i + 1;
    }
    flushText();
    processEmphasis(opener.node);
    m_nodes[size_t(opener.node)].text.clear();
    if (!opener.image) {
        for (size_t n = size_t(opener.node) + 1; n < m_nodes.size(); ++n)
            if (!m_nodes[n].link)
                m_nodes[n].link = link->second;
        // Links do not nest: no earlier "[" can make one around this.
        for (Bracket& earlier : m_brackets)
            if (!earlier.image)
                earlier.active = false;
    }
    return link->first;
}

void Reader::unlink(qsizetype index)
{
    Delimiter& d = m_delimiters[size_t(index)];
    if (d.previous >= 0)
        m_delimiters[size_t(d.previous)].next = d.next;
    if (d.next >= 0)
        m_delimiters[size_t(d.next)].previous = d.previous;
    if (m_last == index)
        m_last = d.previous;
}

void Reader::processEmphasis(qsizetype bottom)
{
    // The first delimiter above the bottom node.
    qsizetype current = -1;
    for (qsizetype d = m_last; d >= 0 && m_delimiters[size_t(d)].node > bottom; d = m_delimiters[size_t(d)].previous)
        current = d;

    // Where the search for an opener stopped before, per kind of closer, so it never walks the same stretch twice.
    std::map<int, qsizetype> openersBottom;
    auto kindOf = [](const Delimiter& closer) {
        if (closer.character == u'~')
            return int(closer.length);
        return (closer.character == u'*' ? 10 : 20) + (closer.canOpen ? 3 : 0) + int(closer.length % 3);
    };

    while (current >= 0) {
        Delimiter& closer = m_delimiters[size_t(current)];
        if (!closer.canClose) {
            current = closer.next;
            continue;
        }
        const int kind = kindOf(closer);
        const auto stop = openersBottom.find(kind);
        const qsizetype bound = stop == openersBottom.end() ? -1 : stop->second;
        qsizetype found = -1;
        for (qsizetype o = closer.previous; o >= 0 && o != bound && m_delimiters[size_t(o)].node > bottom;
             o = m_delimiters[size_t(o)].previous) {
            const Delimiter& opener = m_delimiters[size_t(o)];
            if (opener.character != closer.character || !opener.canOpen)
                continue;
            if (closer.character == u'~') {
                if (opener.count == closer.count) {
                    found = o;
                    break;
                }
                continue;
            }
            const bool oddMatch = (opener.canClose || closer.canOpen) && (opener.length + closer.length) % 3 == 0 &&
                                  !(opener.length % 3 == 0 && closer.length % 3 == 0);
            if (!oddMatch) {
                found = o;
                break;
            }
        }
        if (found < 0) {
            openersBottom[kind] = closer.previous;
            const qsizetype next = closer.next;
            if (!closer.canOpen)
                unlink(current);
            current = next;
            continue;
        }
        Delimiter& opener = m_delimiters[size_t(found)];
        const qsizetype used = closer.character == u'~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
        const Mark mark = closer.character == u'~' ? Mark::strikethrough : used == 2 ? Mark::strong : Mark::emphasis;
        m_ranges.push_back({opener.node + 1, closer.node, mark});
        opener.count -= used;
        closer.count -= used;
        m_nodes[size_t(opener.node)].text.chop(used);
        m_nodes[size_t(closer.node)].text.remove(0, used);
        // Delimiters between the two can no longer match anything.
        opener.next = current;
        closer.previous = found;
        if (opener.count == 0)
            unlink(found);
        if (closer.count == 0) {
            const qsizetype next = closer.next;
            unlink(current);
            current = next;
        }
    }
    // Nothing above the bottom stays on the stack.
    while (m_last >= 0 && m_delimiters[size_t(m_last)].node > bottom)
        unlink(m_last);
}

} // namespace

std::vector<InlineRun> inlineRuns(const QString& text)
{
    return Reader(text).read();
}

} // namespace qb::markdown
