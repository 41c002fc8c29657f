/*
 * Turns RTF bytes into paragraphs of styled runs in one pass, without building a tree. `read`
 * checks the opening, then the parser's `run` loop splits the input into braces, control words,
 * symbols and text bytes. Text bytes wait in a pending buffer and pass through `flush` and
 * `decode` to `emit`, which sends them where the current group's destination says. The group stack
 * holds the state that a closing brace restores, while fonts, field instructions and converters
 * last for the whole parse. Pending bytes have to be flushed before the group state changes, or
 * they would take the wrong style.
 */
#include "clipboard/content/RtfReader.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/ucnv.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qb {

namespace {

// Used until the document names another code page, and again when no converter opens for the page
// it names.
constexpr int defaultCodePage = 1252;
// Marks pending bytes that Qt decodes as UTF-8, without an ICU converter.
constexpr int utf8CodePage = 65001;

// Where a group's text goes. Both `skip` and `attachment` drop it, but the end of an attachment
// also swallows the placeholder behind it.
enum class Destination { text, skip, fontTable, fieldInstruction, attachment };

// The state a brace saves and restores: `openGroup` copies the innermost group, so a change made
// inside a group ends with it.
struct Group {
    RichText::Style style;
    Destination destination = Destination::text;
    int unicodeSkip = 1;
    /// The font in use (it may name a character set); -1 for the document's default font.
    long long font = -1;
    /// The field this group belongs to, as an index into the instructions; -1 outside fields.
    int field = -1;
    /// Inside \upr: where the Unicode half (\ud) goes; the ANSI half beside it is passed over.
    std::optional<Destination> unicodeHalf;
};

// Destinations that hold no text of the document (tables, metadata, pictures, page furniture).
const std::unordered_set<std::string_view>& skippedDestinations()
{
    static const std::unordered_set<std::string_view> names{
        "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
        "aftnsepc", "aftncn", "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "filetbl",
        "themedata", "colorschememapping", "latentstyles", "datastore", "generator", "nonshppict", "shp",
        "shpinst", "sp", "annotation", "atnid", "atnauthor", "bkmkstart", "bkmkend", "xe", "tc", "template",
        "userprops", "docvar", "pgdsctbl", "fchars", "lchars", "mmathPr", "password", "passwordhash",
        "protusertbl", "wgrffmtfilter", "expandedcolortbl", "pn", "pnseclvl", "pntxta", "pntxtb",
    };
    return names;
}

// Answers 0 for a charset outside the table, which `textByte` takes to mean the document's code
// page. Charset 204 gives 1251, for example, while charset 2 gives 0.
int codePageOfCharset(long long charset)
{
    // 0, ANSI: Western whatever the document's own code page is.
    static const QHash<int, int> table{
        {0, 1252}, {77, 10000}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
        {254, 437}, {255, 850},
    };
    return table.value(int(charset), 0);
}

// Control words that stand for a single character. As \cell gives a tab and \row ends the
// paragraph, a table row reads as one tab-separated line.
const std::map<std::string_view, char16_t>& symbolWords()
{
    static const std::map<std::string_view, char16_t> words{
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D}, {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"tab", u'\t'}, {"line", u'\n'}, {"cell", u'\t'},
    };
    return words;
}

