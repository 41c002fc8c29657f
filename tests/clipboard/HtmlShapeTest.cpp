/*
 * Checks that HTML bytes and RichText, a list of paragraphs made of styled runs, convert into each
 * other, and that RTF agrees with them. The reading tests compare literal HTML with the expected
 * paragraphs and also cover style sheets, nesting depth and malformed input. The round-trip tests
 * send sample() through a writer and back through its reader, so both halves must agree on
 * escaping, blanks and paragraph breaks.
 */
#include "clipboard/content/HtmlReader.h"
#include "clipboard/content/HtmlWriter.h"
#include "clipboard/content/RtfReader.h"
#include "clipboard/content/RtfWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace qb;

namespace qb {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RichText. Each run prints as its text, four 0/1 digits for bold, italic, underline and
// strikeout, then the link: a bold Title gives [Title|1000 ].
void PrintTo(const RichText& document, std::ostream* out)
{
    for (const auto& paragraph : document.paragraphs) {
        *out << "\n  paragraph:";
        for (const auto& run : paragraph.runs)
            *out << " [" << run.text.toStdString() << "|" << run.style.bold << run.style.italic << run.style.underline
                 << run.style.strikeout << " " << run.style.link.toStdString() << "]";
    }
}
} // namespace qb

namespace {

RichText::Style styled(bool bold, bool italic, bool underline = false, bool strikeout = false, QString link = {})
{
    return {bold, italic, underline, strikeout, std::move(link)};
}

// Gathers content that a conversion easily loses: markup characters, doubled spaces, a tab, an
// emoji, a line break within a run and an ampersand inside a link.
RichText sample()
{
    RichText document;
    document.append("Plain <tags> & \"quotes\"  two spaces\tand a tab", {});
    document.append(QString::fromUtf8(" bold café"), styled(true, false));
    document.breakParagraph();
    document.append(QString::fromUtf8("€ 😀 日本\nsecond line"), styled(false, true, true, true));
    document.append("link", styled(false, false, false, false, "https://example.com/?a=1&b=2"));
    document.append(" bold link", styled(true, false, false, false, "https://example.com/?a=1&b=2"));
    document.append(" after", {});
    document.breakParagraph();
    // The second break in a row leaves an empty paragraph, which the round trips must keep.
    document.breakParagraph();
    document.append("last", styled(false, false, true));
    return document;
}

} // namespace

TEST(HtmlReader, ReadsParagraphsStylesAndLinks)
{
    const RichText document = HtmlReader::read(
        "\xEF\xBB\xBF<meta charset=\"utf-8\"><h1>Title</h1><p><strong>Bold</strong> and <em>it</em> "
        "<a href=\"http://x/?a&amp;b\"><b>L</b>ink</a> <s>gone</s> <u>under</u></p>"
        "<ul><li>one</li><li>two</li></ul><p>x<br>y</p><script>alert(1)</script><style>p{}</style>"
        "<p>pic<img src=\"nothing.png\">end</p>");
    // The byte order mark, script, style and image add no text. A change of style or link starts a
    // new run, so the half-bold link becomes L and ink, while pic and end join into one run across
    // the image. A br stays in its paragraph as a newline.
    const std::vector<RichText::Paragraph> expected{
        {{{"Title", styled(true, false)}}},
        {{{"Bold", styled(true, false)}, {" and ", {}}, {"it", styled(false, true)}, {" ", {}},
          {"L", styled(true, false, false, false, "http://x/?a&b")},
          {"ink", styled(false, false, false, false, "http://x/?a&b")}, {" ", {}},
          {"gone", styled(false, false, false, true)}, {" ", {}}, {"under", styled(false, false, true)}}},
        {{{"one", {}}}},
        {{{"two", {}}}},
        {{{"x\ny", {}}}},
        {{{"picend", {}}}},
    };
    EXPECT_EQ(document.paragraphs, expected);
    EXPECT_EQ(document.plainText(), "Title\nBold and it Link gone under\none\ntwo\nx\ny\npicend");
}

