/*
 * Runs a clipboard monitor against an in-memory pasteboard and checks which changes reach its
 * callbacks, with what content, and credited to which application. A test sets the callbacks and
 * the pasteboard, then calls poll or lets the event loop run, and compares what the callbacks
 * collected. With the first fixture a single poll delivers before it returns. The second fixture's
 * pasteboard holds every read back until the test ends it, so that other copies, pauses and own
 * writes can fall in the middle of a read.
 */
#include "support/TestSupport.h"

#include "clipboard/ClipboardMonitor.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

// Gives real image bytes in the named format, so that they can be decoded again. The result of
// save is not looked at: a format Qt cannot write leaves the array empty.
QByteArray encoded(const char* format)
{
    QImage image(QSize(4, 3), QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The members are built in the order they stand and destroyed in reverse: the image store needs
// the folder's path, and the monitor is built from the pasteboard and the store, so it must come
// after both.
class ClipboardMonitorTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ImageStore images{folder.path()};
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, images};
    QStringList texts;
    std::vector<std::pair<QByteArray, QString>> imagesSeen;

    // The trailing auto&& parameters take whatever else the monitor passes and ignore it. Tests
    // that care about formatting or the source application put their own onCopy in place of this
    // one.
    void SetUp() override
    {
        monitor.onCopy = [this](const QString& text, auto&&...) { texts.append(text); };
        monitor.onCopyImage = [this](const QByteArray& bytes, const QString& type, auto&&) {
            imagesSeen.emplace_back(bytes, type);
        };
    }
    /// The types written, in order.
    [[nodiscard]] QStringList written() const
    {
        QStringList types;
        for (const auto& [type, bytes] : pasteboard.contents().data)
            types.append(type);
        return types;
    }
};

// An own write may be followed by a further change of the count. That poll must deliver nothing,
// yet still catch up with the count, or the same change would be met again at the next poll.
TEST_F(ClipboardMonitorTest, AnOwnWriteHeardOfLateIsConsumedUnread)
{
    monitor.write("ours");
    pasteboard.touch();
    monitor.poll();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(monitor.lastChangeCount(), pasteboard.changeCount());

    // The own write silences no more than itself: a copy made right after it is delivered.
    pasteboard.copy({{Pasteboard::plainTextType, "theirs"}});
    monitor.poll();
    EXPECT_EQ(texts, QStringList{"theirs"});
}

// Both copies carry a PNG that the image callback, still set here, would receive if the monitor
// moved on to it. That it hears nothing shows that the kind is chosen from the contents, not from
// which callbacks are set.
TEST_F(ClipboardMonitorTest, AMissingCallbackDropsTheCopyWithoutTryingTheNextKind)
{
    monitor.onCopy = nullptr;
    Pasteboard::Contents files{.data = {{"public.png", encoded("PNG")}}, .fileURLs = {QUrl::fromLocalFile("/tmp")}};
    pasteboard.copy(files);
    monitor.poll();
    pasteboard.copy({{Pasteboard::plainTextType, "text"}, {"public.png", encoded("PNG")}});
    monitor.poll();
    EXPECT_TRUE(imagesSeen.empty());
}

// The PNG is offered without bytes and is passed over. Of the two types that have some, just the
// GIF is handed on, with its bytes untouched: they begin like a GIF but are no complete image, so
// a copy need not decode to be delivered.
TEST_F(ClipboardMonitorTest, TheFirstImageTypeWithBytesIsTaken)
{
    const QByteArray gif = "GIF89a-bytes";
    pasteboard.copy({{"public.tiff", "tiff-bytes"}, {"com.compuserve.gif", gif}, {"public.png", ""}});
    monitor.poll();
    ASSERT_EQ(imagesSeen.size(), 1u);
    EXPECT_EQ(imagesSeen[0], (std::pair<QByteArray, QString>{gif, "com.compuserve.gif"}));
}

