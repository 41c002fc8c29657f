/*
 * Tests what a row carries when it is dragged and what it shows when it is drawn. For a drag,
 * DragPayload::of turns a row into a payload and dragMimeData turns a payload into MIME formats,
 * while RowDragHandle decides from mouse events whether a gesture is a click or a drag. The other
 * tests cover the line layout of WrappingHStack, the map of display values from rowValues::of, and
 * the lookups AppIcons remembers. The handle's services and the default locale are shared by the
 * whole process, so whatever sets them here also puts them back.
 */
#include "clipboard/content/ImageStore.h"
#include "models/OverlayDrag.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "ui/overlay/DragMime.h"
#include "ui/overlay/RowDragHandle.h"
#include "ui/overlay/RowValues.h"
#include "ui/overlay/WrappingHStack.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

namespace {

Entry entry(const QString& value)
{
    Entry e;
    e.current().value = value;
    return e;
}

// Encodes a small image in memory, so a test can store the bytes and later compare them with the
// ones a drag offers.
QByteArray png()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives each test a temporary folder with an image store inside it. The folder is declared first
// because the store's path is built from it, and it is also removed last.
class RowDragTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ImageStore images{folder.filePath(QStringLiteral("images"))};

    QString file(const QString& name)
    {
        const QString path = folder.filePath(name);
        qbtest::writeFile(path, "x");
        return path;
    }
};

TEST_F(RowDragTest, WhatARowCarries)
{
    // Only this path exists on disk. The entry below lists it beside a missing one, which shows
    // that one remaining file is enough for a drag of files.
    const QString kept = file(QStringLiteral("kept.txt"));
    Entry files = entry("/gone.txt\n" + kept);
    files.current().files = FileList{{QStringLiteral("/gone.txt"), kept}};
    Entry goneFiles = entry("/gone.txt");
    goneFiles.current().files = FileList{{QStringLiteral("/gone.txt")}};
    Entry image;
    image.current().image = StoredImage{.type = QStringLiteral("public.png"), .file = QStringLiteral("a.png")};
    Entry secret = entry("");
    secret.name = QStringLiteral("!token");
    Action action;
    action.name = QStringLiteral("upper");

    EXPECT_EQ(DragPayload::of(OverlayRow::item(entry("hi"))), (DragPayload{DragPayload::Text{"hi", std::nullopt}}));
    // The payload keeps the whole list, the missing path included. Leaving out missing files is
    // the work of dragMimeData. With no file left at all, as in the next case, the row carries its
    // text instead.
    EXPECT_EQ(DragPayload::of(OverlayRow::item(files)), (DragPayload{DragPayload::Files{*files.current().files}}));
    EXPECT_EQ(DragPayload::of(OverlayRow::item(goneFiles)), (DragPayload{DragPayload::Text{"/gone.txt", std::nullopt}}));
    EXPECT_EQ(DragPayload::of(OverlayRow::item(image)), (DragPayload{DragPayload::Image{*image.current().image}}));
    // No payload at all is a valid answer, and the handle then has nothing to drag. It is what a
    // variable with this name and an empty value, an item with an empty text and an action give.
    EXPECT_FALSE(DragPayload::of(OverlayRow::variable(secret)));
    EXPECT_FALSE(DragPayload::of(OverlayRow::item(entry(""))));
    EXPECT_FALSE(DragPayload::of(OverlayRow::action(action)));
}

