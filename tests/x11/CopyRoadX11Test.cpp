#include "X11Processes.h"
#include "api/ResourceFixture.h"

#include "clipboard/ClipboardCoordinator.h"
#include "platform/linux/TesseractTextRecognizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/SecretStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qb;
using namespace qbtest;

namespace {

Action action(const QString& name, ActionKind kind)
{
    Action made;
    made.name = name;
    made.kind = kind;
    return made;
}

Trigger trigger(const QString& name, const QString& pattern, QStringList actions)
{
    Trigger made;
    made.name = name;
    made.conditions = {TriggerCondition{.kind = ConditionKind::regexMatch, .source = pattern}};
    made.actionNames = std::move(actions);
    return made;
}

/// A locked vault of its own as the shared one while it lives: trigger walks read it.
class SharedVault {
public:
    SharedVault()
    {
        SecretStore::setShared(std::make_unique<SecretStore>(SecretStore::Services{
            m_folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr}));
    }
    ~SharedVault() { SecretStore::setShared(nullptr); }

private:
    QTemporaryDir m_folder;
};

/// Hears of the clipboard's new owners on a connection of its own, so that the program's
/// connection takes in nothing meanwhile: what the program has not heard of stays unheard.
class OwnerWatch {
public:
    OwnerWatch() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return;
        m_xfixesEvent = xfixes->first_event;
        std::free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        xcb_intern_atom_reply_t* clipboard =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr);
        if (!clipboard)
            return;
        m_clipboard = clipboard->atom;
        std::free(clipboard);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_xfixes_select_selection_input(m_connection, root, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        // A round trip: once answered, the server tells of every later owner.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_listening = true;
    }
    ~OwnerWatch() { xcb_disconnect(m_connection); }
    OwnerWatch(const OwnerWatch&) = delete;
    OwnerWatch& operator=(const OwnerWatch&) = delete;

    [[nodiscard]] bool listening() const { return m_listening; }

    /// The clipboard's owner now. The server tells of the owners before it first, and those are
    /// let go: `next` waits for a later one.
    xcb_window_t now()
    {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
        return owner;
    }

    /// Waits for the clipboard's next owner; 0 when none came in time.
    xcb_window_t next(int timeoutMs)
    {
        const QDeadlineTimer deadline(scaledTimeout(timeoutMs));
        while (m_listening) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
                const xcb_window_t owner = (event->response_type & 0x7f) == std::uint8_t(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
                                                   && notify->selection == m_clipboard
                                               ? notify->owner
                                               : 0;
                std::free(event);
                if (owner != 0)
                    return owner;
            }
            if (deadline.hasExpired() || xcb_connection_has_error(m_connection))
                break;
            pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&ready, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return 0;
    }

private:
    xcb_connection_t* m_connection;
    std::uint8_t m_xfixesEvent = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    bool m_listening = false;
};

/// The real clipboard, monitor and coordinator, with copies made by xclip.
class CopyRoadX11 : public ResourceTestOn<X11Pasteboard> {
protected:
    X11Processes processes;
    SharedVault vault;

    void SetUp() override
    {
        ResourceTestOn<X11Pasteboard>::SetUp();
        Action at = action("at", ActionKind::substitute);
        at.pattern = "(\\w+)@(\\w+)";
        at.replacement = "$2 at $1";
        Action a = action("a", ActionKind::concat);
        a.concatText = "-a";
        Action b = action("b", ActionKind::concat);
        b.concatText = "-b";
        Action slow = action("slow", ActionKind::script);
        slow.script = "sleep 1; printf '%s!' \"$(cat)\"";
        state.setActions({at, a, b, slow});
        state.setTriggers({trigger("Mail", "@", {"at"}), trigger("A", "^go$", {"a"}), trigger("B", "^go", {"b"}),
                           trigger("Slow", "^slow", {"slow"})});
        coordinator.start();
    }
    void TearDown() override { leaveClipboardEmpty(pasteboard); }