// Covers both directions: the order in which shapes are written, and which shapes are kept when a
// copy is read.
TEST_F(ClipboardMonitorTest, ShapesAreWrittenInTheirOrderBeforeTheText)
{
    // The shapes are held in a map, which sorts them as html, rtf, rtfd. The order expected below
    // is the exact reverse, so it must come from the monitor and not from walking the map.
    monitor.write("t", Formatting{{{"public.html", "<i>t</i>"}, {"public.rtfd", "rtfd"}, {"public.rtf", "{\\rtf1 t}"}}});
    EXPECT_EQ(written(), (QStringList{"public.rtfd", "public.rtf", "public.html"}));
    EXPECT_EQ(pasteboard.text(), "t");

    // The RTF has 262,145 bytes, one more than 256 × 1024, and is left out. The small RTFD beside
    // it is still kept, so one shape that is too large does not cost the others.
    pasteboard.copy({{Pasteboard::plainTextType, "u"}, {"public.rtfd", "rtfd"}, {"public.rtf", QByteArray(262145, 'r')}});
    // Stays empty if the callback is never called, so the assertion after the poll catches that as
    // well as a copy delivered without formatting.
    std::optional<Formatting> formatting;
    monitor.onCopy = [&](const QString&, const std::optional<Formatting>& f, auto&&, auto&&) { formatting = f; };
    monitor.poll();
    ASSERT_TRUE(formatting);
    EXPECT_EQ(formatting->shapes, (std::map<QString, QByteArray>{{"public.rtfd", "rtfd"}}));
}

// An image is written under its own type first, with a PNG made from it second. A PNG needs no
// second one, and bytes that cannot be decoded are still written as they are, without a PNG, and
// the write still succeeds.
TEST_F(ClipboardMonitorTest, ImagesOtherThanPngGetAPngBeside)
{
    struct Case {
        const char* type;
        QByteArray bytes;
        QStringList written;
    };
    const std::vector<Case> cases{
        {"public.png", encoded("PNG"), {"public.png"}},
        {"public.jpeg", encoded("JPEG"), {"public.jpeg", "public.png"}},
        {"public.tiff", encoded("TIFF"), {"public.tiff", "public.png"}},
        {"public.jpeg", "not an image", {"public.jpeg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::optional<StoredImage> stored = images.store(c.bytes, c.type);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(monitor.write(*stored));
        EXPECT_EQ(written(), c.written);
        // The original bytes go out unchanged, not encoded anew.
        EXPECT_EQ(pasteboard.data(c.type), c.bytes);
        // Two types mean that a PNG was made. An image that fails to decode has the size 0 × 0, so
        // comparing with the 4 × 3 of the source also proves that the PNG is readable.
        if (c.written.size() == 2) {
            EXPECT_EQ(QImage::fromData(pasteboard.data("public.png"), "PNG").size(), QSize(4, 3));
        }
    }
}

// The interval is given in seconds and kept in milliseconds: 0.01 becomes 10, and without an
// argument it is 250. The old timer must be gone as soon as start returns, since the children are
// counted before the event loop runs again; two timers would poll twice as often as needed.
TEST_F(ClipboardMonitorTest, StartingAgainReplacesTheTimer)
{
    monitor.start();
    ASSERT_TRUE(monitor.timer());
    EXPECT_EQ(monitor.timer()->interval(), 250);
    EXPECT_TRUE(monitor.timer()->isActive());
    monitor.start(0.01);
    EXPECT_EQ(monitor.timer()->interval(), 10);
    EXPECT_EQ(monitor.findChildren<QTimer*>().size(), 1);
    pasteboard.copy({{Pasteboard::plainTextType, "ticked"}});
    // Nothing here calls poll, so the text can arrive only through the running timer.
    EXPECT_TRUE(spinUntil([&] { return !texts.isEmpty(); }));
}

// A pasteboard that announces its changes needs no polling, so start makes no timer. The
// announcement only schedules the read: nothing is delivered inside copy itself, but once the
// event loop runs.
TEST_F(ClipboardMonitorTest, AnAnnouncedChangeIsReadOnceWithoutATimer)
{
    pasteboard.setAnnounces(true);
    monitor.start();
    EXPECT_EQ(monitor.timer(), nullptr);
    EXPECT_TRUE(monitor.findChildren<QTimer*>().isEmpty());

    // Two changes before the loop runs are read once, as what the clipboard holds by then.
    pasteboard.copy({{Pasteboard::plainTextType, "first"}});
    pasteboard.copy({{Pasteboard::plainTextType, "second"}});
    EXPECT_TRUE(texts.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !texts.isEmpty(); }));
    // Gives a second read, if one had been scheduled for the first copy, time to show itself.
    spinFor(20);
    EXPECT_EQ(texts, QStringList({"second"}));

    // An own write is announced too, and never read back as a copy.
    monitor.write(QStringLiteral("ours"));
    spinFor(20);
    EXPECT_EQ(texts, QStringList({"second"}));
    pasteboard.copy({{Pasteboard::plainTextType, "third"}});
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(texts.last(), "third");
}