TEST_F(RowDragTest, TextGoesRichestFirstThenPlainThenItsLink)
{
    // HTML is listed before RTF on purpose: the formats below come out with RTF first, so their
    // order does not follow the order of the shapes. The order matters because a drop target may
    // take the first format it understands.
    const Formatting shapes{{{QStringLiteral("public.html"), "<b>x</b>"}, {QStringLiteral("public.rtf"), "{\\rtf1 x}"}}};
    const auto rich = dragMimeData(DragPayload{DragPayload::Text{"x", shapes}}, images);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->formats(),
              (QStringList{"text/rtf", "text/html", "text/plain;charset=utf-8", "text/plain"}));
    EXPECT_EQ(rich->data("text/html"), "<b>x</b>");
    EXPECT_EQ(rich->data("text/rtf"), "{\\rtf1 x}");

    const auto link = dragMimeData(DragPayload{DragPayload::Text{"https://example.com/a b?q=1\n", std::nullopt}}, images);
    EXPECT_FALSE(link->hasFormat("text/uri-list")); // white space inside: not one link
    // The line feed at the end does not stop the text from being a link. It stays in the plain
    // text but is left out of the link, whose line ends with CR LF as a URI list requires.
    const auto scheme = dragMimeData(DragPayload{DragPayload::Text{"https://example.com/x\n", std::nullopt}}, images);
    EXPECT_EQ(scheme->data("text/plain"), "https://example.com/x\n");
    EXPECT_EQ(scheme->data("text/uri-list"), "https://example.com/x\r\n");
    // Without a scheme the text is not offered as a link, only as plain text.
    const auto bare = dragMimeData(DragPayload{DragPayload::Text{"www.example.com", std::nullopt}}, images);
    EXPECT_EQ(bare->formats(), (QStringList{"text/plain;charset=utf-8", "text/plain"}));
}

TEST_F(RowDragTest, FilesGoAsTheirURIsWithTheirPathsAsText)
{
    const QString a = file(QStringLiteral("a b.txt"));
    const QString c = file(QStringLiteral("c.txt"));
    // The missing path stands between two that exist, so the test also shows that the others keep
    // their order when it is dropped.
    const auto mime =
        dragMimeData(DragPayload{DragPayload::Files{FileList{{a, folder.filePath(QStringLiteral("gone")), c}}}}, images);
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->formats().first(), "text/uri-list");
    EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(c)}));
    // The raw list has the space percent-encoded, while the plain text holds the path as it is on
    // disk.
    EXPECT_TRUE(mime->data("text/uri-list").contains("a%20b.txt"));
    EXPECT_EQ(mime->data("text/plain"), (a + "\n" + c).toUtf8());
    // With no file left there is nothing to offer, and the result is null rather than empty MIME
    // data. Callers have to check for it.
    EXPECT_FALSE(dragMimeData(DragPayload{DragPayload::Files{FileList{{QStringLiteral("/gone")}}}}, images));
}

TEST_F(RowDragTest, ImagesGoAsTheirBytesAPngBesideOtherKindsAndTheirFile)
{
    const QByteArray pngBytes = png();
    ASSERT_TRUE(qbtest::writeFile(images.directory() + "/a.png", pngBytes));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(images.directory() + "/b.jpg", "JPEG"));
    // The name and the declared type say JPEG but the content cannot be decoded, which separates
    // passing bytes on from converting them.
    ASSERT_TRUE(qbtest::writeFile(images.directory() + "/c.jpg", "not an image"));

    const auto asPng = dragMimeData(DragPayload{DragPayload::Image{{.type = "public.png", .file = "a.png"}}}, images);
    ASSERT_TRUE(asPng);
    EXPECT_EQ(asPng->formats(), (QStringList{"image/png", "text/uri-list"}));
    // A stored PNG is passed on byte for byte, not decoded and encoded again.
    EXPECT_EQ(asPng->data("image/png"), pngBytes);
    EXPECT_EQ(asPng->urls(), QList<QUrl>{QUrl::fromLocalFile(images.directory() + "/a.png")});

    const auto asJpeg = dragMimeData(DragPayload{DragPayload::Image{{.type = "public.jpeg", .file = "b.jpg"}}}, images);
    // The stored kind comes first, then a PNG made from it for targets that do not take JPEG, then
    // the file itself.
    EXPECT_EQ(asJpeg->formats(), (QStringList{"image/jpeg", "image/png", "text/uri-list"}));
    EXPECT_FALSE(QImage::fromData(asJpeg->data("image/png"), "PNG").isNull());

    const auto broken = dragMimeData(DragPayload{DragPayload::Image{{.type = "public.jpeg", .file = "c.jpg"}}}, images);
    // The bytes and the file are still offered when decoding fails; only the converted PNG is left
    // out.
    EXPECT_EQ(broken->formats(), (QStringList{"image/jpeg", "text/uri-list"}));

    EXPECT_FALSE(dragMimeData(DragPayload{DragPayload::Image{{.type = "public.png", .file = "gone.png"}}}, images));
}