    void copy(const QByteArray& text) { processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i"}, text); }
    [[nodiscard]] const Entry* entryWith(const QString& firstValue) const
    {
        for (const Entry& entry : state.history())
            if (entry.versions.back().value == firstValue)
                return &entry;
        return nullptr;
    }
    /// Waits until the copy's entry exists and its trigger walk, if any, has been applied.
    bool settled(const QString& firstValue)
    {
        return spinUntil([&] { return entryWith(firstValue) && !coordinator.isProcessing(); }, 10000);
    }
};

TEST_F(CopyRoadX11, TriggersChangeCopiesOnTheClipboardAndInTheHistory)
{
    copy("a@b c@d");
    ASSERT_TRUE(settled("a@b c@d"));
    const Entry* mail = entryWith("a@b c@d");
    EXPECT_EQ(mail->value(), "b at a d at c");
    EXPECT_EQ(mail->current().source, std::optional<QString>("Mail"));
    EXPECT_EQ(processes.paste(), "b at a d at c");

    copy("go");
    ASSERT_TRUE(settled("go"));
    EXPECT_EQ(entryWith("go")->value(), "go-a-b");
    EXPECT_EQ(entryWith("go")->current().source, std::optional<QString>("A › B"));
    EXPECT_EQ(processes.paste(), "go-a-b");
    // The result written is the program's own: the poll never takes it for a copy.
    monitor.poll();
    EXPECT_EQ(state.history().size(), 2u);
}

TEST_F(CopyRoadX11, ACopyIsInTheHistoryAsSoonAsTheServerTellsOfIt)
{
    // XFixes tells of the new owner: no timer polls, and the read follows the announcement.
    ASSERT_TRUE(pasteboard.announcesChanges());
    ASSERT_EQ(monitor.timer(), nullptr);
    const qint64 before = pasteboard.changeCount();
    QElapsedTimer sinceChange;
    copy("heard, not polled");
    ASSERT_TRUE(spinUntil([&] {
        if (!sinceChange.isValid() && pasteboard.changeCount() > before)
            sinceChange.start();
        return entryWith("heard, not polled") != nullptr;
    }));
    ASSERT_TRUE(sinceChange.isValid());
    // Nothing polled (no timer, no call): the announcement alone brought the read. How soon is
    // the machine's pace, shown rather than bounded.
    std::printf("the copy was in the history %lld ms after the server told of it\n",
                static_cast<long long>(sinceChange.elapsed()));
    // Read once: the change is consumed, so a further look finds nothing new.
    monitor.poll();
    EXPECT_EQ(state.history().size(), 1u);
}

TEST_F(CopyRoadX11, ALateWalkLeavesTheNewerCopyOnTheClipboard)
{
    // The copies in the order their walks changed them.
    QStringList applied;
    QObject::connect(&state, &AppState::historyChanged, [&] {
        for (const Entry& entry : state.history())
            if (entry.versions.size() == 2 && !applied.contains(entry.versions.back().value))
                applied.append(entry.versions.back().value);
    });
    copy("slow A");
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow A") != nullptr; }));
    ASSERT_TRUE(coordinator.isProcessing());
    // The second copy comes while the first walk is still out (its script sleeps a second).
    copy("slow B");
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow B") != nullptr; }));
    ASSERT_TRUE(settled("slow B"));
    ASSERT_TRUE(spinUntil([&] { return entryWith("slow B")->versions.size() == 2; }, 5000));

    EXPECT_EQ(processes.paste(), "slow B!");
    const Entry* a = entryWith("slow A");
    const Entry* b = entryWith("slow B");
    ASSERT_EQ(a->versions.size(), 2);
    EXPECT_EQ(a->value(), "slow A!");
    EXPECT_EQ(b->value(), "slow B!");
    EXPECT_EQ(applied, (QStringList{"slow A", "slow B"}));
}

TEST_F(CopyRoadX11, APausedRecordingKeepsNoCopy)
{
    EXPECT_FALSE(call("PUT", "/v1/recording", R"({"enabled":false})").at("recording").as_bool());
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Recording paused — copies are not being kept",
                                                              Notices::Tone::warning, 2.5}));
    const qint64 before = pasteboard.changeCount();
    copy("while paused");
    ASSERT_TRUE(spinUntil([&] { return monitor.lastChangeCount() > before; }));
    EXPECT_TRUE(state.history().empty());
}