// The pasteboard outlives the inner monitor, so the destructor has to clear the callback that
// start put there. One left behind would call into a destroyed object at the next copy, which the
// last two lines would bring about. The fixture's own monitor is never started here and so sets no
// callback.
TEST_F(ClipboardMonitorTest, AMonitorGoneNoLongerHearsTheClipboard)
{
    pasteboard.setAnnounces(true);
    {
        ClipboardMonitor gone(pasteboard, images);
        gone.start();
        EXPECT_TRUE(pasteboard.onChange);
    }
    EXPECT_FALSE(pasteboard.onChange);
    pasteboard.copy({{Pasteboard::plainTextType, "after"}});
    spinFor(20);
}

TEST_F(ClipboardMonitorTest, CopiesAreCreditedToTheActiveApplication)
{
    MemoryWorkspace workspace;
    monitor.creditCopiesTo(workspace);
    // Starts with an application that no copy can have, so that finding nothing afterwards proves
    // the callback ran and passed no application, rather than never being called.
    std::optional<SourceApp> credited = SourceApp{"none", "none"};
    monitor.onCopy = [&](auto&&, auto&&, auto&&, const std::optional<SourceApp>& app) { credited = app; };

    pasteboard.copy({{Pasteboard::plainTextType, "a"}});
    monitor.poll();
    EXPECT_EQ(credited, std::nullopt);

    // The application has an empty name, so its identifier stands in for the name in the credit.
    workspace.setActive(Workspace::Application{"org.example.Notes", "", 7});
    pasteboard.copy({{Pasteboard::plainTextType, "b"}});
    monitor.poll();
    EXPECT_EQ(credited, (SourceApp{"org.example.Notes", "org.example.Notes"}));
}

// Under XWayland a Wayland application's copy reaches X11 once an X11 window has the focus,
// offered by the compositor: that window made no copy.
TEST_F(ClipboardMonitorTest, ACopyTheDesktopHandsOverIsCreditedToNoApplicationAndNotDroppedForTheOneInFront)
{
    MemoryWorkspace workspace;
    monitor.creditCopiesTo(workspace);
    workspace.setActive(Workspace::Application{"org.example.Vault", "Vault", 9});
    // The rule answers false when there is no application, so a copy credited to nobody passes it.
    monitor.isSourceExcluded = [](const std::optional<SourceApp>& app) {
        return app && app->bundleIdentifier == "org.example.Vault";
    };
    std::vector<std::pair<QString, std::optional<SourceApp>>> copies;
    monitor.onCopy = [&](const QString& text, auto&&, auto&&, const std::optional<SourceApp>& app) {
        copies.emplace_back(text, app);
    };

    // The excluded application stays in front for both copies and only this flag changes. While it
    // is set, the copy has no source and is kept; once it is cleared, the next copy is credited to
    // the application in front and dropped by the rule.
    pasteboard.setHandedOverByDesktop(true);
    pasteboard.copy({{Pasteboard::plainTextType, "made in a Wayland application"}});
    monitor.poll();
    EXPECT_EQ(monitor.keptText(), QStringLiteral("made in a Wayland application"));
    pasteboard.setHandedOverByDesktop(false);
    pasteboard.copy({{Pasteboard::plainTextType, "made in the vault"}});
    monitor.poll();
    EXPECT_EQ(monitor.keptText(), std::nullopt);

    using Copy = std::pair<QString, std::optional<SourceApp>>;
    EXPECT_EQ(copies, (std::vector<Copy>{{QStringLiteral("made in a Wayland application"), std::nullopt}}));
}

