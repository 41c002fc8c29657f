/*
 * Exercises small value types on their own: factories that return nothing when the input holds
 * nothing usable, and labels, splits and positions worked out from plain fields. Most tests keep a
 * local table of cases and loop over it with EXPECT, so one failing row does not hide the rest.
 * Text expectations are exact, including separators and plural forms. The check for existing files
 * works in a temporary directory.
 */
#include "models/Entry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace qb;

TEST(ValueRecords, FormattingKeepsOnlyKnownNonEmptyShapesUpTo256KiB)
{
    // The limit is inclusive: 262144 bytes (256 * 1024) stay and 262145 are dropped. The empty
    // shape and the plain text type go too, leaving one of four.
    auto kept = Formatting::make({{"public.html", QByteArray(262144, 'x')}, {"public.rtf", QByteArray(262145, 'x')},
                                  {"public.rtfd", QByteArray()}, {"public.utf8-plain-text", "t"}});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->shapes.size(), 1u);
    EXPECT_TRUE(kept->shapes.contains("public.html"));
    // When no shape survives, the result is no Formatting at all rather than one with an empty
    // map.
    EXPECT_FALSE(Formatting::make({{"public.utf8-plain-text", "t"}}));
    EXPECT_FALSE(Formatting::make({{"public.html", QByteArray()}}));
    EXPECT_FALSE(Formatting::make({}));
}

TEST(ValueRecords, SourceAppNeedsABundleIdentifier)
{
    EXPECT_EQ(SourceApp::make("org.x", "X"), (SourceApp{"org.x", "X"}));
    // A missing or empty name falls back to the identifier, so a SourceApp has something to show.
    EXPECT_EQ(SourceApp::make("org.x", ""), (SourceApp{"org.x", "org.x"}));
    EXPECT_EQ(SourceApp::make("org.x", std::nullopt), (SourceApp{"org.x", "org.x"}));
    EXPECT_FALSE(SourceApp::make("", "X"));
    EXPECT_FALSE(SourceApp::make(std::nullopt, "X"));
}

