/*
 * Turns one block's text into runs of uniformly styled text, following CommonMark's delimiter
 * method with strikethrough added. A scan from left to right cuts the text into nodes and notes on
 * the side which of them are emphasis delimiters and open brackets. When a "]" completes a link or
 * image, the delimiters inside it are paired at once; those left over are paired after the scan.
 * Pairing builds no tree: it records ranges of node indices, which a last pass counts into the
 * style of each node. Indices must therefore stay stable, so spent nodes are emptied, not removed.
 */
#include "util/MarkdownInline.h"

#include "util/HtmlEntities.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <map>

namespace qb::markdown {

namespace {

struct Node {
    QString text;
    bool code = false;
    std::optional<QString> link; // an autolink's
};

// One run of "*", "_" or "~" on a doubly linked stack. count falls as pairs use up characters,
// while length keeps the original; previous and next are indices into the reader's delimiters, -1
// at the ends.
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
    qsizetype rangesAtOpen; // the ranges made before it: those made later lie inside it
};

// `plain` covers an image's description, which stands as its text alone.
enum class Mark { strong, emphasis, strikethrough, plain, link };

struct Range {
    qsizetype from; // first node inside
    qsizetype to;   // first node after
    Mark mark;
    qsizetype target = -1; // a link's, in the reader's targets
};

// Both ends of the text count as a line feed, here and in codePointAt(), and so as white space: a
// run at the very start can open but not close, one at the very end the reverse.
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

/// A character reference at `i` ("&amp;", "&#35;", "&#x23;"): the character and the reference's length.
std::optional<std::pair<QString, qsizetype>> entityAt(const QString& text, qsizetype i)
{
    // At most 6 hex or 7 decimal digits are accepted, so the value fits 32 bits. The longest name,
    // with its "&" and ";", takes 34 units and so fits the window of 48.
    static const QRegularExpression reference(QStringLiteral(R"(&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{1,31}));)"));
    // Matched in a short window: the regular-expression engine checks its whole subject on every call.
    const auto match = reference.match(QStringView(text).mid(i, 48), 0, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(3)) {
        auto named = htmlEntity(match.capturedView(3));
        if (!named)
            return std::nullopt;
        return std::pair{std::move(*named), match.capturedLength()};
    }
    char32_t codePoint = match.hasCaptured(1) ? match.captured(1).toUInt(nullptr, 16) : match.captured(2).toUInt();
    // Zero, surrogate halves and values past U+10FFFF are replaced by U+FFFD instead of being
    // refused: "&#0;" still counts as a reference of 4 units.
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = QChar::ReplacementCharacter;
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
                // The loop's own step adds the last unit: "&amp;" is 5 long, so i moves on by 4
                // here.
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

/// A link destination as CommonMark writes it into HTML: characters that may stand in a URL and
/// escapes already made ("%20") are kept, everything else is percent-encoded as UTF-8.
QString percentEncoded(QStringView destination)
{
    static const QByteArray kept = QByteArrayLiteral(";/?:@&=+$,-_.!~*'()#");
    const auto isAsciiHex = [](QChar c) { return c.unicode() < 0x80 && std::isxdigit(c.unicode()); };
    QString out;
    out.reserve(destination.size());
    for (qsizetype i = 0; i < destination.size(); ++i) {
        const QChar c = destination[i];
        if (c.unicode() < 0x80 && (std::isalnum(c.unicode()) || kept.contains(char(c.unicode())))) {
            out += c;
            continue;
        }
        // A "%" without two hex digits after it falls through and is encoded: "100%" becomes
        // "100%25".
        if (c == u'%' && i + 2 < destination.size() && isAsciiHex(destination[i + 1]) && isAsciiHex(destination[i + 2])) {
            out += destination.mid(i, 3);
            i += 2;
            continue;
        }
        QByteArray utf8;
        if (c.isHighSurrogate() && i + 1 < destination.size() && destination[i + 1].isLowSurrogate()) {
            utf8 = destination.mid(i, 2).toUtf8();
            ++i;
        } else if (c.isSurrogate()) {
            utf8 = QByteArrayLiteral("\xEF\xBF\xBD"); // a lone surrogate stands for U+FFFD
        } else {
            utf8 = destination.mid(i, 1).toUtf8();
        }
        static const char hex[] = "0123456789ABCDEF";
        for (const char byte : utf8) {
            // For "é" the bytes C3 A9 give "%C3%A9": C3 splits into 12 and 3, the digits C and 3.
            const auto b = static_cast<unsigned char>(byte);
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

// Holds the state of one reading. read() is meant to run once per object, since it does not reset
// the nodes, stacks or ranges, and the text is held by reference and must outlive the reader.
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
    /// The end of the raw HTML (a tag, comment, processing instruction, declaration or CDATA
    /// section) that starts at `i`, or nothing.
    std::optional<qsizetype> rawHtmlEnd(qsizetype i);
    /// The first place from `from` on where `marker` begins, remembered per marker so that many
    /// unclosed openers cost one search.
    qsizetype nextMarker(int which, QStringView marker, qsizetype from);
    qsizetype scanCloseBracket(qsizetype i);
    /// The inline link at `i` (just after "]"): where it ends and its destination.
    std::optional<std::pair<qsizetype, QString>> inlineLink(qsizetype i) const;
    void processEmphasis(qsizetype bottom);
    void unlink(qsizetype delimiter);

    const QString& m_text;
    QString m_pending;
    std::vector<Node> m_nodes;
    // Entries stay in the vector when unlinked, so an index into it remains good; the stack is
    // what the links from m_last reach.
    std::vector<Delimiter> m_delimiters;
    qsizetype m_last = -1; // last delimiter still on the stack
    std::vector<Bracket> m_brackets;
    // Links do not nest: once one is made, the "[" below it on the stack can make none. Those
    // are the ones under this index, so closing a link costs the same however many are open.
    qsizetype m_inactiveBelow = 0;
    std::vector<Range> m_ranges;
    std::vector<QString> m_targets;
    std::map<qsizetype, std::vector<qsizetype>> m_backtickRuns; // run length -> positions, ascending
    // Per kind of closing marker: -2 not searched yet, -1 none ahead, otherwise the last place
    // found.
    qsizetype m_markers[4] = {-2, -2, -2, -2};
};

void Reader::flushText()
{
    if (!m_pending.isEmpty())
        m_nodes.push_back({std::exchange(m_pending, {}), false, std::nullopt});
}

// Flushing first keeps the nodes in text order, and the new node is then the last one, which
// callers rely on when they take its index.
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
            // An escaped character goes to the pending text, so it starts no markup. A backslash
            // before a line feed is dropped and the line feed kept.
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
            // The bracket gets a node of its own so that scanCloseBracket() can blank it if a link
            // comes of it; if none does, it is read as text.
            push({QStringLiteral("["), false, std::nullopt});
            m_brackets.push_back({qsizetype(m_nodes.size() - 1), false, qsizetype(m_ranges.size())});
            ++i;
        } else if (c == u'!' && i + 1 < m_text.size() && m_text[i + 1] == u'[') {
            push({QStringLiteral("!["), false, std::nullopt});
            m_brackets.push_back({qsizetype(m_nodes.size() - 1), true, qsizetype(m_ranges.size())});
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

    // Marks are counted per node from the ranges' ends, so deep nesting costs no more than flat
    // text. Links never overlap, so one target at a time is open.
    constexpr int counted = int(Mark::plain) + 1;
    // Mark lists link after plain, so the marks before it serve as indices here, while links have
    // their own arrays. The extra element takes ranges that end after the last node.
    std::vector<int> depth[counted];
    for (auto& d : depth)
        d.assign(m_nodes.size() + 1, 0);
    std::vector<qsizetype> linkStarts(m_nodes.size() + 1, -1);
    std::vector<bool> linkEnds(m_nodes.size() + 1, false);
    for (const Range& range : m_ranges) {
        // An empty link as in "[](b)" must be skipped: its start and end would fall on one node,
        // where the end is handled first, and the link would then run on over the text after it.
        if (range.from >= range.to)
            continue;
        if (range.mark == Mark::link) {
            linkStarts[size_t(range.from)] = range.target;
            linkEnds[size_t(range.to)] = true;
            continue;
        }
        // For "**a**" the nodes are "", "a" and "", and the range from 1 to 2 adds one at node 1
        // and takes it off at node 2.
        ++depth[int(range.mark)][size_t(range.from)];
        --depth[int(range.mark)][size_t(range.to)];
    }
    std::vector<InlineRun> runs;
    int open[counted] = {};
    qsizetype target = -1;
    for (size_t n = 0; n < m_nodes.size(); ++n) {
        // Counts and link state are brought up to date before empty nodes are skipped, since a
        // range may begin or end at one.
        for (int m = 0; m < counted; ++m)
            open[m] += depth[m][n];
        if (linkEnds[n])
            target = -1;
        if (linkStarts[n] >= 0)
            target = linkStarts[n];
        const Node& node = m_nodes[n];
        if (node.text.isEmpty())
            continue;
        const bool plain = open[int(Mark::plain)] > 0;
        // A link around the node wins, even over an image's description inside it; without one, an
        // autolink keeps its own target unless it stands in such a description.
        std::optional<QString> link = target >= 0 ? std::optional(m_targets[size_t(target)])
                                      : plain    ? std::nullopt
                                                 : node.link;
        InlineRun run{node.text,
                      node.code && !plain,
                      open[int(Mark::strong)] > 0,
                      open[int(Mark::emphasis)] > 0,
                      open[int(Mark::strikethrough)] > 0,
                      std::move(link)};
        // Neighbours of the same style are joined, so text split by unmatched delimiters comes out
        // whole: "a * b" is three nodes but one run.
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

// A run closes only with a later run of the same length; without one the backticks are text and
// scanning goes on after them.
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
    // One space is taken off at both ends, so that "`` `a` ``" can show its backticks; content
    // made up of spaces alone keeps them.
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
    // A run is left-flanking when text follows it directly: "*a" can open, "* a" cannot. If what
    // follows is punctuation, the other side must be white space or punctuation too.
    // Right-flanking is the mirror image.
    const bool leftFlanking = !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
    const bool rightFlanking = !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
    bool canOpen = leftFlanking;
    bool canClose = rightFlanking;
    // In "snake_case_name" both underscores flank on both sides, so they neither open nor close;
    // "*" could do both there.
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

// Tries an address in angle brackets first, then raw HTML, and otherwise leaves a single "<" as
// text. The result is the place where scanning goes on.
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
            push({target, false, percentEncoded(pattern == &uri ? target : QStringLiteral("mailto:") + target)});
            return i + match.capturedLength();
        }
    }
    // HTML written in the text stays text, but as one piece: no markup is read inside it.
    if (const auto end = rawHtmlEnd(i)) {
        m_pending += QStringView(m_text).mid(i, *end - i);
        return *end;
    }
    m_pending += u'<';
    return i + 1;
}

qsizetype Reader::nextMarker(int which, QStringView marker, qsizetype from)
{
    qsizetype& known = m_markers[which];
    // Scanning moves forward, so a marker missing once stays missing, and a known place at or
    // after from is still the first one. -2 and places already passed lie below from and start a
    // new search.
    if (known == -1)
        return -1;
    if (known < from)
        known = m_text.indexOf(marker, from);
    return known;
}

std::optional<qsizetype> Reader::rawHtmlEnd(qsizetype i)
{
    const QStringView rest = QStringView(m_text).mid(i);
    const auto closedBy = [&](int which, QStringView marker, qsizetype from) -> std::optional<qsizetype> {
        const qsizetype at = nextMarker(which, marker, i + from);
        return at < 0 ? std::nullopt : std::optional(at + marker.size());
    };
    // In this comment and the next the closing marker overlaps the opening one, which a search
    // from behind "<!--" would miss.
    if (rest.startsWith(u"<!-->"))
        return i + 5;
    if (rest.startsWith(u"<!--->"))
        return i + 6;
    if (rest.startsWith(u"<!--"))
        return closedBy(0, u"-->", 4);
    if (rest.startsWith(u"<?"))
        return closedBy(1, u"?>", 2);
    if (rest.startsWith(u"<![CDATA["))
        return closedBy(2, u"]]>", 9);
    if (rest.size() > 2 && rest[1] == u'!' && rest[2].unicode() < 0x80 && std::isalpha(rest[2].unicode()))
        return closedBy(3, u">", 2);
    static const QRegularExpression tag(QStringLiteral(
        R"re(<(?:[A-Za-z][A-Za-z0-9-]*(?:\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*/?|/[A-Za-z][A-Za-z0-9-]*\s*)>)re"));
    // Matched in a window: a tag longer than this is taken as text.
    const auto match = tag.match(rest.left(4096), 0, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    return i + match.capturedLength();
}

// Checks the whole form, destination and optional title in parentheses, before the caller changes
// anything; on failure it returns nothing and the "]" stays text. The title is checked but not
// returned.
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
        // Parentheses in a bare destination must balance: in "(a(b)c)" the inner pair raises the
        // count to 1 and back, and the last ")" at 0 ends the destination.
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
    // A title must be set off by white space; a quotation mark directly after "<a>" makes the link
    // fail at the check for ")" below.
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
    // Escapes are resolved before encoding; the other way round "\)" would become "%5C)" and the
    // backslash would stay in the link.
    return std::pair{p + 1, percentEncoded(unescaped(QStringView(m_text).mid(destinationStart, destinationEnd - destinationStart)))};
}

qsizetype Reader::scanCloseBracket(qsizetype i)
{
    if (m_brackets.empty()) {
        m_pending += u']';
        return i + 1;
    }
    // The opener is popped whether or not a link follows, so in "[a] [b](c)" the second "]" meets
    // the second "[".
    const Bracket opener = m_brackets.back();
    const bool active = opener.image || qsizetype(m_brackets.size()) - 1 >= m_inactiveBelow;
    m_brackets.pop_back();
    // The limit comes down with the stack, so a "[" opened later at the same depth may again make
    // a link.
    m_inactiveBelow = std::min(m_inactiveBelow, qsizetype(m_brackets.size()));
    const auto link = active ? inlineLink(i + 1) : std::nullopt;
    if (!link) {
        m_pending += u']';
        return i + 1;
    }
    flushText();
    // Pairs inside the brackets are settled first and what is unmatched leaves the stack, so
    // emphasis cannot straddle a link's edge: in "*[a*](b)" both asterisks stay text.
    processEmphasis(opener.node);
    m_nodes[size_t(opener.node)].text.clear();
    const qsizetype inside = opener.node + 1;
    const qsizetype after = qsizetype(m_nodes.size());
    if (opener.image) {
        // The description is the image's text alone: the markup and links made inside it go.
        m_ranges.resize(size_t(opener.rangesAtOpen));
        m_ranges.push_back({inside, after, Mark::plain});
    } else {
        m_targets.push_back(link->second);
        m_ranges.push_back({inside, after, Mark::link, qsizetype(m_targets.size()) - 1});
        m_inactiveBelow = qsizetype(m_brackets.size());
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

// Pairs closers with openers among the delimiters above bottom and clears those off the stack; the
// ones below are left for a later call. Closers are taken from left to right and look back for the
// nearest opener that fits.
void Reader::processEmphasis(qsizetype bottom)
{
    // The first delimiter above the bottom node.
    qsizetype current = -1;
    for (qsizetype d = m_last; d >= 0 && m_delimiters[size_t(d)].node > bottom; d = m_delimiters[size_t(d)].previous)
        current = d;

    // Where the search for an opener stopped before, per kind of closer, so it never walks the same stretch twice.
    std::map<int, qsizetype> openersBottom;
    // The key keeps apart what decides a match: the character, whether the closer can open, and
    // its length modulo 3. A "**" that cannot open gives 10 + 0 + 2 = 12; "~" and "~~" give 1 and
    // 2.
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
            // The rule of three, on the lengths as written: in "*a**b*" the middle run could open
            // and close, and 1 + 2 = 3, so it matches neither neighbour and stays text inside the
            // emphasis.
            const bool oddMatch = (opener.canClose || closer.canOpen) && (opener.length + closer.length) % 3 == 0 &&
                                  !(opener.length % 3 == 0 && closer.length % 3 == 0);
            if (!oddMatch) {
                found = o;
                break;
            }
        }
        if (found < 0) {
            // A closer that found nothing may still open for a later one, so it leaves the stack
            // only if it cannot open. The place is noted as the limit for the next closer of its
            // kind.
            openersBottom[kind] = closer.previous;
            const qsizetype next = closer.next;
            if (!closer.canOpen)
                unlink(current);
            current = next;
            continue;
        }
        Delimiter& opener = m_delimiters[size_t(found)];
        // Two characters make strong, one makes emphasis. "***a***" first gives strong and leaves
        // 1 and 1; current has not moved, so the next round adds the emphasis.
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
        // The two are linked to each other first, so that unlinking the opener now hands the
        // closer the opener's predecessor.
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
