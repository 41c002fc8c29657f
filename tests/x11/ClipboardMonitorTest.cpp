#include "X11Processes.h"

#include "clipboard/ClipboardMonitor.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/memory/MemoryWorkspace.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qb;
using namespace qbtest;

namespace {

/// One callback of the monitor.
struct Seen {
    QString text;
    std::optional<Formatting> formatting;
    std::optional<FileList> files;
    QByteArray imageBytes;
    QString imageType;
    std::optional<SourceApp> app;
};

QByteArray encoded(const char* format, QSize size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class ClipboardMonitorX11 : public ::testing::Test {
protected:
    QTemporaryDir folder;
    X11Pasteboard pasteboard;
    ImageStore images{folder.path() + "/images"};
    MemoryWorkspace workspace;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::vector<Seen> seen;
    X11Processes processes;
    const SourceApp editor{"org.example.Editor", "Example Editor"};

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        workspace.setActive(Workspace::Application{"org.example.Editor", "Example Editor", 4242, 0});
        monitor = makeMonitor(pasteboard);
    }
    void TearDown() override
    {
        leaveClipboardEmpty(pasteboard);
    }

    std::unique_ptr<ClipboardMonitor> makeMonitor(Pasteboard& on)
    {
        auto made = std::make_unique<ClipboardMonitor>(on, images);
        made->creditCopiesTo(workspace);
        made->onCopy = [this](const QString& text, const std::optional<Formatting>& formatting,
                              const std::optional<FileList>& files, const std::optional<SourceApp>& app) {
            seen.push_back({text, formatting, files, {}, {}, app});
        };
        made->onCopyImage = [this](const QByteArray& bytes, const QString& type, const std::optional<SourceApp>& app) {
            seen.push_back({{}, {}, {}, bytes, type, app});
        };
        return made;
    }

    /// One poll, and the read it starts, to its end.
    void poll(ClipboardMonitor& on)
    {
        on.poll();
        ASSERT_TRUE(spinUntil([&] { return !on.isReading(); })) << "the read did not end";
    }

    /// Waits until the clipboard has changed since `before`.
    bool changedSince(qint64 before) { return spinUntil([&] { return pasteboard.changeCount() > before; }); }

    /// Another program copies: xclip with the input, as `target` when given.
    void xclip(const QByteArray& input, const QString& target = {})
    {
        const qint64 before = pasteboard.changeCount();
        QStringList arguments{"-quiet", "-selection", "clipboard"};
        if (!target.isEmpty())
            arguments << "-t" << target;
        processes.start("xclip", arguments << "-i", input);
        ASSERT_TRUE(changedSince(before)) << "xclip did not take the clipboard";
    }
    /// Another program copies with several targets at once: FORMAT=TEXT or FORMAT=@FILE.
    void own(const QStringList& formats)
    {
        const qint64 before = pasteboard.changeCount();
        processes.helper(formats, "owning");
        ASSERT_TRUE(changedSince(before)) << "the helper did not take the clipboard";
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

TEST_F(ClipboardMonitorX11, ATextCopyIsSeenOnceWithItsApplication)
{
    xclip("hello");
    poll(*monitor);
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "hello");
    EXPECT_FALSE(seen[0].formatting);
    EXPECT_FALSE(seen[0].files);
    EXPECT_EQ(seen[0].app, editor);
}

TEST_F(ClipboardMonitorX11, TextOfferedOnlyAsLatin1StringIsACopy)
{
    // Older X applications offer their text as STRING alone, in Latin-1.
    xclip("caf\xe9 cr\xe8me", QStringLiteral("STRING"));
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("café crème"));
}

TEST_F(ClipboardMonitorX11, ShapesAreKeptUpToTheirLimit)
{
    const QByteArray html = "<p>" + QByteArray(1993, 'h') + "</p>";
    ASSERT_EQ(html.size(), 2000);
    const QByteArray rtf = "{\\rtf1 " + QByteArray(300000 - 8, 'r') + "}";
    own({"text/plain=hello", "text/html=@" + file("a.html", html), "text/rtf=@" + file("a.rtf", rtf)});
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "hello");
    ASSERT_TRUE(seen[0].formatting);
    EXPECT_EQ(seen[0].formatting->shapes, (std::map<QString, QByteArray>{{"public.html", html}}));
}

