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

constexpr int defaultCodePage = 1252;
constexpr int utf8CodePage = 65001;

enum class Destination { text, skip, fontTable, fieldInstruction, attachment };

struct Group {
    RichText::Style style;
    Destination destination = Destination::text;
    int unicodeSkip = 1;
    /// The font in use (it may name a character set); -1 for the document's default font.
    long long font = -1;
    /// The field this group belongs to, as an index into the instructions; -1 outside fields.
    int field = -1;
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

int codePageOfCharset(long long charset)
{
    static const QHash<int, int> table{
        {77, 10000}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
        {254, 437}, {255, 850},
    };
    return table.value(int(charset), 0);
}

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

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

class Parser {
public:
    Parser(const QByteArray& bytes, bool unescapedUtf8)
        : m_end(bytes.constData() + bytes.size()), m_unescapedUtf8(unescapedUtf8)
    {
    }

    RichText run(const char* start);

private:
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
    qsizetype m_overflowDepth = 0;
    bool m_starred = false;
    int m_fallbackToSkip = 0;
    int m_documentCodePage = defaultCodePage;
    long long m_currentFont = -1;
    long long m_defaultFont = -1;
    QHash<long long, int> m_fontCodePages;
    std::vector<QString> m_fieldInstructions;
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
            flush();
            m_fallbackToSkip = 0;
            openGroup();
        } else if (c == '}') {
            flush();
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
                    for (; p < m_end && isDigit(*p); ++p)
                        value = std::min<long long>(value * 10 + (*p - '0'), std::numeric_limits<int>::max() + 1LL);
                    parameter = negative ? -value : value;
                }
                if (p < m_end && *p == ' ')
                    ++p;
                flush();
                if (word == "bin") {
                    // Binary data is skipped whole, whatever group it is in.
                    const long long count = std::clamp<long long>(parameter.value_or(0), 0, m_end - p);
                    p += count;
                    if (m_fallbackToSkip > 0)
                        --m_fallbackToSkip;
                    continue;
                }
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
                    if (m_end - p < 2 || hex(p[0]) < 0 || hex(p[1]) < 0)
                        continue; // A cut or broken escape stands for nothing.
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
            continue;
        } else if ((unsigned char)c < 0x20 && c != '\t') {
            continue;
        } else if (!skippedFallback()) {
            textByte(c, false);
        }
    }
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
    m_starred = false;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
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
        breakParagraph();
        break;
    default:
        break; // \- (optional hyphen), \: and the rest carry no text.
    }
}

void Parser::controlWord(std::string_view word, std::optional<long long> parameter)
{
    Group& g = group();
    const bool starred = std::exchange(m_starred, false);
    const bool on = parameter.value_or(1) != 0;

    if (word == "fldinst") {
        g.destination = g.field >= 0 && g.destination != Destination::skip ? Destination::fieldInstruction
                                                                           : Destination::skip;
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
    if (g.destination == Destination::fontTable) {
        if (word == "f" && parameter)
            m_currentFont = *parameter;
        else if (word == "fcharset" && parameter)
            m_fontCodePages.insert(m_currentFont, codePageOfCharset(*parameter));
        else if (word == "cpg" && parameter)
            m_fontCodePages.insert(m_currentFont, int(*parameter));
        return;
    }
    if (g.destination == Destination::skip || g.destination == Destination::attachment)
        return;

    if (word == "par" || word == "sect" || word == "page" || word == "row") {
        breakParagraph();
    } else if (word == "u" && parameter) {
        long long value = *parameter;
        if (value < 0 && value >= -32768)
            value += 65536;
        if (value >= 0 && value <= 0xFFFF)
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
        g.style.underline = false;
    } else if (word.starts_with("ul") && word != "ulc") {
        g.style.underline = on;
    } else if (word == "plain") {
        g.style = RichText::Style{.link = g.style.link};
    } else if (word == "field") {
        g.field = int(m_fieldInstructions.size());
        m_fieldInstructions.emplace_back();
    } else if (word == "fldrslt") {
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
        if (!m_pending.isEmpty() && m_pendingCodePage != utf8CodePage)
            flush();
        m_pendingCodePage = utf8CodePage;
        m_pending.append(byte);
        return;
    }
    const long long font = group().font >= 0 ? group().font : m_defaultFont;
    const int fontCodePage = m_fontCodePages.value(font, 0);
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

void Parser::emit(const QString& text)
{
    if (m_groups.empty())
        return;
    Group& g = group();
    if (g.destination == Destination::text)
        m_document.append(text, g.style);
    else if (g.destination == Destination::fieldInstruction)
        m_fieldInstructions[size_t(g.field)] += text;
}

void Parser::breakParagraph()
{
    if (!m_groups.empty() && inText())
        m_document.breakParagraph();
}

UConverter* Parser::converter(int codePage)
{
    if (auto found = m_converters.find(codePage); found != m_converters.end())
        return found->second.get();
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
    return m_converters.emplace(codePage, std::move(opened)).first->second.get();
}

QString Parser::decode(const QByteArray& bytes, int codePage)
{
    if (codePage == utf8CodePage)
        return QString::fromUtf8(bytes);
    UConverter* conv = converter(codePage);
    if (!conv)
        conv = converter(defaultCodePage);
    if (!conv)
        return QString::fromLatin1(bytes);
    QString text(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(conv, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    text.truncate(length);
    return text;
}

QString Parser::linkTarget(const QString& instruction)
{
    // HYPERLINK "target" with optional switches; \l "name" points inside the document.
    static const QRegularExpression token(QStringLiteral(R"re("([^"]*)"?|(\S+))re"));
    QString target;
    bool first = true;
    bool anchor = false;
    for (auto it = token.globalMatch(instruction); it.hasNext();) {
        const auto match = it.next();
        const QString value = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
        if (first) {
            if (value.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
                return {};
            first = false;
        } else if (match.captured(1).isNull() && value.startsWith(u'\\')) {
            anchor = value == QLatin1String("\\l");
        } else if (anchor) {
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
    if (end - p < 5 || std::string_view(p, 5) != "{\\rtf")
        return std::nullopt;
    return Parser(bytes, unescaped == Encoding::utf8).run(p);
}

} // namespace qb