// An application takes the clipboard and the program writes before it has heard of that: Qt's
// claim, dated by the last event the program handled, is older and the server refuses it. The
// write still holds the clipboard, and keeps it once the program hears of the loss it answered,
// whether the clipboard was another application's before or the program's own.
TEST_F(CopyRoadX11, AWriteTakesTheClipboardFromACopyNotYetHeardOf)
{
    OwnerWatch owners;
    ASSERT_TRUE(owners.listening());
    QTemporaryFile theirs;
    ASSERT_TRUE(theirs.open());
    theirs.write("theirs");
    theirs.close();
    for (const bool ownBefore : {false, true}) {
        SCOPED_TRACE(ownBefore ? "the program's own write before" : "another application's copy before");
        const qint64 count = pasteboard.changeCount();
        if (ownBefore)
            ASSERT_TRUE(pasteboard.writeText(QStringLiteral("ours before")));
        else
            copy("another copy before");
        ASSERT_TRUE(spinUntil([&] { return pasteboard.changeCount() > count && !monitor.isReading(); }));
        const xcb_window_t before = owners.now();

        // Its text comes from a file: nothing is handled here until the write.
        processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i", theirs.fileName()});
        const xcb_window_t taken = owners.next(10000);
        ASSERT_NE(taken, 0u) << "the application did not take the clipboard";
        ASSERT_NE(taken, before);

        EXPECT_TRUE(pasteboard.writeText(QStringLiteral("ours")));
        EXPECT_TRUE(pasteboard.holdsOwnWrite());
        // Served once the program has heard of the application's copy (and of the program's
        // earlier write's loss, which Qt dates later than its own claim).
        EXPECT_EQ(processes.paste(), "ours");
        EXPECT_TRUE(pasteboard.holdsOwnWrite());
    }
}

// Ctrl+C Ctrl+C in another application, which copies the selection at each press. Its second
// copy can take the clipboard after the join is decided and before it is written, while the
// program has not heard of it yet: the program's claim, dated by what it last heard, is older.
// The join still ends on the clipboard, the program's, and that second copy is no entry.
TEST_F(CopyRoadX11, ADoubleCopysJoinTakesTheClipboardFromASecondCopyNotYetHeardOf)
{
    OwnerWatch owners;
    ASSERT_TRUE(owners.listening());
    copy("before");
    ASSERT_TRUE(settled("before"));
    // The first press, then its copy, held back until the gesture is decided; its text is read.
    coordinator.copyChordPressed(0);
    copy("selected");
    ASSERT_TRUE(spinUntil([&] { return coordinator.pendingCopies() == 1 && !monitor.isReading(); }));
    for (int round = 0; round < 3; ++round) {
        ClipboardCoordinator::copyQueue().drain();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(coordinator.pendingCopies(), 1);
    const xcb_window_t firstCopy = owners.now();

    // The second press's copy; its text comes from a file, so nothing is handled here to hand
    // it over, and the program hears of nothing until the join is written.
    QTemporaryFile selection;
    ASSERT_TRUE(selection.open());
    selection.write("selected");
    selection.close();
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i", selection.fileName()});
    const xcb_window_t secondCopy = owners.next(10000);
    ASSERT_NE(secondCopy, 0u) << "the second copy did not take the clipboard";
    ASSERT_NE(secondCopy, firstCopy);

    coordinator.appendNextCopy(0);
    EXPECT_TRUE(pasteboard.holdsOwnWrite()) << "the join's write did not take the clipboard";
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Appended to the copy before it — both are on the clipboard",
                                                              Notices::Tone::plain, 2.5}));

    // Another application reads the join; the second copy, heard of now, is kept nowhere.
    EXPECT_EQ(processes.paste(), "before\nselected");
    ASSERT_TRUE(spinUntil([&] { return !coordinator.isProcessing() && !monitor.isReading(); }));
    EXPECT_TRUE(pasteboard.holdsOwnWrite());
    QStringList values;
    for (const Entry& entry : state.history())
        values.append(entry.value());
    EXPECT_EQ(values, QStringList{"before\nselected"});
}

TEST(CopyRoadImagesX11, AnImageCopyIsKeptByItsDigestAndItsWordsAreRead)
{
    SharedVault vault;
    QTemporaryDir folder;
    AppState state(AppState::Environment{.dataFolder = folder.path()});
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor(pasteboard, state.imageStore());
    TesseractTextRecognizer recognizer;
    ClipboardCoordinator coordinator(state, {.monitor = monitor, .recognizer = &recognizer});
    coordinator.start();

    QImage image(640, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(96);
    painter.setFont(font);
    painter.drawText(60, 140, QStringLiteral("QUILL"));
    painter.end();
    const QString path = folder.filePath("quill.png");
    ASSERT_TRUE(image.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    X11Processes processes;
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path});
    ASSERT_TRUE(spinUntil([&] { return !state.history().empty(); }));
    const Entry entry = state.history().front();
    ASSERT_TRUE(entry.isImage());
    EXPECT_EQ(entry.current().image->file,
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + ".png");
    ASSERT_TRUE(spinUntil([&] { return state.history().front().current().image->text.has_value(); }, 30000));
    EXPECT_TRUE(state.history().front().current().image->text->contains("QUILL"))
        << state.history().front().current().image->text->toStdString();
    leaveClipboardEmpty(pasteboard);
}

} // namespace