TEST_F(ClipboardMonitorX11, AnImageGoesTheImageRoadOnlyWithoutText)
{
    const QByteArray png = encoded("PNG");
    const QString pngFile = file("q.png", png);

    // xclip offering the PNG alone.
    const qint64 before = pasteboard.changeCount();
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", pngFile});
    ASSERT_TRUE(changedSince(before));
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].imageBytes, png);
    EXPECT_EQ(seen[0].imageType, "public.png");
    EXPECT_EQ(seen[0].app, editor);

    struct Case {
        const char* text;
        bool image;
    };
    for (const Case& c : {Case{"", true}, Case{"caption", false}}) {
        SCOPED_TRACE(c.text);
        seen.clear();
        own({QStringLiteral("text/plain=") + c.text, "image/png=@" + pngFile});
        poll(*monitor);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].imageBytes.isEmpty(), !c.image);
        EXPECT_EQ(seen[0].text, c.image ? "" : c.text);
    }
}

TEST_F(ClipboardMonitorX11, AFileManagerCopyIsOneCopyOfItsPaths)
{
    const QString a = file("one.txt", "1");
    const QString b = file("two words.txt", "2");
    const QByteArray uris = QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() + "\r\n";
    own({"text/uri-list=@" + file("files.uris", uris), "text/plain=ignored"});
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, a + "\n" + b);
    EXPECT_EQ(seen[0].files, (FileList{{a, b}}));
    EXPECT_FALSE(seen[0].formatting);
}

TEST_F(ClipboardMonitorX11, CopiesThatAreNotToBeKeptAreConsumedUnread)
{
    const QString pngFile = file("q.png", encoded("PNG"));
    const QString uriFile = file("f.uris", QUrl::fromLocalFile(pngFile).toEncoded());
    bool paused = false;
    bool excluded = false;
    monitor->isPaused = [&] { return paused; };
    monitor->isSourceExcluded = [&](const std::optional<SourceApp>& app) { return excluded && app == editor; };

    struct Case {
        const char* what;
        QStringList formats;
        bool paused = false;
        bool excluded = false;
    };
    const std::vector<Case> cases{
        {"a password manager's mark", {"text/plain=hunter2", "org.nspasteboard.ConcealedType="}},
        {"KDE's password hint", {"text/plain=hunter2", "x-kde-passwordManagerHint=secret"}},
        {"a concealed image", {"image/png=@" + pngFile, "x-kde-passwordManagerHint=secret"}},
        {"an excluded application's files", {"text/uri-list=@" + uriFile}, false, true},
        {"a copy while paused", {"text/plain=paused"}, true, false},
        {"an image while paused", {"image/png=@" + pngFile}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paused = c.paused;
        excluded = c.excluded;
        own(c.formats);
        poll(*monitor);
        paused = excluded = false;
        poll(*monitor);
        EXPECT_TRUE(seen.empty());
    }
}

TEST_F(ClipboardMonitorX11, TwoCopiesBetweenPollsAreOneCopyOfTheLater)
{
    xclip("first");
    xclip("second");
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "second");
}

TEST_F(ClipboardMonitorX11, WhatTheClipboardHoldsAtStartIsNoCopy)
{
    xclip("before");
    X11Pasteboard fresh;
    auto late = makeMonitor(fresh);
    poll(*late);
    EXPECT_TRUE(seen.empty());

    const qint64 before = fresh.changeCount();
    xclip("after");
    ASSERT_TRUE(spinUntil([&] { return fresh.changeCount() > before; }));
    poll(*late);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "after");
}