// Puts a handle in a real window, so that mouse events reach it as they would in use, and replaces
// the start of the drag with a function that only records it. A real drag would run the platform's
// own loop and wait for a drop.
class RowDragHandleTest : public RowDragTest {
protected:
    RowDragHandleTest()
    {
        window.resize(300, 100);
        handle.setParentItem(window.contentItem());
        // The handle covers y from 0 up to 40 of a window 100 high, which leaves room below it for
        // a release outside the row.
        handle.setSize(QSizeF(300, 40));
        // The services are static and so serve every handle. The start function captures this
        // fixture, which is why the destructor clears them before the members go.
        RowDragHandle::setServices({.images = &images,
                                    .notices = notices,
                                    .startDrag =
                                        [this](RowDragHandle& source, std::unique_ptr<QMimeData> data, const QImage&) {
                                            // Read inside the call, since the handle counts as
                                            // dragging only while the drag runs.
                                            startedWhileDragging = source.isDragging();
                                            dragged.push_back(data->text());
                                            // The returned action stands for what the drop target
                                            // did. A test sets it before the gesture to choose
                                            // between a delivered and a refused drag.
                                            return delivers;
                                        },
                                    .picture = nullptr});
        QObject::connect(&handle, &RowDragHandle::clicked, [this] { ++clicks; });
        QObject::connect(&handle, &RowDragHandle::pressed, [this] { ++presses; });
        QObject::connect(&handle, &RowDragHandle::dragEnded, [this](bool delivered) { ended.push_back(delivered); });
        window.show();
    }
    ~RowDragHandleTest() override { RowDragHandle::setServices({}); }

    // Presses, moves once and releases at the end point. The move is needed because a drag begins
    // on a move, not on the release.
    void gesture(QPoint to, QPoint from = {20, 20})
    {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    }

    std::shared_ptr<qbtest::RecordingNotices> notices = std::make_shared<qbtest::RecordingNotices>();
    QQuickWindow window;
    RowDragHandle handle;
    int clicks = 0;
    int presses = 0;
    QStringList dragged;
    std::vector<bool> ended;
    Qt::DropAction delivers = Qt::CopyAction;
    bool startedWhileDragging = false;
};

TEST_F(RowDragHandleTest, MovesUpToFourPixelsClickBeyondThemDrag)
{
    handle.setPayload(QVariant::fromValue(DragPayload{DragPayload::Text{"hello", std::nullopt}}));
    // The distance is measured from the press at x = 20. Moves to 23 and 24 are 3 and 4 pixels and
    // still click; 25 is 5 pixels and drags.
    const struct {
        QPoint to;
        int clicks;
        int drags;
    } cases[] = {
        {{23, 20}, 1, 0},
        {{24, 20}, 1, 0},
        {{25, 20}, 0, 1},
        // Out of the row, less than four pixels away: no click.
        {{20, 42}, 0, 0},
    };
    for (const auto& c : cases) {
        clicks = 0;
        dragged.clear();
        // The last case starts at y = 39, just inside the row, and ends at 42, so it moves only 3
        // pixels yet leaves the row.
        const QPoint from = c.to.y() == 42 ? QPoint(20, 39) : QPoint(20, 20);
        gesture(c.to, from);
        EXPECT_EQ(clicks, c.clicks) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(dragged.size(), c.drags) << c.to.x();
    }
    // Presses are not reset in the loop, so they add up over the four gestures: a press is told
    // whatever the gesture becomes. Only the third case dragged, which gives the single entry in
    // ended.
    EXPECT_EQ(presses, 4);
    EXPECT_TRUE(startedWhileDragging);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(handle.isDragging());
}

TEST_F(RowDragHandleTest, DeliveredMeansAnyActionButIgnore)
{
    handle.setPayload(QVariant::fromValue(DragPayload{DragPayload::Text{"hello", std::nullopt}}));
    gesture({40, 20});
    // The same gesture again, now with a target that takes nothing. The end of the drag is still
    // told, with false.
    delivers = Qt::IgnoreAction;
    gesture({40, 20});
    EXPECT_EQ(ended, (std::vector<bool>{true, false}));
    // A drag that was refused does not turn into a click afterwards.
    EXPECT_EQ(clicks, 0);
}