/// The characters of the Symbol font's code points 0x20 to 0xFF as Unicode; 0 where the font
/// has none. Programs write them as those bytes, or as the private code points U+F020 to U+F0FF.
char16_t symbolFontCharacter(unsigned char byte)
{
    static constexpr char16_t upper[] = {
        // 0xA0
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190,
        0x2191, 0x2192, 0x2193,
        // 0xB0
        0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026,
        0x23D0, 0x23AF, 0x21B5,
        // 0xC0
        0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282,
        0x2286, 0x2208, 0x2209,
        // 0xD0
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0,
        0x21D1, 0x21D2, 0x21D3,
        // 0xE0
        0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
        0x23A8, 0x23A9, 0x23AA,
        // 0xF0
        0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB,
        0x23AC, 0x23AD, 0,
    };
    // Letters are Greek; the rest of the lower half are ASCII but for a few mathematical signs.
    static constexpr char16_t letters[] = {
        0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
        0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396,
    };
    // The index runs from 0 to 95, which the six rows of sixteen cover exactly.
    if (byte >= 0xA0)
        return upper[byte - 0xA0];
    if (byte >= 'A' && byte <= 'Z')
        return letters[byte - 'A'];
    if (byte >= 'a' && byte <= 'z') {
        // Greek small letters lie 0x20 above their capitals: 'a' finds 0x0391 and gives 0x03B1.
        // The entries for J and V are symbol variants rather than capitals, so j and v need cases
        // of their own.
        const char16_t capital = letters[byte - 'a'];
        switch (capital) {
        case 0x03D1: return 0x03D5; // j: phi as a symbol
        case 0x03C2: return 0x03D6; // v: pi as a symbol
        default: return char16_t(capital + 0x20);
        }
    }
    switch (byte) {
    case 0x22: return 0x2200;
    case 0x24: return 0x2203;
    case 0x27: return 0x220B;
    case 0x2A: return 0x2217;
    case 0x2D: return 0x2212;
    case 0x40: return 0x2245;
    case 0x5C: return 0x2234;
    case 0x5E: return 0x22A5;
    case 0x60: return 0x203E;
    case 0x7E: return 0x223C;
    // 0x7F and the range 0x80 to 0x9F end here as 0, which callers read as "no mapping".
    default: return byte >= 0x20 && byte < 0x7F ? char16_t(byte) : 0;
    }
}

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// Reads one document and is then spent, since `run` moves the result out. It keeps a pointer to
// the end of the caller's bytes, so they must outlive it.
class Parser {
public:
    Parser(const QByteArray& bytes, bool unescapedUtf8)
        : m_end(bytes.constData() + bytes.size()), m_unescapedUtf8(unescapedUtf8)
    {
    }

    RichText run(const char* start);

private:
    // Needs an open group. That holds inside the `run` loop because `read` passes only input that
    // starts with "{", and the loop ends when the last group closes.
    Group& group() { return m_groups.back(); }
    bool inText() const { return m_groups.back().destination == Destination::text; }

    void openGroup();
    /// Answers false when the outermost group has closed.
    bool closeGroup();
    void controlWord(std::string_view word, std::optional<long long> parameter);
    void controlSymbol(char symbol);
    /// A byte of text: from a \' escape, or as it stands in the file.
    void textByte(char byte, bool escaped);
    void emit(const QString& text);
    /// Whether the group's font is the Symbol font, whose characters are its own, not a code page's.
    bool inSymbolFont();
    void flush();
    void breakParagraph();
    /// Consumes one character of the fallback text that follows a \u; answers whether it did.
    bool skippedFallback();
    QString decode(const QByteArray& bytes, int codePage);
    UConverter* converter(int codePage);
    static QString linkTarget(const QString& instruction);

    const char* m_end;
    bool m_unescapedUtf8;
    RichText m_document;
    std::vector<Group> m_groups;
    // Open groups beyond the depth limit, counted but not stored, so that closing braces still
    // pair up.
    qsizetype m_overflowDepth = 0;
    // Set by \* and used up by the next control word.
    bool m_starred = false;
    int m_fallbackToSkip = 0;
    int m_documentCodePage = defaultCodePage;
    // The font table entry being read, not the font of the text, which the group holds.
    long long m_currentFont = -1;
    long long m_defaultFont = -1;
    QHash<long long, int> m_fontCodePages;
    QHash<long long, QString> m_fontNames;
    // Indexed by `Group::field`. An index stays valid when the vector grows, and it lets the
    // sibling groups of a field's instruction and result share one entry.
    std::vector<QString> m_fieldInstructions;
    // Bytes of one code page, held back so that a character of several bytes is decoded whole: in
    // code page 932, \'82\'a0 is a single kana.
    QByteArray m_pending;
    int m_pendingCodePage = 0;
    std::map<int, Converter> m_converters;
};

