/*
 * Checks how rich text is turned into HTML and how a script's output is read. shapes::htmlOf takes
 * stored formatting and gives back HTML alone or nothing, while shapes::read takes raw bytes with
 * the kind of output and gives text with optional formatting. Small helpers build RTF and RTFD
 * bytes in memory, and the readers turn results back into plain text for comparison. The last test
 * makes the same calls from several threads.
 */
#include "clipboard/content/RichTextShapes.h"

#include "clipboard/content/HtmlReader.h"
#include "clipboard/content/RtfReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qb;

namespace {

const QByteArray smallRtf = R"({\rtf1\ansi {\b Bold} words})";

// The text goes in unescaped, so braces and backslashes in it act as RTF. The space after \ansi
// ends that control word and is not part of the text.
QByteArray rtfOf(const QByteArray& text)
{
    return "{\\rtf1\\ansi " + text + "}";
}

// A flattened bundle: a header, the RTF text entry, then an attachment's bytes.
QByteArray rtfdOf(const QByteArray& rtf)
{
    // The lengths 12 and 8 are given because the header contains zero bytes: built from the bare
    // literal, the array would end after "rtfd".
    return QByteArray("rtfd\0\0\0\0\3\0\0\0", 12) + "TXT.rtf" + rtf + QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// A missing HTML shape throws at at(), so it cannot pass for empty text.
QString htmlText(const Formatting& formatting)
{
    return HtmlReader::read(formatting.shapes.at(shapes::html)).plainText();
}

} // namespace

TEST(RichTextShapes, OwnHtmlIsTakenByteForByte)
{
    const QByteArray html = "<p>mine</p>";
    const auto answer = shapes::htmlOf({{{shapes::html, html}, {shapes::rtf, smallRtf}}});
    ASSERT_TRUE(answer);
    // The answer holds HTML only; the RTF beside it is dropped.
    EXPECT_EQ(answer->shapes, (std::map<QString, QByteArray>{{shapes::html, html}}));
}

TEST(RichTextShapes, ConvertsTheRichestShapeThatReads)
{
    // RTFD that does not read falls through to the RTF.
    auto answer = shapes::htmlOf({{{shapes::rtfd, "not a bundle"}, {shapes::rtf, smallRtf}}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->shapes.size(), 1u);
    EXPECT_EQ(htmlText(*answer), "Bold words");
    EXPECT_TRUE(answer->shapes.at(shapes::html).contains("<b>Bold</b>"));

    // RTFD that reads wins over the RTF.
    answer = shapes::htmlOf({{{shapes::rtfd, rtfdOf(rtfOf("from the bundle"))}, {shapes::rtf, smallRtf}}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(htmlText(*answer), "from the bundle");
}

TEST(RichTextShapes, HtmlTooLargeToKeepGivesNothing)
{
    // Each "<" grows to "&lt;": 100,000 bytes of RTF become over 262,144 bytes of HTML.
    const QByteArray large = rtfOf(QByteArray(100000, '<'));
    // The RTF has to be within the limit itself, so that the refusal below can only come from the
    // size of the HTML.
    ASSERT_LE(large.size(), Formatting::maxShapeBytes);
    EXPECT_FALSE(shapes::htmlOf({{{shapes::rtf, large}}}));
    // Once the RTFD has converted, the smaller RTF is not tried.
    EXPECT_FALSE(shapes::htmlOf({{{shapes::rtfd, rtfdOf(large)}, {shapes::rtf, smallRtf}}}));
}

TEST(RichTextShapes, NothingToConvertGivesNothing)
{
    EXPECT_FALSE(shapes::htmlOf(Formatting{}));
    EXPECT_FALSE(shapes::htmlOf({{{shapes::rtfd, "junk"}, {shapes::rtf, "more junk"}}}));
    EXPECT_FALSE(shapes::convertToHtml("plain words", shapes::rtf));
    // RTF under an unknown type name still converts, so callers cannot count on the type to refuse
    // it.
    EXPECT_TRUE(shapes::convertToHtml(smallRtf, QStringLiteral("any other type")));
}

TEST(RichTextShapes, ScriptTextIsNeverRefused)
{
    // The byte FF cannot occur in UTF-8; it becomes U+FFFD, and the text around it survives.
    const auto produced = shapes::read("ok \xFF end", ScriptOutput::text);
    ASSERT_TRUE(produced);
    EXPECT_EQ(produced->text, QString::fromUtf8("ok \xEF\xBF\xBD end"));
    EXPECT_FALSE(produced->formatting);
}

TEST(RichTextShapes, ScriptHtmlKeepsTheScriptsBytes)
{
    const QByteArray html = "<meta charset=\"utf-8\"><h1>Caf\xC3\xA9</h1><p><b>x</b>  y</p>";
    const auto produced = shapes::read(html, ScriptOutput::html);
    ASSERT_TRUE(produced);
    // The heading and the paragraph become two lines, and the two spaces shrink to one. The stored
    // bytes below keep both spaces and the meta tag.
    EXPECT_EQ(produced->text, QString::fromUtf8("Café\nx y"));
    ASSERT_TRUE(produced->formatting);
    EXPECT_EQ(produced->formatting->shapes, (std::map<QString, QByteArray>{{shapes::html, html}}));

    // Empty output is a valid result with empty text, not a failure, but there is no formatting to
    // keep.
    const auto empty = shapes::read("", ScriptOutput::html);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, QString());
    EXPECT_FALSE(empty->formatting);
}

TEST(RichTextShapes, ScriptHtmlTooLargeToKeepGivesItsTextAlone)
{
    // The 7 is the length of "<p>" and "</p>" together, which makes 300,000 bytes in all, over the
    // limit of 262,144.
    const QByteArray html = "<p>" + QByteArray(300000 - 7, 'a') + "</p>";
    ASSERT_EQ(html.size(), 300000);
    const auto produced = shapes::read(html, ScriptOutput::html);
    ASSERT_TRUE(produced);
    EXPECT_EQ(produced->text, QString(300000 - 7, u'a'));
    EXPECT_FALSE(produced->formatting);
}

TEST(RichTextShapes, ScriptRtfThatDoesNotReadGivesNothing)
{
    // The input has a brace and a control word but no \rtf header, so it is refused rather than
    // taken as plain text.
    EXPECT_FALSE(shapes::read("{\\b not rtf}", ScriptOutput::rtf));
    const auto produced = shapes::read(smallRtf, ScriptOutput::rtf);
    ASSERT_TRUE(produced);
    EXPECT_EQ(produced->text, "Bold words");
    EXPECT_EQ(produced->formatting->shapes, (std::map<QString, QByteArray>{{shapes::rtf, smallRtf}}));
}

TEST(RichTextShapes, ScriptRtfReadsItsUnescapedBytesAsUtf8)
{
    // A script's own words come in UTF-8; escapes keep the document's code page.
    const auto produced = shapes::read("{\\rtf1\\ansi caf\xC3\xA9 \\'e9 \xFF}", ScriptOutput::rtf);
    ASSERT_TRUE(produced);
    EXPECT_EQ(produced->text, QString::fromUtf8("café é \xEF\xBF\xBD"));
    // The same bytes copied from a document are read by its code page.
    EXPECT_EQ(RtfReader::read("{\\rtf1\\ansi caf\xC3\xA9}")->plainText(), QString::fromUtf8("cafÃ©"));
}

TEST(RichTextShapes, ReadsOnSeveralThreadsAtOnce)
{
    // The rules queue and the overlay's queue read script output while the main thread converts.
    const QByteArray html = "<p><b>bold</b> and <a href=\"u\">link</a></p><ul><li>x</li></ul>";
    // The threads only count matches and leave the check to the main thread. Four threads with 50
    // rounds each make 200, so a single wrong reading shows as a lower total.
    std::atomic<int> good = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const auto fromHtml = shapes::read(html, ScriptOutput::html);
                const auto fromRtf = shapes::read(smallRtf, ScriptOutput::rtf);
                if (fromHtml && fromHtml->text == "bold and link\nx" && fromRtf && fromRtf->text == "Bold words")
                    ++good;
            }
        });
    // The threads use locals of this test by reference, so they must all end before the total is
    // read and the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, 200);
}
