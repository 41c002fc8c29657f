/*
 * Holds the Markdown reader to short texts at two levels: the blocks a text splits into, and the
 * HTML written from them. The block tests pass their text through read() and compare whole
 * vectors, so an extra or missing block fails just as wrong text does. Inline markup is mostly
 * checked from end to end through html(), with the source and the expected HTML side by side. The
 * last test calls inlineRuns() directly and counts the characters that come out of very long
 * inputs. The tests share no state.
 */
#include "util/Markdown.h"
#include "util/MarkdownInline.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qb;
using namespace qb::markdown;

namespace {

// Decodes the literal as UTF-8, which the cases with a no-break space, a line separator or an
// Arabic digit depend on.
std::vector<Block> read(const char* text)
{
    return blocks(QString::fromUtf8(text));
}

} // namespace

TEST(MarkdownBlocks, BlankTextsGiveNothing)
{
    // A no-break space counts as blank just as a tab does. QString() compares equal to an empty
    // string, so the HTML check does not care whether the result is null or merely empty.
    for (const char* text : {"", "\n\n", "  \t\n \u00A0\n"}) {
        EXPECT_TRUE(read(text).empty()) << text;
        EXPECT_EQ(html(QString::fromUtf8(text)), QString()) << text;
    }
}

TEST(MarkdownBlocks, Headings)
{
    EXPECT_EQ(read("# Title"), (std::vector<Block>{Heading{1, "Title"}}));
    EXPECT_EQ(html("# Title"), "<h1>Title</h1>");
    // Only the opening marks are markup. The run of spaces after them is dropped, while closing
    // marks stay in the title.
    EXPECT_EQ(read("###   Spaced ###"), (std::vector<Block>{Heading{3, "Spaced ###"}}));
    EXPECT_EQ(read("######\tSix"), (std::vector<Block>{Heading{6, "Six"}}));
    // A heading takes one to six marks, then a blank, then some text. Without the blank, without
    // the text or with a seventh mark the line is a paragraph that keeps its marks.
    for (const char* text : {"#Title", "#", "####### Seven"})
        EXPECT_EQ(read(text), (std::vector<Block>{Paragraph{text}})) << text;
}

TEST(MarkdownBlocks, RulesEndParagraphs)
{
    for (const char* rule : {"---", "***", "_____"})
        EXPECT_EQ(read(rule), (std::vector<Block>{Rule{}})) << rule;
    // Dashes under a text line end the paragraph and stand as a rule; they do not turn the text
    // above into a heading.
    EXPECT_EQ(read("text\n---"), (std::vector<Block>{Paragraph{"text"}, Rule{}}));
    // With a space after it, the first dash is a list marker, and this wins over reading the line
    // as a rule. The rest, "- -", is plain item text and not a nested list.
    EXPECT_EQ(read("- - -"), (std::vector<Block>{List{{"- -"}, std::nullopt}}));
    EXPECT_EQ(read("--"), (std::vector<Block>{Paragraph{"--"}}));
    EXPECT_EQ(html("---"), "<hr>");
}

TEST(MarkdownBlocks, ParagraphLinesJoin)
{
    // Lines are trimmed at both ends and joined by one space, so the indent of three and the two
    // trailing spaces vanish.
    EXPECT_EQ(read("line one\n   line two  "), (std::vector<Block>{Paragraph{"line one line two"}}));
    // Every line break counts on its own, so CR LF leaves a blank line between.
    EXPECT_EQ(read("a\r\nb"), (std::vector<Block>{Paragraph{"a"}, Paragraph{"b"}}));
    // U+2028 ends a line too, and like a single newline it becomes a space within the paragraph.
    EXPECT_EQ(read("a\u2028b"), (std::vector<Block>{Paragraph{"a b"}}));
    // Four spaces of indent do not make a code block; only fences do.
    EXPECT_EQ(read("    indented"), (std::vector<Block>{Paragraph{"indented"}}));
}