// No poll is made in the loop: keptText judges what the clipboard holds at the moment of the call,
// by the same pause and exclusion rules as a recorded copy. A case differs from the first in one
// respect, so a failure points to the rule concerned.
TEST_F(ClipboardMonitorTest, ClipboardTextIsHandedOnOnlyWhenItWouldBeKept)
{
    MemoryWorkspace workspace;
    monitor.creditCopiesTo(workspace);
    workspace.setActive(Workspace::Application{"org.example.Vault", "Vault", 9});
    bool paused = false;
    // Captures the variable by reference, so each case can switch the pause without setting the
    // callback again.
    monitor.isPaused = [&] { return paused; };
    monitor.isSourceExcluded = [](const std::optional<SourceApp>& app) {
        return app && app->bundleIdentifier == "org.example.Vault";
    };
    struct Case {
        const char* what;
        bool paused;
        const char* active;
        std::map<QString, QByteArray> contents;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"kept", false, "org.example.Notes", {{Pasteboard::plainTextType, "hello"}}, QStringLiteral("hello")},
        {"recording paused", true, "org.example.Notes", {{Pasteboard::plainTextType, "hello"}}, std::nullopt},
        {"excluded application", false, "org.example.Vault", {{Pasteboard::plainTextType, "hunter2"}}, std::nullopt},
        {"concealed", false, "org.example.Notes",
         {{Pasteboard::plainTextType, "hunter2"}, {Pasteboard::concealedType, ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        paused = c.paused;
        workspace.setActive(Workspace::Application{c.active, c.active, 9});
        pasteboard.copy(c.contents);
        EXPECT_EQ(monitor.keptText(), c.expected) << c.what;
    }
}

/// A pasteboard whose reads end when the test says, as another application's do on X, and take
/// what the clipboard holds when they end: a read answered late may be answered by whoever owns
/// the clipboard by then.
class SlowPasteboard : public MemoryPasteboard {
public:
    // Returns without calling back, which leaves the monitor in the reading state until finishRead
    // is called.
    void read(const Wanted& wanted, SnapshotCallback done) override { pending.emplace_back(wanted, std::move(done)); }
    /// Ends the oldest read on its way.
    void finishRead()
    {
        // The entry is moved out and erased before the callback runs, because the callback may
        // start the next read and so add to this same list. There must be a read pending: front on
        // an empty vector is undefined.
        auto [wanted, done] = std::move(pending.front());
        pending.erase(pending.begin());
        done(readNow(wanted));
    }

    std::vector<std::pair<Wanted, SnapshotCallback>> pending;
};

// Like the first fixture, but with reads the test ends by hand. Each copy is recorded as one
// string, such as "third from C", so text and credit are checked together.
class ClipboardMonitorReads : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ImageStore images{folder.path()};
    SlowPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, images};
    MemoryWorkspace workspace;
    bool paused = false;
    QStringList seen;

    void SetUp() override
    {
        monitor.creditCopiesTo(workspace);
        monitor.isPaused = [this] { return paused; };
        monitor.isSourceExcluded = [](const std::optional<SourceApp>& app) {
            return app && app->bundleIdentifier == "Vault";
        };
        monitor.onCopy = [this](const QString& text, auto&&, auto&&, const std::optional<SourceApp>& app) {
            seen.append(text + " from " + (app ? app->bundleIdentifier : QStringLiteral("nowhere")));
        };
    }
    // Puts the application in front before copying, since the poll takes the credit from it. On
    // return the read has been asked for but not answered.
    void copy(const char* text, const char* application)
    {
        workspace.setActive(Workspace::Application{application, application, 7});
        pasteboard.copy({{Pasteboard::plainTextType, text}});
        monitor.poll();
    }
    void finishAll()
    {
        // The list is looked at anew each time round, as ending one read can start another.
        while (!pasteboard.pending.empty())
            pasteboard.finishRead();
    }
};

