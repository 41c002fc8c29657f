#include "clipboard/content/RtfReader.h"
#include "clipboard/content/RtfWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qb;

namespace {

RichText::Style styled(bool bold, bool italic, bool underline = false, bool strikeout = false, QString link = {})
{
    return {bold, italic, underline, strikeout, std::move(link)};
}
RichText::Style bold() { return styled(true, false); }
RichText::Style italic() { return styled(false, true); }
RichText::Style underlined() { return styled(false, false, true); }
RichText::Style linked(const QString& target) { return styled(false, false, false, false, target); }

QString plain(const QByteArray& rtf)
{
    const auto read = RtfReader::read(rtf);
    return read ? read->plainText() : QStringLiteral("<refused>");
}

} // namespace

TEST(RtfReader, ReadsATextEditorsDocument)
{
    const auto document = RtfReader::read(qbtest::readFile(QB_TEST_DATA "/notes.rtf"));
    ASSERT_TRUE(document);
    const std::vector<RichText::Paragraph> expected{
        {{{"Plain ", {}}, {"bold", bold()}, {" and ", {}}, {"italic", italic()}, {" and ", {}},
          {"under", underlined()}, {".", {}}}},
        {{{QString::fromUtf8("Café costs €3, see "), {}},
          {"the site", linked("https://example.com/a?b=1&c=2")},
          {".", {}}}},
        // The picture and the attachment with its placeholder leave no text behind.
        {{{"End\nnext", {}}}},
    };
    EXPECT_EQ(document->paragraphs, expected);
}

TEST(RtfReader, RefusesWhatIsNoRtf)
{
    for (const char* bytes : {"", "plain text", "{\\rt", "rtf1 {\\b x}", "\xff\xfe{\\rtf1 x}"})
        EXPECT_FALSE(RtfReader::read(bytes)) << bytes;
    EXPECT_EQ(plain("  \r\n{\\rtf1}"), QString());
}

TEST(RtfReader, DecodesEscapes)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {R"({\rtf1 \u8364?})", "€"},
        {R"({\rtf1 \uc2\u8364??x})", "€x"},
        {R"({\rtf1 {\uc2 \u8364\'80\'80}\u8364?y})", "€€y"},
        {R"({\rtf1 \u-10179?\u-8704?})", "😀"},
        {R"({\rtf1 \u128512?})", "😀"},
        {R"({\rtf1 \u99999999999?x})", "\xEF\xBF\xBDx"},
        {R"({\rtf1 \u55357 x})", "\xEF\xBF\xBD"},
        {R"({\rtf1 caf\'e9 \'93q\'94})", "café “q”"},
        {R"({\rtf1\ansi\ansicpg1251 \'c0\'e1})", "Аб"},
        {R"({\rtf1\mac \'8e})", "é"},
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset128 Gothic;}}\f1 \'82\'a0\f0 \'e9})", "あé"},
        {R"({\rtf1\ansi\deff1{\fonttbl{\f0 Arial;}{\f1\fcharset204 Cyrillic;}}\'c0{\f0 \'c0}})", "АÀ"},
        // A font of the ANSI character set is Western even in a Cyrillic document; one that says
        // nothing takes the document's code page.
        {R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fcharset0 Times;}{\f1 Arial;}}\'e9{\f1 \'e9}})", "éй"},
        {R"({\rtf1 a\~b\emdash c\tab d\line e\_f})", "a\xC2\xA0" "b—c\td\ne‑f"},
        {R"({\rtf1 \{braces\} and \\})", "{braces} and \\"},
        {R"({\rtf1 one\par two\
three})", "one\ntwo\nthree"},
        {R"({\rtf1 {\*\unknown hidden}{\stylesheet{\s0 Normal;}}{\info{\title T}}shown})", "shown"},
        {"{\\rtf1 {\\pict\\wmetafile8\\bin4 }}{{ }after}", "after"},
        // A cut or broken escape stands for nothing, its hex digit included; what follows it is text.
        {R"({\rtf1 tail \'e})", "tail "},
        {R"({\rtf1 bad \'zz})", "bad zz"},
        {R"({\rtf1 cut \'4)", "cut "},
        // Of the two halves of \upr the Unicode one is read.
        {R"({\rtf1 {\upr{\f1 ANSI \'3f}{\*\ud{\f1 Unicode \u26085?}}} after})", "Unicode 日 after"},
        {R"({\rtf1 {\upr{ansi}{\*\ud{{\b deep}}}}})", "deep"},
        // The Symbol font has characters of its own, as bytes or as private code points.
        {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}{\f1\fcharset2 Symbol;}}{\f1 \'b7}\tab one\par {\f1 \u61623 ?}\tab two})",
         "\u2022\tone\n\u2022\ttwo"},
        {R"({\rtf1{\fonttbl{\f2\fnil\fcharset2 Symbol;}}{\f2 a\'b3p \u-3867 ?}\'b7})", "\u03B1\u2265\u03C0 \u2211\u00B7"},
        // Other symbol fonts are not the Symbol font.
        {R"({\rtf1{\fonttbl{\f3\fcharset2 Wingdings;}}{\f3 \u61623 ?}})", "\uF0B7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plain(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfReader, FollowsCharacterFormattingAndFields)
{
    const auto document = RtfReader::read(
        R"({\rtf1 {\b\i both}\plain  {\ul0 no}{\uldb yes}{\strike gone}{\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}{\field{\*\fldinst PAGE}{\fldrslt 7}}})");
    ASSERT_TRUE(document);
    const std::vector<RichText::Run> expected{
        {"both", styled(true, true)}, {" no", {}}, {"yes", underlined()},
        {"gone", styled(false, false, false, true)}, {"up", linked("#top")}, {"7", {}},
    };
    EXPECT_EQ(document->paragraphs.at(0).runs, expected);
}

TEST(RtfReader, FieldInstructionsDropTheirEscapes)
{
    // In the file each backslash of the path is written twice, once for the field and once for RTF.
    const auto document = RtfReader::read(
        R"({\rtf1 {\field{\*\fldinst HYPERLINK "C:\\\\dir\\\\notes.txt"}{\fldrslt notes}}})");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->paragraphs.at(0).runs.size(), 1u);
    EXPECT_EQ(document->paragraphs.at(0).runs[0].style.link, QStringLiteral("C:\\dir\\notes.txt"));
}