TEST_F(ClipboardMonitorX11, PollsOnItsOwnTimer)
{
    monitor->start(0.05);
    xclip("ticked");
    EXPECT_TRUE(spinUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.at(0).text, "ticked");
}

TEST_F(ClipboardMonitorX11, OwnTextWritesAreReadBackByOthersButNeverCopies)
{
    monitor->write("written", Formatting{{{"public.html", "<b>written</b>"}, {"public.rtf", "{\\rtf1 written}"}}});
    poll(*monitor);
    EXPECT_EQ(processes.paste(), "written");
    EXPECT_EQ(processes.paste("text/html"), "<b>written</b>");
    EXPECT_EQ(processes.paste("text/rtf"), "{\\rtf1 written}");
    const QStringList targets = processes.targets();
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "text/html", "text/rtf",
                               "application/x-quillbarrow-own-write"})
        EXPECT_TRUE(targets.contains(target)) << target;
    poll(*monitor);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(pasteboard.holdsOwnWrite());

    // A clipboard manager taking over what we wrote, every target as it was, brings no copy.
    const QByteArray mark = processes.paste("application/x-quillbarrow-own-write");
    ASSERT_FALSE(mark.isEmpty());
    own({"text/plain=written", "application/x-quillbarrow-own-write=" + QString::fromUtf8(mark)});
    EXPECT_TRUE(pasteboard.holdsOwnWrite());
    poll(*monitor);
    EXPECT_TRUE(seen.empty());
    // Nor does a mark some other run left.
    own({"text/plain=another run's", "application/x-quillbarrow-own-write=0000"});
    EXPECT_FALSE(pasteboard.holdsOwnWrite());

    // A copy made afterwards is still seen.
    xclip("theirs");
    EXPECT_FALSE(pasteboard.holdsOwnWrite());
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "theirs");
}

// A long text is encoded beside the main thread: whatever asks, as soon as the write is made,
// gets every byte of it, under each of the text's targets.
TEST_F(ClipboardMonitorX11, OwnLongTextWritesAreServedWholeUnderEveryTextTarget)
{
    QString text;
    while (text.size() < (qsizetype(1) << 20) + 7)
        text += QStringLiteral("line \u00e9\u20ac\U0001F600 %1\n").arg(text.size());
    const QByteArray utf8 = text.toUtf8();
    monitor->write(text, std::nullopt);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        const QByteArray pasted = processes.paste(target);
        EXPECT_EQ(pasted.size(), utf8.size()) << target;
        EXPECT_TRUE(pasted == utf8) << target;
    }
    EXPECT_TRUE(processes.targets().contains("text/plain;charset=utf-8"));
    poll(*monitor);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(pasteboard.holdsOwnWrite());
}