RichText Parser::run(const char* p)
{
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (p < m_end) {
        const char c = *p++;
        if (c == '{') {
            // Text before the brace belongs to the outer group, so it is emitted before the new
            // one opens.
            flush();
            m_fallbackToSkip = 0;
            openGroup();
        } else if (c == '}') {
            flush();
            // Has to precede `closeGroup`, which may set the count to 1 for an attachment's
            // placeholder.
            m_fallbackToSkip = 0;
            if (!closeGroup())
                break;
        } else if (c == '\\') {
            if (p == m_end)
                break;
            if (isLetter(*p)) {
                const char* wordStart = p;
                while (p < m_end && isLetter(*p))
                    ++p;
                // Real control words are short; a long run of letters is junk and is cut, not kept.
                const std::string_view word(wordStart, size_t(std::min<ptrdiff_t>(p - wordStart, 32)));
                std::optional<long long> parameter;
                bool negative = false;
                if (p < m_end && *p == '-' && p + 1 < m_end && isDigit(p[1])) {
                    negative = true;
                    ++p;
                }
                if (p < m_end && isDigit(*p)) {
                    long long value = 0;
                    // The cap keeps the multiplication within `long long` however many digits
                    // follow, while the loop still consumes them all.
                    for (; p < m_end && isDigit(*p); ++p)
                        value = std::min<long long>(value * 10 + (*p - '0'), std::numeric_limits<int>::max() + 1LL);
                    parameter = negative ? -value : value;
                }
                // A single space ends the control word and is part of it; a second one is text.
                if (p < m_end && *p == ' ')
                    ++p;
                // The word may change the font or style, so bytes read before it are decoded and
                // emitted under the old state.
                flush();
                if (word == "bin") {
                    // Binary data is skipped whole, whatever group it is in.
                    const long long count = std::clamp<long long>(parameter.value_or(0), 0, m_end - p);
                    p += count;
                    // The whole block counts as one fallback character.
                    if (m_fallbackToSkip > 0)
                        --m_fallbackToSkip;
                    continue;
                }
                // Inside fallback text a control word counts as one character and has no effect.
                if (skippedFallback())
                    continue;
                controlWord(word, parameter);
            } else {
                const char symbol = *p++;
                if (symbol == '\'') {
                    const auto hex = [](char h) -> int {
                        if (h >= '0' && h <= '9') return h - '0';
                        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                        return -1;
                    };
                    if (m_end - p < 2 || hex(p[0]) < 0 || hex(p[1]) < 0) {
                        // A cut or broken escape stands for nothing, the hex digit it began with included.
                        if (p < m_end && hex(p[0]) >= 0)
                            ++p;
                        continue;
                    }
                    // \'e9 gives 14 * 16 + 9 = 233. Nothing is flushed on this path, so
                    // neighbouring escapes can form one multi-byte character.
                    const char byte = char(hex(p[0]) * 16 + hex(p[1]));
                    p += 2;
                    if (!skippedFallback())
                        textByte(byte, true);
                    continue;
                }
                flush();
                if (skippedFallback())
                    continue;
                controlSymbol(symbol);
            }
        } else if (c == '\r' || c == '\n') {
            // Bare line breaks are only layout of the file, so they neither become text nor use up
            // the fallback count.
            continue;
        } else if ((unsigned char)c < 0x20 && c != '\t') {
            continue;
        } else if (!skippedFallback()) {
            textByte(c, false);
        }
    }
    // Input cut short can end with bytes still pending.
    flush();
    m_document.replaceLoneSurrogates();
    return std::move(m_document);
}

bool Parser::skippedFallback()
{
    if (m_fallbackToSkip <= 0)
        return false;
    --m_fallbackToSkip;
    return true;
}