TEST_F(RowDragHandleTest, NothingLeftToDragIsToldAndNeitherDragsNorClicks)
{
    handle.setPayload(QVariant::fromValue(DragPayload{DragPayload::Image{{.type = "public.png", .file = "gone.png"}}}));
    // The events are sent one by one because this gesture needs two moves. The first, of 10
    // pixels, goes past the limit and finds the image gone.
    QTest::mousePress(&window, Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(&window, {30, 20});
    // Back to 1 pixel from the press, where a release would normally click. The failed drag has
    // used up the gesture, so it must neither click nor try again.
    QTest::mouseMove(&window, {21, 20});
    QTest::mouseRelease(&window, Qt::LeftButton, {}, {21, 20});
    handle.setPayload(QVariant::fromValue(DragPayload{DragPayload::Files{FileList{{QStringLiteral("/gone")}}}}));
    gesture({40, 20});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dragged.isEmpty());
    // One notice for each gesture: the second move of the first gesture did not bring another.
    ASSERT_EQ(notices->shown.size(), 2u);
    EXPECT_EQ(notices->shown[0], (qbtest::RecordingNotices::Shown{"That image is no longer stored.",
                                                                   Notices::Tone::failure, 2.5}));
    EXPECT_EQ(notices->shown[1].text, "Those files are no longer there.");
}

TEST_F(RowDragHandleTest, ARowWithoutPayloadOnlyClicks)
{
    // 20 pixels is too far for a click even when there is nothing to drag. The next gesture moves
    // 1 pixel and is the one that counts.
    gesture({40, 20});
    gesture({21, 20});
    EXPECT_TRUE(dragged.isEmpty());
    EXPECT_EQ(clicks, 1);
}

TEST(WrappingHStack, Lines)
{
    using Line = WrappingHStack::Line;
    // On one line these take 40 + 10 + 30 + 10 + 50 = 140, and the line is as high as its highest
    // item, 20.
    const std::vector<QSizeF> three{{40, 10}, {30, 20}, {50, 10}};
    EXPECT_TRUE(WrappingHStack::lines({}, 100, 10).empty());
    EXPECT_EQ(WrappingHStack::sizeThatFits({}, 100, 10, 4), QSizeF(0, 0));
    EXPECT_EQ(WrappingHStack::lines(three, WrappingHStack::unbounded, 10),
              (std::vector<Line>{{{0, 1, 2}, 140, 20}}));
    // 40 + 10 + 30 is exactly 80: the second item stays on the first line.
    EXPECT_EQ(WrappingHStack::lines(three, 80, 10), (std::vector<Line>{{{0, 1}, 80, 20}, {{2}, 50, 10}}));
    // One less than the 80 that the first two need, so the second wraps. The third wraps too, as
    // 30 + 10 + 50 = 90.
    EXPECT_EQ(WrappingHStack::lines(three, 79, 10),
              (std::vector<Line>{{{0}, 40, 10}, {{1}, 30, 20}, {{2}, 50, 10}}));
    // Wider than the room: alone on its line, and the width reported stays within the proposal.
    EXPECT_EQ(WrappingHStack::lines({{120, 10}, {10, 10}}, 100, 10), (std::vector<Line>{{{0}, 120, 10}, {{1}, 10, 10}}));
    // The width is held to the proposed 100 though the first item is 120 wide. The height is 10 +
    // 4 + 10 = 24, with the 4 between lines only.
    EXPECT_EQ(WrappingHStack::sizeThatFits({{120, 10}, {10, 10}}, 100, 10, 4), QSizeF(100, 24));
    EXPECT_EQ(WrappingHStack::sizeThatFits(three, 80, 10, 4), QSizeF(80, 34));
    // Items of one line share its middle.
    const std::vector<QPointF> placed = WrappingHStack::placements(three, 80, 10, 4);
    // The first item is 10 high on a line of 20, so it sits at (20 - 10) / 2 = 5. The second
    // starts at 40 + 10 = 50, and the second line at 20 + 4 = 24.
    EXPECT_EQ(placed, (std::vector<QPointF>{{0, 5}, {50, 0}, {0, 24}}));
}