TEST(MarkdownBlocks, Lists)
{
    EXPECT_EQ(html("1. a\n2. b"), "<ol>\n<li>a</li>\n<li>b</li>\n</ol>");
    // The first number becomes the start attribute unless it is 1, which HTML assumes anyway. Zero
    // is written out.
    EXPECT_EQ(html("3. a"), "<ol start=\"3\">\n<li>a</li>\n</ol>");
    // Numbers after the first are ignored: 7 after 1 still shows as the second item.
    EXPECT_EQ(html("1. a\n7. b"), "<ol>\n<li>a</li>\n<li>b</li>\n</ol>");
    EXPECT_EQ(html("0. a"), "<ol start=\"0\">\n<li>a</li>\n</ol>");
    // The first item decides the kind of the list. A numbered item after a bullet joins the bullet
    // list and loses its number.
    EXPECT_EQ(read("- a\n1. b"), (std::vector<Block>{List{{"a", "b"}, std::nullopt}}));
    EXPECT_EQ(html("* a\n+ b"), "<ul>\n<li>a</li>\n<li>b</li>\n</ul>");
    // A blank line ends the list even when another item follows, which gives two lists of one
    // item.
    EXPECT_EQ(read("- a\n\n- b"), (std::vector<Block>{List{{"a"}, std::nullopt}, List{{"b"}, std::nullopt}}));
    EXPECT_EQ(read("- a\n  more"), (std::vector<Block>{List{{"a more"}, std::nullopt}}));
    // Without a blank line between, the next line goes on with the item whether or not it is
    // indented.
    EXPECT_EQ(read("- a\nmore"), (std::vector<Block>{List{{"a more"}, std::nullopt}}));
    // After a blank line the indent decides. An indented line becomes a second paragraph of the
    // item, set off by an empty line in its text; an unindented one leaves the list.
    EXPECT_EQ(read("- a\n\n  more"), (std::vector<Block>{List{{"a\n\nmore"}, std::nullopt}}));
    // An item with an empty line in its text wraps each part in a paragraph tag, while a simple
    // item is written bare.
    EXPECT_EQ(html("- a\n\n  more"), "<ul>\n<li><p>a</p><p>more</p></li>\n</ul>");
    EXPECT_EQ(read("- a\n\nmore"), (std::vector<Block>{List{{"a"}, std::nullopt}, Paragraph{"more"}}));
    EXPECT_EQ(read("    - x"), (std::vector<Block>{List{{"x"}, std::nullopt}}));
    EXPECT_EQ(read("12) x"), (std::vector<Block>{List{{"x"}, 12}}));
    // Numbers in other scripts make an item, but no number: the list is a bullet list.
    EXPECT_EQ(read("١. x"), (std::vector<Block>{List{{"x"}, std::nullopt}}));
    // Each text misses one condition for a numbered item: few enough digits, a blank after the
    // mark, some text, or a dot or bracket as the mark. The bare dash likewise lacks its blank.
    for (const char* text : {"1234567890. ten digits", "1.x", "1.", "-x", "1: x"})
        EXPECT_EQ(read(text), (std::vector<Block>{Paragraph{text}})) << text;
    // A paragraph or quote before an item ends; a list before a paragraph line takes it in.
    EXPECT_EQ(read("p\n- a"), (std::vector<Block>{Paragraph{"p"}, List{{"a"}, std::nullopt}}));
    EXPECT_EQ(read("> q\n- a"), (std::vector<Block>{Quote{"q"}, List{{"a"}, std::nullopt}}));
}

TEST(MarkdownBlocks, Quotes)
{
    EXPECT_EQ(read("> a\n> b"), (std::vector<Block>{Quote{"a b"}}));
    EXPECT_EQ(read("> a\nb"), (std::vector<Block>{Quote{"a b"}}));
    // An empty quote line does not split the quote. It joins as an empty string with a space on
    // either side, hence the two spaces between a and b.
    EXPECT_EQ(read("> a\n>\n> b"), (std::vector<Block>{Quote{"a  b"}}));
    // One mark is taken off per line, and the second stays as text, so quotes do not nest.
    EXPECT_EQ(read(">> nested"), (std::vector<Block>{Quote{"> nested"}}));
    EXPECT_EQ(read("p\n> q"), (std::vector<Block>{Paragraph{"p"}, Quote{"q"}}));
    EXPECT_EQ(html("> a"), "<blockquote><p>a</p></blockquote>");
}