void Parser::openGroup()
{
    if (m_groups.size() >= size_t(RtfReader::maxDepth)) {
        ++m_overflowDepth;
        return;
    }
    if (m_groups.empty())
        m_groups.emplace_back();
    else
        m_groups.push_back(m_groups.back());
}

bool Parser::closeGroup()
{
    // A star left without a control word must not carry over to a word after the group.
    m_starred = false;
    // Unstored groups are the innermost ones, so they close first and leave the shared state as it
    // is.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    // Taken before the pop. Groups nested in an attachment inherit its destination, so only the
    // outermost of them, whose parent differs, sets the placeholder skip.
    const Destination closed = group().destination;
    m_groups.pop_back();
    // The character after a picture attachment's group is only its placeholder in the text.
    if (closed == Destination::attachment && !m_groups.empty() && group().destination != Destination::attachment)
        m_fallbackToSkip = 1;
    return !m_groups.empty();
}

void Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textByte(symbol, false);
        break;
    case '~':
        emit(QString(QChar(0x00A0)));
        break;
    case '_':
        emit(QString(QChar(0x2011)));
        break;
    case '*':
        m_starred = true;
        break;
    case '\n':
    case '\r':
        // A backslash before a line break means the same as \par.
        breakParagraph();
        break;
    default:
        break; // \- (optional hyphen), \: and the rest carry no text.
    }
}

void Parser::controlWord(std::string_view word, std::optional<long long> parameter)
{
    // Stays valid throughout, as nothing called below changes the group stack.
    Group& g = group();
    const bool starred = std::exchange(m_starred, false);
    const bool on = parameter.value_or(1) != 0;

    // Tested before the star, because in the usual form \*\fldinst the star would send the
    // instruction to `skip`. A field inside a skipped group stays skipped.
    if (word == "fldinst") {
        g.destination = g.field >= 0 && g.destination != Destination::skip ? Destination::fieldInstruction
                                                                           : Destination::skip;
        return;
    }
    if (word == "upr") {
        g.unicodeHalf = g.destination;
        g.destination = Destination::skip;
        return;
    }
    if (word == "ud") {
        if (g.unicodeHalf)
            g.destination = *std::exchange(g.unicodeHalf, std::nullopt);
        return;
    }
    if (starred || skippedDestinations().contains(word)) {
        g.destination = Destination::skip;
        return;
    }
    if (word == "fonttbl") {
        g.destination = Destination::fontTable;
        return;
    }
    if (word == "NeXTGraphic") {
        g.destination = Destination::attachment;
        return;
    }
    // In the font table \f names the entry being described instead of choosing a font for text. If
    // both \fcharset and \cpg appear for it, the later one wins.
    if (g.destination == Destination::fontTable) {
        if (word == "f" && parameter)
            m_currentFont = *parameter;
        else if (word == "fcharset" && parameter)
            m_fontCodePages.insert(m_currentFont, codePageOfCharset(*parameter));
        else if (word == "cpg" && parameter)
            m_fontCodePages.insert(m_currentFont, int(*parameter));
        return;
    }
    // Keeps words in dropped groups from breaking paragraphs or changing the document's settings.
    if (g.destination == Destination::skip || g.destination == Destination::attachment)
        return;

    if (word == "par" || word == "sect" || word == "page" || word == "row") {
        breakParagraph();
    } else if (word == "u" && parameter) {
        long long value = *parameter;
        if (value < 0 && value >= -32768)
            value += 65536;
        if (value >= 0xF020 && value <= 0xF0FF && inSymbolFont() && symbolFontCharacter((unsigned char)(value - 0xF000)))
            emit(QString(QChar(symbolFontCharacter((unsigned char)(value - 0xF000)))));
        else if (value >= 0 && value <= 0xFFFF)
            emit(QString(QChar(char16_t(value))));
        else if (value > 0xFFFF && value <= 0x10FFFF)
        {
            const char32_t codePoint = char32_t(value);
            emit(QString::fromUcs4(&codePoint, 1));
        }
        else
            emit(QString(QChar::ReplacementCharacter));
        m_fallbackToSkip = g.unicodeSkip;
    } else if (word == "uc") {
        g.unicodeSkip = int(std::clamp<long long>(parameter.value_or(1), 0, 16));
    } else if (auto symbol = symbolWords().find(word); symbol != symbolWords().end()) {
        emit(QString(QChar(symbol->second)));
    } else if (word == "b") {
        g.style.bold = on;
    } else if (word == "i") {
        g.style.italic = on;
    } else if (word == "strike" || word == "striked") {
        g.style.strikeout = on;
    } else if (word == "ulnone") {
        // Must come before the prefix test below, which would switch underlining on for it.
        g.style.underline = false;
    } else if (word.starts_with("ul") && word != "ulc") {
        g.style.underline = on;
    } else if (word == "plain") {
        // The link comes from the enclosing field, not from character formatting, so the reset
        // keeps it.
        g.style = RichText::Style{.link = g.style.link};
    } else if (word == "field") {
        g.field = int(m_fieldInstructions.size());
        m_fieldInstructions.emplace_back();
    } else if (word == "fldrslt") {
        // The instruction must have been read by now; with an empty one the result is kept as text
        // without a link.
        if (g.field >= 0)
            g.style.link = linkTarget(m_fieldInstructions[size_t(g.field)]);
    } else if (word == "f" && parameter) {
        g.font = *parameter;
    } else if (word == "deff" && parameter) {
        m_defaultFont = *parameter;
    } else if (word == "ansicpg" && parameter && *parameter > 0) {
        m_documentCodePage = int(*parameter);
    } else if (word == "mac") {
        m_documentCodePage = 10000;
    } else if (word == "pc") {
        m_documentCodePage = 437;
    } else if (word == "pca") {
        m_documentCodePage = 850;
    }
}