TEST_F(ClipboardMonitorReads, OfTheChangesHeardDuringAReadTheLatestIsReadAfterItAsItWasWhenHeard)
{
    copy("first", "A");
    ASSERT_TRUE(monitor.isReading());
    // Two changes while it reads: the read on its way ends after them, so what it took may be
    // theirs, and it is dropped; the later one is read once after it, credited to the
    // application in front when it was heard, not when it is read.
    copy("second", "B");
    copy("third", "C");
    monitor.poll();
    // The two later copies were noted but started no read of their own while the first was still
    // out.
    EXPECT_EQ(pasteboard.pending.size(), 1u);
    workspace.setActive(Workspace::Application{"D", "D", 7});
    pasteboard.finishRead();
    ASSERT_EQ(pasteboard.pending.size(), 1u);
    pasteboard.finishRead();
    EXPECT_FALSE(monitor.isReading());
    EXPECT_EQ(seen, (QStringList{"third from C"}));

    // A read that ends before the next change is taken whole.
    seen.clear();
    copy("fourth", "A");
    pasteboard.finishRead();
    copy("fifth", "B");
    pasteboard.finishRead();
    EXPECT_EQ(seen, (QStringList{"fourth from A", "fifth from B"}));

    // A write of ours made while a read is on its way is never read, even when heard of late.
    seen.clear();
    copy("sixth", "A");
    // The pending read will end with our own text on the clipboard, so it is dropped, and "sixth"
    // is lost with it.
    monitor.write("ours");
    pasteboard.touch();
    monitor.poll();
    finishAll();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(", ").toStdString();
}

// Whether a copy may be recorded is settled when it is heard of, not when its read ends. Each case
// is run with and without a permitted copy in between, which must not get the held-back text
// delivered under its own name.
TEST_F(ClipboardMonitorReads, ACopyHeldBackWhileAReadIsOnItsWayIsNeverRead)
{
    struct Case {
        const char* what;
        std::function<void()> holdBack;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"recording paused", [&] { paused = true; }, [&] { paused = false; }},
        {"excluded application", [&] { workspace.setActive(Workspace::Application{"Vault", "Vault", 9}); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        for (const bool keptBetween : {false, true}) {
            copy("slow", "A");
            ASSERT_TRUE(monitor.isReading());
            if (keptBetween)
                copy("kept", "B");
            c.holdBack();
            pasteboard.copy({{Pasteboard::plainTextType, "hunter2"}});
            monitor.poll();
            // Released before any read ends, so a monitor that asked only at the end of the read
            // would wrongly find the copy allowed.
            c.release();
            finishAll();
            EXPECT_FALSE(monitor.isReading());
            EXPECT_TRUE(seen.isEmpty()) << "after a kept copy: " << keptBetween << ": " << seen.join(", ").toStdString();
        }
        // And the next copy is read as usual.
        copy("after", "B");
        finishAll();
        EXPECT_EQ(seen, QStringList{"after from B"});
    }
}

} // namespace