TEST(RtfReader, SurvivesHostileInput)
{
    const QByteArray deepOpen = QByteArray(100000, '{');
    const QByteArray deepClose = QByteArray(100000, '}');
    QByteArray junk = "{\\rtf1 ";
    QRandomGenerator random(7);
    for (int i = 0; i < 65536; ++i)
        junk.append(char(random.bounded(256)));

    const struct {
        QByteArray rtf;
        std::optional<QString> text; // checked when given
    } cases[] = {
        {"{\\rtf1 a}}}}}b", "a"},
        {"{\\rtf1 {{{{a", "a"},
        {"{\\rtf1 " + deepOpen + "deep" + deepClose + " after}", "deep after"},
        {"{\\rtf1 " + deepOpen + "\\b deep", "deep"},
        {"{\\rtf1 " + deepOpen + "{\\*\\fldinst x}" + deepClose, std::nullopt},
        {"{\\rtf1 a\\", "a"},
        {"{\\rtf1 \\u", ""},
        {"{\\rtf1 \\u-", "-"},
        {"{\\rtf1 \\'", ""},
        {"{\\rtf1 \\'4", ""},
        {"{\\rtf1 \\bin999999999 x", ""},
        {"{\\rtf1 \\bin-5 x}", "x"},
        {"{\\rtf1 \\u2147483648?\\u-99999999999?}", "\uFFFD\uFFFD"},
        {"{\\rtf1 \\uc999999999999\\u65 abc}", "A"},
        {"{\\rtf1 \\" + QByteArray(100000, 'a') + "9999999999999999999 x}", "x"},
        {"{\\rtf1 " + QByteArray(100000, '\\') + "}", std::nullopt},
        {"{\\rtf1 {\\field{\\fldrslt " + deepOpen, ""},
        {QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {junk, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto document = RtfReader::read(c.rtf);
        ASSERT_TRUE(document) << c.rtf.left(40).constData();
        if (c.text) {
            EXPECT_EQ(document->plainText(), *c.text) << c.rtf.left(40).constData();
        }
        // Whatever came in, the text is well-formed UTF-16.
        EXPECT_TRUE(document->plainText().isValidUtf16());
    }
}

TEST(RtfWriter, RoundTripsThroughTheReader)
{
    RichText document;
    document.append("Plain {braces} \\ and tab\there", {});
    document.append(QString::fromUtf8("bold café"), bold());
    document.breakParagraph();
    document.append(QString::fromUtf8("€ 😀 日本\nsecond line"), styled(false, true, true, true));
    document.append("link", linked("https://example.com/?q=\"x\"&y={1}"));
    document.append(" bold link", styled(true, false, false, false, "https://example.com/?q=\"x\"&y={1}"));
    document.append(" file", linked("file:///C:\\dir\\f.txt"));
    document.append(" share", linked("\\\\server\\share\\"));
    document.breakParagraph();
    document.breakParagraph();
    document.append("after an empty paragraph", {});

    const QByteArray rtf = RtfWriter::write(document);
    for (const char c : rtf)
        ASSERT_LT((unsigned char)c, 0x80) << "the writer keeps to ASCII";
    const auto read = RtfReader::read(rtf);
    ASSERT_TRUE(read);
    RichText expected = document;
    // A quotation mark cannot stand in a field argument; the URL form of it can.
    for (auto& run : expected.paragraphs[1].runs)
        run.style.link.replace("\"", "%22");
    EXPECT_EQ(*read, expected);
}