void Parser::textByte(char byte, bool escaped)
{
    if (m_unescapedUtf8 && !escaped) {
        // Escaped bytes waiting in another code page are decoded first, since one buffer holds one
        // encoding.
        if (!m_pending.isEmpty() && m_pendingCodePage != utf8CodePage)
            flush();
        m_pendingCodePage = utf8CodePage;
        m_pending.append(byte);
        return;
    }
    // Limited to document text, so that font names and field instructions are not turned into
    // Greek.
    if (inText() && inSymbolFont()) {
        flush();
        const char16_t symbol = symbolFontCharacter((unsigned char)byte);
        // A byte without a mapping is kept as a private code point: 0x80 becomes U+F080.
        emit(QString(QChar(symbol ? symbol : char16_t(0xF000 + (unsigned char)byte))));
        return;
    }
    const long long font = group().font >= 0 ? group().font : m_defaultFont;
    const int fontCodePage = m_fontCodePages.value(font, 0);
    // The font's own code page goes before the document's. With a font of charset 204, \'cf is
    // read in 1251 as a Cyrillic letter.
    const int codePage = fontCodePage ? fontCodePage : m_documentCodePage;
    if (!m_pending.isEmpty() && codePage != m_pendingCodePage)
        flush();
    m_pendingCodePage = codePage;
    m_pending.append(byte);
}

void Parser::flush()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_pending, {});
    emit(decode(bytes, m_pendingCodePage));
}

// Sends decoded text to where the current group collects it; text of skipped groups and
// attachments falls through and is lost.
void Parser::emit(const QString& text)
{
    if (m_groups.empty())
        return;
    Group& g = group();
    if (g.destination == Destination::text)
        m_document.append(text, g.style);
    else if (g.destination == Destination::fieldInstruction)
        m_fieldInstructions[size_t(g.field)] += text;
    else if (g.destination == Destination::fontTable && m_fontNames.value(m_currentFont).size() < 64)
        m_fontNames[m_currentFont] += text;
}