/// Sets the default locale for one test and puts the one before it back.
struct DefaultLocale {
    // The member before is initialized ahead of this body, so it has already taken the old default
    // when the new one is set.
    explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~DefaultLocale() { QLocale::setDefault(before); }
    // A copy would set the default back a second time, at a moment nobody expects.
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;
    // A default-constructed QLocale is the current default, which is how the earlier locale gets
    // here without being passed in.
    const QLocale before;
};

// Ages and sizes are written in the user's locale, as the rows show them. ICU's German data
// keeps a single byte to its count with a no-break space.
TEST(RowValues, AgesAndSizesFollowTheUsersLocale)
{
    // The loop changes the default in every pass; this object is here for its destructor, which
    // restores the earlier locale at the end of the test.
    const DefaultLocale restore(QStringLiteral("C"));
    // A fixed time makes the ages exact, so both sides of a limit can be checked: 59 seconds is
    // just now, 60 is a minute.
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    const struct {
        const char* locale;
        // Negative means a date in the future, which is shown as just now. Ages are rounded down:
        // 3599 seconds are 59 minutes, not an hour.
        qint64 secondsAgo;
        // Units go by thousands, so 1000 bytes are 1 kB. Decimals grow with the unit: none for kB,
        // one for MB and two for GB, as in 12 kB, 1.5 MB and 2.35 GB.
        qint64 bytes;
        const char* age;
        const char* size;
    } cases[] = {
        {"en_US", -300, 1, "just now", "1 byte"},
        {"en_US", 59, 999, "just now", "999 bytes"},
        {"en_US", 60, 1000, "1 min. ago", "1 kB"},
        {"en_US", 3599, 12345, "59 min. ago", "12 kB"},
        {"en_US", 3600, 1500000, "1 hr. ago", "1.5 MB"},
        {"en_US", 86400, 8700000, "1 day ago", "8.7 MB"},
        {"en_US", 2 * 86400, 2345000000, "2 days ago", "2.35 GB"},
        {"en_US", 14 * 86400, 1, "2 wk. ago", "1 byte"},
        {"en_US", 60 * 86400, 1, "2 mo. ago", "1 byte"},
        {"en_US", 800 * 86400, 1, "2 yr. ago", "1 byte"},
        {"de_DE", 0, 1, "just now", "1\u00A0Byte"},
        {"de_DE", 60, 999, "vor 1 Min.", "999 Byte"},
        {"de_DE", 3600, 12345, "vor 1 Std.", "12 kB"},
        {"de_DE", 86400, 8700000, "vor 1 Tag", "8,7 MB"},
        {"de_DE", 2 * 86400, 2345000000, "vor 2 Tagen", "2,35 GB"},
        {"de_DE", 14 * 86400, 1500000, "vor 2 Wochen", "1,5 MB"},
        {"de_DE", 800 * 86400, 1, "vor 2 Jahren", "1\u00A0Byte"},
    };
    for (const auto& c : cases) {
        // Set before the values are made, because they are written in the default locale of that
        // moment.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        Entry picture = entry("");
        picture.current().date = now.addSecs(-c.secondsAgo);
        // The size comes from the stored byte count; no file of that name is created here.
        picture.current().image = StoredImage{.type = "public.png", .file = "a.png", .byteCount = c.bytes};
        rowValues::Context context;
        context.now = now;
        const QVariantMap row = rowValues::of(OverlayRow::item(picture), context);
        EXPECT_EQ(row["age"].toString(), QString::fromUtf8(c.age)) << c.locale << ' ' << c.secondsAgo;
        EXPECT_EQ(row["bytes"].toString(), QString::fromUtf8(c.size)) << c.locale << ' ' << c.bytes;
    }
}

