// The CommonMark examples of the inline sections the inline reader claims, read through the
// block reader as a paragraph would be and compared run by run with the reference HTML. The
// examples come from the npm package installed in tests/js by scripts/bootstrap.
#include "util/Markdown.h"
#include "util/MarkdownInline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace qb;
using markdown::InlineRun;

namespace {

// One example as `examples` cuts it from the file. `number` counts from 1 over all sections,
// because `deliberate` is keyed by it.
struct Example {
    int number = 0;
    QString section;
    QString markdown;
    QString html;
};

// Walks the file line by line, remembering the last heading seen outside an example as the section
// of the examples after it. An unreadable file gives an empty list, which the test turns into a
// failure.
std::vector<Example> examples()
{
    // `QB_TEST_DATA` has to be a string literal, since it is joined to the literal after it at
    // compile time.
    QFile file(QDir::cleanPath(QStringLiteral(QB_TEST_DATA "/../../js/node_modules/commonmark-spec/spec.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Lines are compared whole with the fence, so one with a different number of backticks, or
    // with anything after the closing fence, counts as ordinary text.
    const QString fence = QString(32, u'`');
    static const QRegularExpression heading(QStringLiteral("^#{1,6} *(.*)$"));
    std::vector<Example> found;
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QLatin1String("<!-- END TESTS -->"))
            break;
        if (lines[i] != fence + QLatin1String(" example")) {
            if (const auto m = heading.match(lines[i]); m.hasMatch())
                section = m.captured(1);
            continue;
        }
        // The number comes from the examples already stored, so each one has to be stored, claimed
        // section or not: leaving one out would shift the numbers of all that follow.
        Example example{int(found.size()) + 1, section, {}, {}};
        QString* into = &example.markdown;
        // Shares `i` with the outer loop and stops on the closing fence, which the outer `++i`
        // then steps over. A line starting with # inside an example therefore never changes the
        // section.
        for (++i; i < lines.size() && lines[i] != fence; ++i) {
            // Only the first lone "." separates source from HTML; a later one is part of the HTML.
            if (lines[i] == QLatin1String(".") && into == &example.markdown) {
                into = &example.html;
                continue;
            }
            *into += lines[i] + u'\n';
        }
        // The file shows a tab as a visible arrow, so both halves need the real character back
        // before they are read or compared.
        example.markdown.replace(QChar(0x2192), u'\t');
        example.html.replace(QChar(0x2192), u'\t');
        found.push_back(std::move(example));
    }
    return found;
}

/// Joins neighbours with the same markup and drops empty runs.
std::vector<InlineRun> merged(const std::vector<InlineRun>& runs)
{
    // Both sides of the comparison pass through here, so where a reader happens to cut its text
    // makes no difference. Empty runs go first, so that they cannot keep two alike neighbours
    // apart: "a", an empty emphasised run and "b" become "ab".
    std::vector<InlineRun> out;
    for (const InlineRun& run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!out.empty()) {
            InlineRun& last = out.back();
            if (last.code == run.code && last.strong == run.strong && last.emphasis == run.emphasis
                && last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                continue;
            }
        }
        out.push_back(run);
    }
    return out;
}

// Undoes the escaping of the reference HTML. The ampersand has to come last: `&amp;lt;` stands for
// the text `&lt;`, and decoding it first would turn that into "<".
QString decoded(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

/// The runs of the reference HTML of one paragraph: the markup the reader knows becomes flags,
/// an image its description, a soft line break the space the block reader joins lines with,
/// and any other tag (raw HTML) the text it is written as. Nothing for HTML that is not one
/// paragraph.
std::optional<std::vector<InlineRun>> referenceRuns(const QString& html)
{
    QString inner = html;
    if (inner.endsWith(u'\n'))
        inner.chop(1);
    if (!inner.startsWith(QLatin1String("<p>")) || !inner.endsWith(QLatin1String("</p>")))
        return std::nullopt;
    // Takes off 3 characters in front and 4 behind: an `inner` of 8 characters holding one letter
    // between the paragraph tags becomes `mid(3, 1)`, that letter.
    inner = inner.mid(3, inner.size() - 7);
    // A closing tag still left inside means at least two paragraphs.
    if (inner.contains(QLatin1String("</p>")))
        return std::nullopt;
    // Matched before any decoding, so escaped text that looks like a tag stays text. Raw HTML
    // using one of these names and double-quoted attributes matches too and becomes a flag, while
    // other tags fall into the text between matches.
    static const QRegularExpression tag(QStringLiteral(
        R"(<(/?)(em|strong|code|a|img|br)((?:\s+[a-z]+="[^"]*")*)\s*/?>)"));
    static const QRegularExpression attribute(QStringLiteral(R"re(([a-z]+)="([^"]*)")re"));
    std::vector<InlineRun> runs;
    // Depths rather than flags, because emphasis can nest: after the inner of two `em` ends the
    // depth is 1, and the text that follows is still emphasised.
    int emphasis = 0;
    int strong = 0;
    bool code = false;
    // Empty means outside a link, which keeps a link with an empty destination distinct from no
    // link.
    std::optional<QString> link;
    auto text = [&](const QString& piece) {
        QString t = decoded(piece);
        if (!code)
            t.replace(u'\n', u' ');
        runs.push_back(InlineRun{t, code, strong > 0, emphasis > 0, false, link});
    };
    qsizetype at = 0;
    for (auto it = tag.globalMatch(inner); it.hasNext();) {
        const auto m = it.next();
        // The text before a tag is stored before the tag changes the state, because the lambda
        // reads the flags as they are when it is called.
        text(inner.mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2);
        std::map<QString, QString> attributes;
        for (auto a = attribute.globalMatch(m.captured(3)); a.hasNext();) {
            const auto am = a.next();
            // Decoded only after the value is cut out, so an escaped quote cannot end it early.
            attributes[am.captured(1)] = decoded(am.captured(2));
        }
        if (name == QLatin1String("em"))
            emphasis += closing ? -1 : 1;
        else if (name == QLatin1String("strong"))
            strong += closing ? -1 : 1;
        else if (name == QLatin1String("code"))
            code = !closing;
        else if (name == QLatin1String("a"))
            link = closing ? std::nullopt : std::optional(attributes["href"]);
        else if (name == QLatin1String("img"))
            runs.push_back(InlineRun{attributes["alt"], false, strong > 0, emphasis > 0, false, link});
        else if (name == QLatin1String("br"))
            runs.push_back(InlineRun{QStringLiteral("\n"), code, strong > 0, emphasis > 0, false, link});
    }
    // The rest after the last tag, or the whole paragraph when it has no tag.
    text(inner.mid(at));
    return merged(runs);
}

/// What the reader makes of an example read as the block reader reads it; nothing when that is
/// not one paragraph.
std::optional<std::vector<InlineRun>> readerRuns(const QString& source)
{
    // The size is checked first, so `front` is never called on an empty list.
    const auto blocks = markdown::blocks(source);
    if (blocks.size() != 1 || !std::holds_alternative<markdown::Paragraph>(blocks.front()))
        return std::nullopt;
    return merged(markdown::inlineRuns(std::get<markdown::Paragraph>(blocks.front()).text));
}

std::string describe(const std::optional<std::vector<InlineRun>>& runs)
{
    if (!runs)
        return "(not one paragraph)";
    std::string out;
    for (const InlineRun& run : *runs) {
        out += "[";
        out += run.code ? "code " : "";
        out += run.strong ? "strong " : "";
        out += run.emphasis ? "em " : "";
        out += run.link ? "link=" + run.link->toStdString() + " " : "";
        out += "\"" + run.text.toStdString() + "\"]";
    }
    return out;
}

// Compared with the heading text exactly; a name spelt differently matches no example and its
// section is skipped without a failure.
const std::set<QString> claimedSections{
    QStringLiteral("Backslash escapes"), QStringLiteral("Entity and numeric character references"),
    QStringLiteral("Code spans"),        QStringLiteral("Emphasis and strong emphasis"),
    QStringLiteral("Links"),             QStringLiteral("Images"),
    QStringLiteral("Autolinks"),         QStringLiteral("Raw HTML"),
    QStringLiteral("Hard line breaks"),  QStringLiteral("Soft line breaks"),
    QStringLiteral("Textual content"),
};

// Examples the reader differs on on purpose, because of how the block reader cuts the text
// before the inline reader sees it, or because raw HTML is only ever text here.
constexpr const char* blocks = "the block reader reads it as other blocks: indented or fenced code, a list, a heading, several paragraphs";
constexpr const char* joined = "the block reader trims each line and joins lines with a space: no hard line breaks, and line ends inside code spans, destinations and tags become one space";
constexpr const char* references = "link reference definitions are block syntax the block reader does not have";
constexpr const char* rawHtml = "raw HTML is written as text, never as markup";
// Keyed by position in the installed file, so another edition of it can move the numbers. The
// reason is used only in the failure message.
const std::map<int, const char*> deliberate{
    {18, blocks}, {19, blocks}, {24, blocks}, {34, blocks}, {36, blocks}, {38, blocks}, {347, blocks},
    {353, blocks}, {354, blocks}, {501, blocks}, {626, blocks}, {646, blocks}, {647, blocks}, {16, joined},
    {39, joined}, {335, joined}, {336, joined}, {337, joined}, {491, joined}, {633, joined}, {634, joined},
    {635, joined}, {636, joined}, {637, joined}, {638, joined}, {639, joined}, {640, joined}, {642, joined},
    {643, joined}, {23, references}, {33, references}, {527, references}, {528, references}, {529, references},
    {530, references}, {531, references}, {532, references}, {533, references}, {534, references},
    {535, references}, {536, references}, {537, references}, {538, references}, {539, references},
    {540, references}, {541, references}, {542, references}, {543, references}, {544, references},
    {545, references}, {546, references}, {547, references}, {548, references}, {549, references},
    {550, references}, {551, references}, {552, references}, {553, references}, {554, references},
    {555, references}, {556, references}, {557, references}, {558, references}, {559, references},
    {560, references}, {561, references}, {562, references}, {563, references}, {564, references},
    {565, references}, {566, references}, {567, references}, {568, references}, {569, references},
    {570, references}, {571, references}, {573, references}, {576, references}, {577, references},
    {582, references}, {583, references}, {584, references}, {585, references}, {586, references},
    {587, references}, {588, references}, {589, references}, {590, references}, {591, references},
    {592, references}, {593, references}, {21, rawHtml}, {31, rawHtml}, {344, rawHtml}, {475, rawHtml},
    {476, rawHtml}, {477, rawHtml}, {613, rawHtml}, {614, rawHtml}, {615, rawHtml}, {616, rawHtml},
    {623, rawHtml}, {630, rawHtml}, {631, rawHtml},
};

} // namespace

// Checks both ways: an unlisted example has to agree, and a listed one has to differ, so the list
// cannot keep entries that no longer apply.
TEST(CommonMark, InlineExamplesOfTheClaimedSections)
{
    const std::vector<Example> all = examples();
    ASSERT_FALSE(all.empty()) << "the CommonMark examples are missing: run scripts/bootstrap (npm ci in tests/js)";
    int claimed = 0;
    int agreed = 0;
    for (const Example& example : all) {
        if (!claimedSections.contains(example.section))
            continue;
        ++claimed;
        const auto expected = referenceRuns(example.html);
        const auto got = readerRuns(example.markdown);
        // Two sides that are both not one paragraph do not count as agreeing, so such an example
        // has to be listed.
        const bool same = expected && got && *expected == *got;
        agreed += same;
        const auto listed = deliberate.find(example.number);
        if (listed == deliberate.end()) {
            EXPECT_TRUE(same) << "example " << example.number << " (" << example.section.toStdString() << ")\n"
                              << example.markdown.toStdString() << "expected " << describe(expected) << "\n     got "
                              << describe(got);
        } else {
            EXPECT_FALSE(same) << "example " << example.number << " now agrees: take it off the list ("
                               << listed->second << ")";
        }
    }
    // When the test passes and every listed number lies in a claimed section, the first and third
    // figures add up to the second.
    std::printf("CommonMark: %d of %d examples in the claimed sections agree, %zu listed as deliberate differences\n",
                agreed, claimed, deliberate.size());
}