TEST_F(ClipboardMonitorX11, OwnFileWritesOfferTheFilesThatStillExist)
{
    const QString a = file("a.txt", "a");
    const QString b = file("b.txt", "b");
    const QString c = file("c.txt", "c");
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(monitor->write(FileList{{a, b, c}}));
    poll(*monitor);
    EXPECT_TRUE(seen.empty());
    const QByteArray uris = processes.paste("text/uri-list");
    EXPECT_EQ(QString::fromUtf8(uris).split("\r\n", Qt::SkipEmptyParts),
              (QStringList{QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(c).toString()}));
    EXPECT_EQ(processes.paste(), (a + "\n" + c).toUtf8());
    EXPECT_EQ(processes.paste("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(a).toEncoded() + "\n" + QUrl::fromLocalFile(c).toEncoded());

    ASSERT_TRUE(QFile::remove(a) && QFile::remove(c));
    const qint64 before = pasteboard.changeCount();
    EXPECT_FALSE(monitor->write(FileList{{a, c}}));
    EXPECT_EQ(pasteboard.changeCount(), before);
}

TEST_F(ClipboardMonitorX11, OwnImageWritesPutAPngBesideOtherTypes)
{
    const QByteArray jpeg = encoded("JPEG", {16, 9});
    const std::optional<StoredImage> stored = images.store(jpeg, "public.jpeg");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(monitor->write(*stored));
    poll(*monitor);
    EXPECT_TRUE(seen.empty());
    QStringList targets = processes.targets();
    EXPECT_TRUE(targets.contains("image/jpeg"));
    EXPECT_TRUE(targets.contains("image/png"));
    EXPECT_EQ(processes.paste("image/jpeg"), jpeg);
    EXPECT_EQ(QImage::fromData(processes.paste("image/png"), "PNG").size(), QSize(16, 9));

    const QByteArray png = encoded("PNG");
    const std::optional<StoredImage> storedPng = images.store(png, "public.png");
    ASSERT_TRUE(storedPng);
    ASSERT_TRUE(monitor->write(*storedPng));
    targets = processes.targets();
    EXPECT_TRUE(targets.contains("image/png"));
    EXPECT_FALSE(targets.contains("image/jpeg"));
    EXPECT_EQ(processes.paste("image/png"), png);

    // A stored image whose file is gone leaves the clipboard as it was.
    StoredImage gone = *stored;
    gone.file = "0000.jpg";
    const qint64 before = pasteboard.changeCount();
    EXPECT_FALSE(monitor->write(gone));
    EXPECT_EQ(pasteboard.changeCount(), before);
    EXPECT_EQ(processes.paste("image/png"), png);
}

TEST_F(ClipboardMonitorX11, ACopyHandedOverSlowlyIsReadOffTheMainThread)
{
    // 3 MB by INCR in 64 kB pieces, 40 ms before each: the owner takes 1.8 s or more.
    constexpr int size = 3'000'000;
    const qint64 before = pasteboard.changeCount();
    processes.helper({"--incr", QString::number(size), "40"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    ASSERT_TRUE(changedSince(before));

    // The main thread's events go on all the while: a timer ticks, and the longest gap between
    // two ticks is a small part of the read.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
        ++ticks;
    });
    ticker.start(10);
    QElapsedTimer reading;
    reading.start();
    monitor->poll();
    ASSERT_TRUE(monitor->isReading());
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }, 30000));
    const qint64 took = reading.elapsed();
    ticker.stop();
    std::printf("read 3 MB in %lld ms, %d ticks, the longest gap between two %lld ms\n", static_cast<long long>(took),
                ticks, static_cast<long long>(longestGap));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.size(), size);
    EXPECT_TRUE(seen[0].text.startsWith("slow copy\nline 0 of a copy handed over slowly\n"));
    EXPECT_EQ(seen[0].app, editor);
    EXPECT_GE(took, 1800);
    EXPECT_LT(longestGap, took / 2) << "the main thread waited on the read";
    EXPECT_FALSE(monitor->isReading());
}