TEST(HtmlReader, NeverLoadsWhatThePageNames)
{
    QTemporaryDir folder;
    const QString sheet = folder.filePath("bold.css");
    // The sheet exists and would make the text bold and underlined, so following either reference
    // to it would fail the run check below.
    ASSERT_TRUE(qbtest::writeFile(sheet, "p { font-weight: bold; text-decoration: underline }"));
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"" + sheet.toUtf8() +
                            "\"><style>@import url(\"" + sheet.toUtf8() + "\");</style></head><body><p>text</p></body></html>";
    const RichText document = HtmlReader::read(html);
    ASSERT_EQ(document.paragraphs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].runs, (std::vector<RichText::Run>{{"text", {}}}));
}

TEST(HtmlReader, LimitsNestingButKeepsShallowDocumentsAsTheyAre)
{
    const QString shallow = "<div><p>a<b>b</b><!-- <i> --><script>if (a<b) x()</script><br/><img src=x>"
                            "<p>c<li>d<td>e</div></div></i>";
    EXPECT_EQ(HtmlReader::limitedNesting(shallow), shallow);

    const int levels = HtmlReader::maxDepth + 10;
    const QString deep = QString("<span>").repeated(levels) + "x" + QString("</span>").repeated(levels);
    // Of the ten span pairs over the limit, opener and closer both go, while the text inside them
    // stays.
    const QString kept = QString("<span>").repeated(HtmlReader::maxDepth) + "x" +
                         QString("</span>").repeated(HtmlReader::maxDepth);
    EXPECT_EQ(HtmlReader::limitedNesting(deep), kept);
}

TEST(HtmlReader, SurvivesHostileInput)
{
    QByteArray junk;
    QRandomGenerator random(11);
    for (int i = 0; i < 65536; ++i)
        junk.append(char(random.bounded(256)));
    const int n = 100000;
    const struct {
        QByteArray html;
        const char* contains;
    } cases[] = {
        {QByteArray("<div>").repeated(n) + "deep" + QByteArray("</div>").repeated(n), "deep"},
        {QByteArray("<ol><li>").repeated(n) + "list", "list"},
        {QByteArray("<dl><dd>").repeated(n) + "terms", "terms"},
        {QByteArray("<option>").repeated(n) + "option", "option"},
        {QByteArray("<table><tr><td>").repeated(n / 10) + "cell", "cell"},
        {QByteArray("<b>").repeated(n) + "bold", "bold"},
        {QByteArray("</b>").repeated(n) + "closers", "closers"},
        {QByteArray("<p>").repeated(n) + "paragraphs", "paragraphs"},
        {"<a href=\"unterminated", ""},
        {"text<!-- never closed", "text"},
        {"text<script>never closed", "text"},
        {"<<<>>><</<//>>&&&#99999999999;&#x110000;&bogus;", ""},
        {junk, ""},
    };
    for (const auto& c : cases) {
        const RichText document = HtmlReader::read(c.html);
        EXPECT_TRUE(document.plainText().contains(QString::fromUtf8(c.contains))) << c.html.left(30).constData();
        // The character reference 0x110000 is one past the last Unicode code point, and junk bytes
        // are seldom valid UTF-8; neither may leave a lone surrogate in the text.
        EXPECT_TRUE(document.plainText().isValidUtf16());
    }
}

TEST(HtmlWriter, RoundTripsThroughTheReader)
{
    const RichText document = sample();
    EXPECT_EQ(HtmlReader::read(HtmlWriter::write(document)), document);
}

TEST(ShapeRoundTrip, RtfAndHtmlCarryTheSameContentBothWays)
{
    const RichText document = sample();
    // The RTF is written from what the HTML reader returned, so a loss in either format shows in
    // the comparison with the original.
    const auto viaRtf = RtfReader::read(RtfWriter::write(HtmlReader::read(HtmlWriter::write(document))));
    ASSERT_TRUE(viaRtf);
    EXPECT_EQ(*viaRtf, document);
    EXPECT_EQ(HtmlReader::read(HtmlWriter::write(*viaRtf)), document);
}