TEST(RowValues, WhatEachKindOfRowShows)
{
    const DefaultLocale english(QStringLiteral("en_US"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Settings settings;
    // The chord is worked out once from the settings and handed to the rows through the context.
    rowValues::Context context{.now = now, .pinChord = rowValues::pinChord(settings)};
    EXPECT_EQ(context.pinChord, "Ctrl+P");
    Settings changed;
    changed.shortcuts[QStringLiteral("pin")] = Shortcut::make(35, {Shortcut::Modifier::command, Shortcut::Modifier::shift});
    // The command modifier is written as Ctrl, and the tooltip follows the changed shortcut.
    EXPECT_EQ(rowValues::pinTooltip(rowValues::pinChord(changed)), "Pinned — kept until you unpin it with Ctrl+Shift+P");

    // Markup, a tab and a line feed in one text: the title must show the tags as typed and stay on
    // one line.
    Entry text = entry("<b>x</b>\tline\nnext");
    text.pinnedAt = now;
    text.current().source = QStringLiteral("$name");
    text.current().app = SourceApp{QStringLiteral("org/evil"), QStringLiteral("Evil")};
    text.versions.append(EntryVersion{.value = QStringLiteral("old")});
    text.versions.append(EntryVersion{.value = QStringLiteral("older")});
    const QVariantMap t = rowValues::of(OverlayRow::item(text), context);
    EXPECT_EQ(t["layout"], "text");
    EXPECT_EQ(t["title"], "<b>x</b>  line⏎ next");
    EXPECT_EQ(t["age"], "just now");
    // The current version counts as well: it and the two older ones make 3.
    EXPECT_EQ(t["versions"], "3");
    // The length is that of the text, 8 + 1 + 4 + 1 + 4 = 18, not of the title, where the tab and
    // the line feed take two places each.
    EXPECT_EQ(t["length"], "18 chars");
    EXPECT_EQ(t["sourceSymbol"], glyphs::of(u"curlybraces"));
    EXPECT_EQ(t["appName"], "Evil");
    // The name is wrapped in Unicode isolate marks, so that a right-to-left name cannot reorder
    // the words around it.
    EXPECT_EQ(t["appTooltip"], "Copied in \u2068Evil\u2069");
    // Only the variables below have a badge; a plain item leaves the key out.
    EXPECT_FALSE(t.contains("badge"));
    EXPECT_EQ(t["pinTooltip"], "Pinned — kept until you unpin it with " + context.pinChord);

    Entry oneChar = entry("x");
    // A source with a pipe gets another symbol than the bare variable above.
    oneChar.current().source = QStringLiteral("$a | upper");
    const QVariantMap o = rowValues::of(OverlayRow::item(oneChar), context);
    EXPECT_EQ(o["length"], "1 chars");
    // An entry with a single version has no count to show, so the key is missing rather than 1.
    EXPECT_FALSE(o.contains("versions"));
    EXPECT_EQ(o["sourceSymbol"], glyphs::of(u"wand.and.stars"));
    EXPECT_EQ(o["pinned"], false);

    Entry list = entry("a\nb\nc");
    list.name = QStringLiteral("todo");
    list.current().list = ListValue{{"a", "b", "c"}};
    const QVariantMap l = rowValues::of(OverlayRow::variable(list), context);
    EXPECT_EQ(l["title"], "@todo");
    EXPECT_EQ(l["listCount"], "3 items");
    EXPECT_EQ(l["badge"], "LIST");
    // The same kind of row without a list value: the badge depends on the value, not only on the
    // row being a variable.
    EXPECT_EQ(rowValues::of(OverlayRow::variable([] {
                                Entry v = entry("x");
                                v.name = QStringLiteral("v");
                                return v;
                            }()),
                            context)["badge"],
              "VAR");

    Entry files = entry("");
    files.current().files = FileList{{QStringLiteral("/gone/a"), QStringLiteral("/gone/b")}};
    const QVariantMap f = rowValues::of(OverlayRow::item(files), context);
    EXPECT_EQ(f["layout"], "files");
    EXPECT_EQ(f["count"], "2 files");
    // Neither path exists, and each one is counted.
    EXPECT_EQ(f["missing"], "2 missing");
    // An empty list is still a list of files: it is counted as 0 and has no icon, since there is
    // no first file to take one from.
    files.current().files = FileList{};
    EXPECT_EQ(rowValues::of(OverlayRow::item(files), context)["count"], "0 files");
    EXPECT_FALSE(rowValues::of(OverlayRow::item(files), context).contains("fileIcon"));

    // An image with files too draws as the image.
    Entry image;
    // The text is only blanks, which is why no snippet is expected below. 1500 bytes round to 2
    // kB, as kB are written without decimals.
    image.current().image = StoredImage{.type = "public.png", .file = "a.png", .byteCount = 1500, .pixelWidth = 4,
                                        .pixelHeight = 3, .text = QStringLiteral("  ")};
    image.current().files = FileList{{QStringLiteral("/x")}};
    const QVariantMap i = rowValues::of(OverlayRow::item(image), context);
    EXPECT_EQ(i["layout"], "image");
    EXPECT_EQ(i["bytes"], "2 kB");
    EXPECT_FALSE(i.contains("snippet"));
    EXPECT_EQ(i["thumbnail"], "image://thumbnail/a.png");
}

TEST(AppIcons, AnIdThatIsNotInstalledIsLookedUpOnce)
{
    int lookups = 0;
    // Counts how often the system would be asked, which is the costly part that AppIcons has to
    // keep low.
    AppIcons icons([&](const QString& id) -> std::optional<QString> {
        ++lookups;
        if (id == QLatin1String("org.example.Here"))
            return QString();
        return std::nullopt;
    });
    EXPECT_FALSE(icons.icon("org.example.Gone"));
    EXPECT_FALSE(icons.icon("org.example.Gone"));
    EXPECT_TRUE(icons.isUninstalled("org.example.Gone"));
    // An id shaped like a path is turned down before the lookup, so it adds nothing to the count.
    EXPECT_FALSE(icons.icon("../../etc/x"));
    EXPECT_FALSE(icons.icon("org.example.Here"));
    EXPECT_FALSE(icons.icon("org.example.Here"));
    // One lookup for each of the two well-formed ids, though both were asked for twice: an answer
    // without an icon is remembered too.
    EXPECT_EQ(lookups, 2);
}

} // namespace

namespace {

// Checks that the live item gives the same numbers as the static functions do for the same three
// sizes.
TEST(WrappingHStack, TheItemPlacesItsChildrenInLines)
{
    WrappingHStack stack;
    stack.setSpacing(10);
    stack.setLineSpacing(4);
    std::vector<std::unique_ptr<QQuickItem>> children;
    for (const QSizeF size : {QSizeF(40, 10), QSizeF(30, 20), QSizeF(50, 10)}) {
        auto child = std::make_unique<QQuickItem>();
        child->setImplicitWidth(size.width());
        child->setImplicitHeight(size.height());
        // This sets only the visual parent. The vector still owns the children and has to delete
        // them.
        child->setParentItem(&stack);
        children.push_back(std::move(child));
    }
    QQuickWindow window;
    stack.setParentItem(window.contentItem());
    // The stack lays out when the window is next drawn.
    window.resize(200, 100);
    window.show();
    // Without a width of its own: one line as wide as the items.
    ASSERT_TRUE(qbtest::spinUntil([&] { return stack.implicitWidth() == 140; }));
    EXPECT_EQ(stack.implicitHeight(), 20);
    // 80 holds the first two items exactly, so the third wraps and the height becomes 20 + 4 + 10
    // = 34.
    stack.setWidth(80);
    ASSERT_TRUE(qbtest::spinUntil([&] { return stack.implicitHeight() == 34; }));
    EXPECT_EQ(children[0]->position(), QPointF(0, 5));
    EXPECT_EQ(children[1]->position(), QPointF(50, 0));
    EXPECT_EQ(children[2]->position(), QPointF(0, 24));
    // A hidden child takes no room: its line and the spacing above it go, which leaves 20.
    children[2]->setVisible(false);
    EXPECT_TRUE(qbtest::spinUntil([&] { return stack.implicitHeight() == 20; }));
    // The window is destroyed before the stack, being declared later, so the stack is taken out of
    // it first. The children then go while the stack is still alive.
    stack.setParentItem(nullptr);
    children.clear();
}

} // namespace