TEST_F(ClipboardMonitorX11, ACopyMadeDuringASlowHandOverEndsItAndIsReadAtOnce)
{
    // 4 MB in pieces 150 ms apart: the owner would take 9 s or more to hand it all over.
    const qint64 before = pasteboard.changeCount();
    QProcess& owner = processes.helper({"--incr", "4000000", "150"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    ASSERT_TRUE(changedSince(before));
    monitor->poll();
    ASSERT_TRUE(monitor->isReading());

    QElapsedTimer sinceCopy;
    sinceCopy.start();
    workspace.setActive(Workspace::Application{"org.example.Terminal", "Terminal", 4343, 0});
    xclip("copied meanwhile");
    monitor->poll();
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    std::printf("the copy made meanwhile was read %lld ms after it was made\n",
                static_cast<long long>(sinceCopy.elapsed()));
    // The case itself: nothing of the old transfer comes within a while, which is waited out (scaled).
    spinFor(scaledTimeout(300));
    // The old transfer was dropped, not waited for: only the new copy, credited to its own
    // application, and the old owner never finished.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "copied meanwhile");
    EXPECT_EQ(seen[0].app, (SourceApp{"org.example.Terminal", "Terminal"}));
    EXPECT_FALSE(owner.readAllStandardOutput().contains("handed over"));
    EXPECT_FALSE(monitor->isReading());
}

TEST_F(ClipboardMonitorX11, ACopyMadeWhilePausedDuringASlowHandOverIsNeverRead)
{
    bool paused = false;
    monitor->isPaused = [&] { return paused; };
    const qint64 before = pasteboard.changeCount();
    processes.helper({"--incr", "4000000", "150"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    ASSERT_TRUE(changedSince(before));
    monitor->poll();
    ASSERT_TRUE(monitor->isReading());
    xclip("kept");
    monitor->poll();
    paused = true;
    xclip("hunter2");
    monitor->poll();
    paused = false;
    ASSERT_TRUE(spinUntil([&] { return !monitor->isReading(); })) << "the slow read went on";
    // The case itself: no read of the paused copy comes within a while, which is waited out (scaled).
    spinFor(scaledTimeout(300));
    // The copy before it is read only when its read came before the paused one: the slow read
    // ends at the change of hands, so it may have.
    for (const Seen& copy : seen)
        EXPECT_EQ(copy.text, "kept");
    EXPECT_LE(seen.size(), 1u);
}

TEST_F(ClipboardMonitorX11, AHandOverWithoutEndStopsAtTheLimitAndHoldsUpNoLaterCopy)
{
    constexpr qsizetype limit = 8 << 20;
    pasteboard.setReadLimit(limit);
    const qint64 before = pasteboard.changeCount();
    processes.helper({"--endless", "0"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    ASSERT_TRUE(changedSince(before));
    CapturedLog log;
    monitor->poll();
    ASSERT_TRUE(monitor->isReading());
    ASSERT_TRUE(spinUntil([&] { return !monitor->isReading(); })) << "the read followed the owner without end";
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log.lines.filter("holds more than 8 MiB, so it is not kept").size(), 1) << log.lines.join("\n").toStdString();

    xclip("after the endless one");
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "after the endless one");
}

TEST_F(ClipboardMonitorX11, TheTextWaitsForNoFormatItsOwnerRendersSlowly)
{
    pasteboard.setReadPatience(1000);
    struct Case {
        const char* format;
        const char* delay;
        /// Whether the format is asked for at all with text beside it.
        bool asked;
    };
    const Case cases[] = {
        {"image/png", "never", false},
        {"image/png", "3000", false},
        {"text/html", "never", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.delay);
        seen.clear();
        const qint64 before = pasteboard.changeCount();
        QProcess& owner = processes.helper({"--text-and", c.format, c.delay}, "owning", QStringLiteral(QB_SLOW_OWNER));
        ASSERT_TRUE(changedSince(before));
        CapturedLog log;
        poll(*monitor);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "text beside a picture");
        EXPECT_TRUE(seen[0].imageBytes.isEmpty());
        EXPECT_EQ(seen[0].formatting, std::nullopt);
        EXPECT_EQ(owner.readAllStandardOutput().contains("asked for"), c.asked);
        EXPECT_EQ(log.lines.filter("did not hand over text/html in time").size(), c.asked ? 1 : 0)
            << log.lines.join("\n").toStdString();
    }
}

TEST_F(ClipboardMonitorX11, AnOwnerThatNeverAnswersHoldsUpNeitherTheMainThreadNorTheNextCopy)
{
    pasteboard.setReadPatience(300);
    const qint64 before = pasteboard.changeCount();
    processes.helper({"--silent"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    ASSERT_TRUE(changedSince(before));
    monitor->poll();
    EXPECT_TRUE(monitor->isReading()) << "the poll waited on the owner";
    ASSERT_TRUE(spinUntil([&] { return !monitor->isReading(); })) << "the read never gave up";
    EXPECT_TRUE(seen.empty());

    pasteboard.setReadPatience(5000);
    xclip("after the silent one");
    poll(*monitor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "after the silent one");
}

} // namespace