TEST(ValueRecords, FileListFromUrls)
{
    EXPECT_FALSE(FileList::make({}));
    const auto list = FileList::make({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/dir/")});
    ASSERT_TRUE(list);
    // The path keeps its trailing slash, but the name is taken without it, so "/tmp/dir/" still
    // gives "dir".
    EXPECT_EQ(list->paths, (QStringList{"/tmp/a b.txt", "/tmp/dir/"}));
    EXPECT_EQ(list->names(), (QStringList{"a b.txt", "dir"}));
}

TEST(ValueRecords, FileListLabel)
{
    struct Case { QStringList paths; QString label; };
    // Up to three names are written out. From four on, two are shown and the rest counted, so four
    // paths give "2 more". The root has no last part and shows its path.
    const Case cases[] = {
        {{}, "No files"},
        {{"/a/one"}, "one"},
        {{"/a/one", "/b/two", "/three"}, "one, two, three"},
        {{"/a/one", "/b/two", "/c", "/d"}, "one, two and 2 more"},
        {{"/"}, "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileList{c.paths}.label(), c.label);
}

TEST(ValueRecords, FileListExistingKeepsOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString folder = dir.filePath("folder");
    const QString missing = dir.filePath("missing");
    // Directories count as existing. The folder is listed ahead of its parent, which sorting would
    // reverse, so the result shows that the given order is kept.
    EXPECT_EQ((FileList{{missing, folder, dir.path()}}.existing()), (QStringList{folder, dir.path()}));
}

TEST(ValueRecords, ListValueLines)
{
    struct Case { QString text; QStringList elements; };
    // The text is cut at each "\n", so one line break gives two elements and a trailing one adds
    // an empty element. Empty text is the exception and gives none. A "\r" stays with its line.
    const Case cases[] = {
        {"", {}},
        {"\n", {"", ""}},
        {"a", {"a"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"a\r\nb", {"a\r", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListValue::lines(c.text).elements, c.elements) << c.text.toStdString();
}

TEST(ValueRecords, ListValueLabels)
{
    struct Case { QStringList elements; QString label; QString count; };
    // An empty element reads "(empty)" while all elements are listed, but stays blank in the
    // shortened form, hence the leading comma in the last row. There two of five are shown,
    // leaving "3 more".
    const Case cases[] = {
        {{}, "empty list", "0 items"},
        {{""}, "(empty)", "1 item"},
        {{"a", "", "c"}, "a, (empty), c", "3 items"},
        {{"", "b", "c", "d", "e"}, ", b and 3 more", "5 items"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListValue{c.elements}.label(), c.label);
        EXPECT_EQ(ListValue{c.elements}.countLabel(), c.count);
    }
}

TEST(ValueRecords, ListValueIndexing)
{
    const ListValue list{{"a", "b", "c"}};
    struct Case { qsizetype index; std::optional<QString> element; std::optional<QStringList> items; };
    // Negative indexes count from the end by adding the size: with three elements -1 is 2, -3 is
    // 0, and -4 falls outside just as 3 does.
    const Case cases[] = {
        {0, "a", QStringList{"a", "b", "c"}},
        {2, "c", QStringList{"c"}},
        {-1, "c", QStringList{"c"}},
        {-3, "a", QStringList{"a", "b", "c"}},
        {3, std::nullopt, std::nullopt},
        {-4, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.element(c.index), c.element) << c.index;
        const auto items = list.itemsFrom(c.index);
        EXPECT_EQ(items ? std::optional(items->elements) : std::nullopt, c.items) << c.index;
    }
    // An empty list has no valid position, so even index 0 gives nothing instead of an empty list.
    EXPECT_FALSE(ListValue{}.itemsFrom(0));
    EXPECT_FALSE(ListValue{}.element(-1));
}

TEST(ValueRecords, ListValueCarriesOnFromTheListBeingDealtOut)
{
    const ListValue list{{"a", "b", "c", "d"}};
    struct Case { std::optional<ListProgress> progress; qsizetype index; };
    // Progress counts when its elements are the tail of this list, and its number is a position
    // from 1 within that tail. With c and d at position 2 the index is 4 - 2 + 2 - 1 = 3. Anything
    // else starts over at 0: no progress, a middle piece, a longer list or a differing element.
    const Case cases[] = {
        {std::nullopt, 0},
        {ListProgress{{}, 1}, 0},
        {ListProgress{{"c", "d"}, 2}, 3},
        {ListProgress{{"c", "d"}, 1}, 2},
        {ListProgress{{"a", "b", "c", "d"}, 3}, 2},
        {ListProgress{{"b", "c"}, 2}, 0},
        {ListProgress{{"x", "a", "b", "c", "d"}, 1}, 0},
        {ListProgress{{"c", "d\u0301"}, 1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.indexCarryingOnFrom(c.progress), c.index);
    EXPECT_EQ((ListValue{{"e\u0301"}}.indexCarryingOnFrom(ListProgress{{"\u00E9"}, 1})), 0) << "canonically equal elements match";
}

TEST(ValueRecords, StoredImageLabels)
{
    struct Case { QString type; int width; int height; QString label; };
    // The size is added when both sides are positive, so 0 by 20 and 5 by -1 show the type alone.
    // A type without a name of its own is called "Image".
    const Case cases[] = {
        {"com.compuserve.gif", 0, 20, "GIF image"},
        {"public.png", 640, 480, "PNG image \u00B7 640\u00D7480"},
        {"public.jpeg", 1, 1, "JPEG image \u00B7 1\u00D71"},
        {"public.tiff", 5, -1, "TIFF image"},
        {"public.bmp", 2, 3, "Image image \u00B7 2\u00D73"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((StoredImage{c.type, "f", 1, c.width, c.height}.label()), c.label);
}

TEST(ValueRecords, StoredImageTextSnippet)
{
    StoredImage image{"public.png", "f", 1, 1, 1};
    EXPECT_FALSE(image.textSnippet());
    // Text made of nothing but white space counts as no text.
    image.text = "  \n\t \r\n ";
    EXPECT_FALSE(image.textSnippet());
    image.text = "  Hello\n\n  world\tagain ";
    EXPECT_EQ(image.textSnippet(), "Hello world again");
    // The 1500 characters shrink to 1499 once the trailing space goes, and the snippet is then
    // limited to 160.
    image.text = QString("word ").repeated(300);
    const QString snippet = *image.textSnippet();
    EXPECT_EQ(snippet.size(), 160);
    EXPECT_TRUE(snippet.startsWith("word word"));
}