TEST(MarkdownBlocks, FencedCode)
{
    const char* fenced = "```json\n  let a = 1\n    b\n```";
    // The indent that the lines have in common is removed: with two and four spaces, two go,
    // leaving none and two.
    EXPECT_EQ(read(fenced), (std::vector<Block>{Code{"let a = 1\n  b", "json"}}));
    EXPECT_EQ(html(fenced), "<pre><code class=\"language-json\">let a = 1\n  b</code></pre>");
    // The closing fence may be longer than the opening one and may carry text, which is dropped.
    EXPECT_EQ(read("```\nx\n```` extra\nafter"), (std::vector<Block>{Code{"x", ""}, Paragraph{"after"}}));
    // Backticks do not close a block opened with tildes. A block that is never closed runs to the
    // end of the text.
    EXPECT_EQ(read("~~~\nx\n```\ny"), (std::vector<Block>{Code{"x\n```\ny", ""}}));
    // The empty line does not count towards the common indent, or it would bring it down to zero;
    // one space is removed from the other two lines.
    EXPECT_EQ(read("````  py \n a\n\n  b"), (std::vector<Block>{Code{"a\n\n b", "py"}}));
    EXPECT_EQ(read("- item\n```\ncode\n```"), (std::vector<Block>{List{{"item"}, std::nullopt}, Code{"code", ""}}));
    // A tab and a space are not the same indent, so these lines have nothing in common to remove.
    EXPECT_EQ(read("```\n\tx\n  y\n```"), (std::vector<Block>{Code{"\tx\n  y", ""}}));
    EXPECT_EQ(html("```\n<a & \"b\" 'c'>\n```"), "<pre><code>&lt;a &amp; &quot;b&quot; 'c'&gt;</code></pre>");
    // The language name lands inside an attribute, where a bare quote mark would end the value
    // early.
    EXPECT_EQ(html("```a\"b\n```"), "<pre><code class=\"language-a&quot;b\"></code></pre>");
}

TEST(MarkdownInline, WritesMarkupAsTheExamplesShow)
{
    // The expected HTML is flat where styles overlap: a link around bold and plain words becomes
    // two anchors with the same address, and emphasis around a strong word is written in three
    // pieces. Underscores inside a word open nothing, while asterisks do. Markers that find no
    // partner stay as text, as do unknown entities and raw tags, escaped. An image leaves only its
    // alt text, and a link inside brackets turns the outer brackets into plain text.
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"**Bold** and *it*", "<p><strong>Bold</strong> and <em>it</em></p>"},
        {"`a < b`", "<p><code>a &lt; b</code></p>"},
        {"[**bold** link](https://example.com/?a=1&b=2)",
         "<p><a href=\"https://example.com/?a=1&amp;b=2\"><strong>bold</strong></a>"
         "<a href=\"https://example.com/?a=1&amp;b=2\"> link</a></p>"},
        {"***both***", "<p><em><strong>both</strong></em></p>"},
        {"__strong__ _em_ ~~gone~~ ~one~", "<p><strong>strong</strong> <em>em</em> <s>gone</s> <s>one</s></p>"},
        {"snake_case_word and 2*3*4", "<p>snake_case_word and 2<em>3</em>4</p>"},
        {"\\*not em\\* and \\\\", "<p>*not em* and \\</p>"},
        {"&amp; &copy; &#65; &#x42; &bogus; &#0;", "<p>&amp; © A B &amp;bogus; \uFFFD</p>"},
        {"<b>raw</b> <https://x.org/a?b> <me@example.com>",
         "<p>&lt;b&gt;raw&lt;/b&gt; <a href=\"https://x.org/a?b\">https://x.org/a?b</a> "
         "<a href=\"mailto:me@example.com\">me@example.com</a></p>"},
        {"![alt text](pic.png) [a](<b c> \"title\")", "<p>alt text <a href=\"b%20c\">a</a></p>"},
        {"[outer [inner](u1)](u2)", "<p>[outer <a href=\"u1\">inner</a>](u2)</p>"},
        {"``code with ` inside`` and `unclosed", "<p><code>code with ` inside</code> and `unclosed</p>"},
        {"**unclosed *mixed", "<p>**unclosed *mixed</p>"},
        {"**foo*", "<p>*<em>foo</em></p>"},
        {"*foo**", "<p><em>foo</em>*</p>"},
        {"*foo**bar*", "<p><em>foo**bar</em></p>"},
        {"_foo_bar", "<p>_foo_bar</p>"},
        {"*a **b** c*", "<p><em>a </em><em><strong>b</strong></em><em> c</em></p>"},
        {"[no link] (x) ]stray[", "<p>[no link] (x) ]stray[</p>"},
        {"[a](u (t)) [b](v (t(u)))", "<p><a href=\"u\">a</a> [b](v (t(u)))</p>"},
        {"it's \"quoted\"", "<p>it's &quot;quoted&quot;</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html)) << c.markdown;
}