// Compares only the start of the name, because the collected text still has the ";" that ends a
// font table entry.
bool Parser::inSymbolFont()
{
    const long long font = group().font >= 0 ? group().font : m_defaultFont;
    const auto name = m_fontNames.constFind(font);
    return name != m_fontNames.cend() && name->trimmed().startsWith(QLatin1String("Symbol"), Qt::CaseInsensitive);
}

void Parser::breakParagraph()
{
    // A backslash before a line break gets here from any destination, so the check is needed to
    // keep skipped groups from adding paragraphs.
    if (!m_groups.empty() && inText())
        m_document.breakParagraph();
}

UConverter* Parser::converter(int codePage)
{
    if (auto found = m_converters.find(codePage); found != m_converters.end())
        return found->second.get();
    // ICU knows code pages under differing aliases, so several spellings are tried until one
    // opens.
    std::vector<std::string> names;
    if (codePage == 10000)
        names = {"macintosh"};
    else
        names = {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage),
                 "ibm-" + std::to_string(codePage)};
    Converter opened;
    for (const std::string& name : names) {
        UErrorCode status = U_ZERO_ERROR;
        opened.reset(ucnv_open(name.c_str(), &status));
        if (U_SUCCESS(status) && opened)
            break;
        opened.reset();
    }
    // A failure is stored as null too, so the names are not tried again for each stretch of text.
    // The map owns the converter, and callers must not close it.
    return m_converters.emplace(codePage, std::move(opened)).first->second.get();
}

QString Parser::decode(const QByteArray& bytes, int codePage)
{
    if (codePage == utf8CodePage)
        return QString::fromUtf8(bytes);
    UConverter* conv = converter(codePage);
    // An unknown code page is read as 1252, and as Latin-1 if even that converter is missing.
    if (!conv)
        conv = converter(defaultCodePage);
    if (!conv)
        return QString::fromLatin1(bytes);
    // Allows two UTF-16 units a byte and two spare: 3 bytes get room for 8. The text is cut to the
    // real length afterwards.
    QString text(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(conv, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    // Covers a result that does not fit as well, so the bytes always give some text.
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    text.truncate(length);
    return text;
}

// Finds the link in a field instruction by walking its tokens, quoted or bare. HYPERLINK \l "top"
// gives "#top".
QString Parser::linkTarget(const QString& instruction)
{
    // HYPERLINK "target" with optional switches; \l "name" points inside the document.
    // Inside quotes a field instruction escapes "\" and the quote with a backslash.
    static const QRegularExpression token(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"?|(\S+))re"));
    static const QRegularExpression escape(QStringLiteral(R"re(\\(.))re"));
    QString target;
    bool first = true;
    bool anchor = false;
    for (auto it = token.globalMatch(instruction); it.hasNext();) {
        const auto match = it.next();
        // A null first capture marks a bare token. Only quoted ones are unescaped, which turns
        // C:\\dir into C:\dir.
        const QString value = match.captured(1).isNull() ? match.captured(2)
                                                         : QString(match.captured(1)).replace(escape, QStringLiteral("\\1"));
        if (first) {
            // Other kinds of field give an empty target, so their result stays plain text.
            if (value.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
                return {};
            first = false;
        } else if (match.captured(1).isNull() && value.startsWith(u'\\')) {
            // Remembers whether the next argument is a place inside the document.
            anchor = value == QLatin1String("\\l");
        } else if (anchor) {
            // An address already found is kept, and the anchor is dropped.
            if (target.isEmpty())
                target = u'#' + value;
            anchor = false;
        } else if (target.isEmpty() || target.startsWith(u'#')) {
            target = value;
        }
    }
    return target;
}

} // namespace

std::optional<RichText> RtfReader::read(const QByteArray& bytes, Encoding unescaped)
{
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    // The length is checked first, so the comparison never reads past the end of short input.
    if (end - p < 5 || std::string_view(p, 5) != "{\\rtf")
        return std::nullopt;
    // The start lies in the same bytes the parser takes its end from, and it points at the brace
    // that opens the first group.
    return Parser(bytes, unescaped == Encoding::utf8).run(p);
}

} // namespace qb