TEST(MarkdownInline, ItemsAndHeadingsCarryInlineMarkup)
{
    EXPECT_EQ(html("## A *b*\n- `c`\n\n  **d**"),
              "<h2>A <em>b</em></h2>\n<ul>\n<li><p><code>c</code></p><p><strong>d</strong></p></li>\n</ul>");
}

TEST(MarkdownInline, PathologicalInputStaysLinear)
{
    // Thousands of openers with no closers, and deep nesting: each must finish (no quadratic walk,
    // no recursion) and keep every character.
    const int n = 50000;
    // The length is the number of characters expected over all runs, or -1 where only the presence
    // of runs is checked. For "*a " no star finds a closer, so all 3 × 50,000 characters remain;
    // where the stars on both sides of the x pair up, 1 remains.
    const struct {
        QString markdown;
        qsizetype length;
    } cases[] = {
        {QString("*a ").repeated(n), 3 * n},
        {QString("`").repeated(n) + " x", n + 2},
        {QString("[").repeated(n) + "x" + QString("](u)").repeated(n), -1},
        {QString("*").repeated(n) + "x" + QString("*").repeated(n), 1},
        {QString("*a ").repeated(n) + QString(" a*").repeated(n), -1},
        {QString("_").repeated(n) + "~~" + QString("a_").repeated(n), -1},
        {QString("[a](b (x").repeated(n), -1},
        {QString("[a](x").repeated(n), -1},
        {QString("[a](<x").repeated(n), -1},
        {QString("<http:x").repeated(n), 7 * n},
        {QString("&x").repeated(n), 2 * n},
        {QString("![[]()").repeated(n), -1},
        {QString("[").repeated(n) + QString("[a](b)").repeated(n), -1},
        {QString("<!--").repeated(n), 4 * n},
        {QString("<?").repeated(n), 2 * n},
        {QString("<!X").repeated(n), 3 * n},
        {QString("<![CDATA[").repeated(n), 9 * n},
        {QString("<a b='").repeated(n), 6 * n},
    };
    // No clock is read here. A quadratic walk shows as a test that drags on, since 50,000 squared
    // is 2.5 billion steps.
    for (const auto& c : cases) {
        const auto runs = inlineRuns(c.markdown);
        qsizetype length = 0;
        for (const auto& run : runs)
            length += run.text.size();
        if (c.length >= 0) {
            // The message quotes just the first twelve characters, as the inputs run to hundreds
            // of thousands.
            EXPECT_EQ(length, c.length) << c.markdown.left(12).toStdString();
        }
        EXPECT_FALSE(runs.empty());
    }
}
