/*
 * Runs a ClipboardCoordinator against an in-memory pasteboard, text recognizer and notice
 * recorder, and checks what reaches the clipboard, the history, the sounds and the notices. A test
 * puts data on the pasteboard and polls the monitor by hand; the copy then goes through the shared
 * copy queue and back to the main thread, where it is recorded and its triggers are walked.
 * Because those steps are asynchronous, tests wait with recorded(), settle() or readAll() before
 * they look at the result. The second fixture adds entries put straight into the history, and
 * actions run on demand.
 */
#include "store/VaultStateFixture.h"

#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/PasteQueue.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryTextRecognizer.h"
#include "support/FullDisk.h"
#include "support/RecordingNotices.h"
#include "util/SerialQueue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>

#include <memory>

using namespace qb;
using namespace qbtest;

// Readable failure messages for the records these tests compare.
namespace qb {
// The printers for these records sit in namespace qb because googletest finds PrintTo by
// argument-dependent lookup, in the namespace of the type printed. In the anonymous namespace
// below they would be passed over, and a failed comparison would fall back to a less readable
// form.
void PrintTo(SoundEvent event, std::ostream* out)
{
    *out << json::rawValue(event).toStdString();
}

void PrintTo(const ListProgress& progress, std::ostream* out)
{
    *out << "element " << progress.position << " of [" << progress.elements.join(QStringLiteral(", ")).toStdString()
         << ']';
}

void PrintTo(const Formatting& formatting, std::ostream* out)
{
    *out << '{';
    // Types print in the order of the map's keys, so two equal formattings print alike. The
    // qualified ::PrintTo picks the printer for byte arrays in the global namespace, apart from
    // the overloads declared here in qb.
    for (const auto& [type, bytes] : formatting.shapes) {
        *out << ' ' << type.toStdString() << ": ";
        ::PrintTo(bytes, out);
    }
    *out << " }";
}
} // namespace qb

namespace {

using Tone = Notices::Tone;
using Shown = RecordingNotices::Shown;

// Fields that belong to one kind of action, such as the pattern or the script, keep their defaults
// here; the helpers below, or the test itself, fill them in.
Action action(const QString& name, ActionKind kind)
{
    Action made;
    made.name = name;
    made.kind = kind;
    return made;
}

// The pattern is a regular expression and the replacement may name its groups: "(\w+)@(\w+)" with
// "$2 at $1" turns "a@b" into "b at a".
Action substitution(const QString& name, const QString& pattern, const QString& replacement)
{
    Action made = action(name, ActionKind::substitute);
    made.pattern = pattern;
    made.replacement = replacement;
    return made;
}

Action scriptAction(const QString& name, const QString& script)
{
    Action made = action(name, ActionKind::script);
    made.script = script;
    return made;
}

// A trigger refers to its actions by name and holds none of them, so a test has to install actions
// of the same names with setActions for the trigger to change anything.
Trigger trigger(const QString& name, const QString& pattern, QStringList actions)
{
    Trigger made;
    made.name = name;
    made.conditions = {TriggerCondition{.kind = ConditionKind::regexMatch, .source = pattern}};
    made.actionNames = std::move(actions);
    return made;
}

// Builds a real encoded picture, since bytes that cannot be decoded are turned away. Equal sizes
// give the same picture, which tests use to copy an image twice; another width gives a different
// picture and so another entry.
QByteArray pngBytes(int width = 4, int height = 3)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Keeps the copy queue busy until released (at the latest when it goes), so that every copy
/// handed over meanwhile is on its way at once.
class CopyQueueHold {
public:
    // Posts a job that blocks in acquire() on a semaphore holding no permits. Jobs posted after it
    // wait behind it, because the queue is serial.
    CopyQueueHold()
    {
        ClipboardCoordinator::copyQueue().post([gate = m_gate] { gate->acquire(); });
    }
    ~CopyQueueHold() { release(); }
    CopyQueueHold(const CopyQueueHold&) = delete;
    CopyQueueHold& operator=(const CopyQueueHold&) = delete;
    void release()
    {
        // The exchange lets release() run once by hand and again from the destructor while giving
        // out a single permit, which is what the one blocked job takes.
        if (!std::exchange(m_released, true))
            m_gate->release();
    }

private:
    // Shared with the posted job, which holds its own reference: the job may still be inside
    // acquire() when the hold is destroyed, and the semaphore must outlive it.
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

// The order of the fields matters. The monitor refers to the pasteboard, the paste queue writes
// through the monitor, and the coordinator is given all of these, so each is declared after what
// it uses and destroyed before it.
class ClipboardCoordinatorTest : public VaultStateTest {
protected:
    ClipboardCoordinatorTest()
    {
        // The timer is cut off after start(), so that connections made by then go too. From here
        // on a poll happens when a test asks for one, and no poll can slip in between two steps of
        // a test.
        coordinator.start();
        monitor.timer()->disconnect();
    }

    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state->imageStore()};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    // Set to false, it makes the paste queue's watch service refuse, as on a system where pastes
    // cannot be noticed; the rest of a list then has no way to follow.
    bool canWatch = true;
    // The callback the paste queue left with its watch service. Calling it plays a paste by the
    // user; its being empty shows that the queue stopped watching or was refused.
    std::function<void()> onPaste;
    PasteQueue queue{PasteQueue::Services{
        .write = [this](const QString& element, bool concealed) { monitor.write(element, std::nullopt, concealed); },
        .watch =
            [this](std::function<void()> callback) {
                // The stored callback and the returned answer come from the same flag, so a
                // refused watch leaves no callback behind from an earlier list.
                onPaste = canWatch ? std::move(callback) : nullptr;
                return canWatch;
            },
        .unwatch = [this] { onPaste = nullptr; },
        .notices = notices}};
    MemoryTextRecognizer recognizer;
    std::vector<SoundEvent> sounds;
    // One element for each paste the coordinator asked for. Nothing is really pasted, so tests
    // compare the size before and after a step.
    std::vector<std::optional<Workspace::Application>> pastes;
    ClipboardCoordinator coordinator{
        *state, ClipboardCoordinator::Services{
                    .monitor = monitor,
                    .notices = notices,
                    .pasteQueue = &queue,
                    .recognizer = &recognizer,
                    .playSound = [this](SoundEvent event) { sounds.push_back(event); },
                    .paste = [this](const std::optional<Workspace::Application>& into) { pastes.push_back(into); }}};

    /// Another application copies the text, and the monitor's next poll hands it over.
    void handOver(const QString& text, std::map<QString, QByteArray> more = {})
    {
        // The text joins the other types in one pasteboard change, so the monitor sees a single
        // copy with several shapes. Text already given under the plain-text type would be
        // replaced. The copy has been handed over when this returns, but need not be recorded yet.
        more[QStringLiteral("public.utf8-plain-text")] = text.toUtf8();
        pasteboard.copy(more);
        monitor.poll();
    }
    // Offers the bytes under the PNG type alone, with no text beside them, whether or not they
    // really are a picture.
    void handOverImage(const QByteArray& bytes)
    {
        pasteboard.copy({{QStringLiteral("public.png"), bytes}});
        monitor.poll();
    }
    /// The same, waiting until the copy is recorded (its trigger walk may still be out).
    void copy(const QString& text, std::map<QString, QByteArray> more = {})
    {
        handOver(text, std::move(more));
        recorded();
    }
    void copyImage(const QByteArray& bytes)
    {
        handOverImage(bytes);
        recorded();
    }
    /// Lets the copy queue read every copy handed over and hand it back.
    void readAll()
    {
        // Draining finishes the reading, but the results come back through the main thread's event
        // loop, so events must be processed as well. The rounds repeat in case handling one result
        // posts more work. Unlike recorded(), this does not wait for a copy that is held back for
        // a gesture.
        for (int round = 0; round < 3; ++round) {
            ClipboardCoordinator::copyQueue().drain();
            QCoreApplication::processEvents();
        }
    }
    // A failed ASSERT inside this helper, or in settle(), leaves the helper and not the test that
    // called it, so the test goes on and its later checks may fail as a consequence.
    void recorded() { ASSERT_TRUE(spinUntil([this] { return coordinator.pendingCopies() == 0; })); }
    // Waits for pending copies and for the trigger walks that follow them. The limit is longer
    // than in recorded() because walks may run scripts that sleep.
    void settle() { ASSERT_TRUE(spinUntil([this] { return !coordinator.isProcessing(); }, 15000)); }

    // Lists the current value of each entry, newest first. Earlier versions are left out; tests
    // that care for them look into versions.
    [[nodiscard]] QStringList historyValues() const
    {
        QStringList values;
        for (const Entry& entry : state->history())
            values.append(entry.value());
        return values;
    }
    // Gives an empty string both for empty text and for a clipboard with no text on it, so a
    // comparison with text proves something only when the expected text is not empty.
    [[nodiscard]] QString clipboardText() const { return pasteboard.text().value_or(QString()); }
    [[nodiscard]] std::optional<Shown> lastNotice() const
    {
        return notices->shown.empty() ? std::nullopt : std::optional(notices->shown.back());
    }
};

TEST_F(ClipboardCoordinatorTest, RecordsTextCopiesWithSoundAndEndsAListBeingDealt)
{
    // Beginning the list puts "one" on the clipboard and leaves "two" and "three" to be dealt,
    // hence the two remaining elements after the empty copy.
    queue.begin(ListValue{{"one", "two", "three"}});
    copy(QString());
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(state->history().empty());
    EXPECT_EQ(queue.remaining().size(), 2) << "an empty copy does nothing at all";

    // A copy with text in it ends the list: what remained is dropped and the watch is given up,
    // which empties onPaste. The progress is still there afterwards, at element 1 of 3, since no
    // paste moved it on.
    copy(QStringLiteral("hello"), {{QStringLiteral("public.html"), "<b>hello</b>"}});
    settle();
    ASSERT_EQ(historyValues(), QStringList{"hello"});
    EXPECT_EQ(state->history().front().current().formatting,
              (Formatting{{{QStringLiteral("public.html"), QByteArray("<b>hello</b>")}}}));
    EXPECT_EQ(sounds, std::vector<SoundEvent>{SoundEvent::copy});
    EXPECT_TRUE(queue.remaining().isEmpty());
    EXPECT_FALSE(onPaste) << "the copy ended the list";
    EXPECT_EQ(queue.progress(), (ListProgress{{"one", "two", "three"}, 1}));
}

TEST_F(ClipboardCoordinatorTest, TriggersChangeTheCopyOnTheClipboardAndInItsEntry)
{
    // The first pattern matches twice in "a@b c@d", giving "b at a d at c". The other two match
    // the end of the text and so append to it: "go" becomes "go-a" and then "go-a-b", which shows
    // that the second trigger works on the result of the first.
    state->setActions({substitution("at", "(\\w+)@(\\w+)", "$2 at $1"), substitution("a", "$", "-a"),
                       substitution("b", "$", "-b")});
    Trigger mail = trigger("Mail", "@", {"at"});
    state->setTriggers({mail, trigger("A", "^go", {"a"}), trigger("B", "^go", {"b"})});

    copy(QStringLiteral("a@b c@d"));
    settle();
    EXPECT_EQ(clipboardText(), "b at a d at c");
    ASSERT_EQ(state->history().size(), 1u);
    const Entry& mailed = state->history().front();
    EXPECT_EQ(mailed.value(), "b at a d at c");
    EXPECT_EQ(mailed.current().source, std::optional<QString>("Mail"));
    // Versions run from newest to oldest, so back() is the text as the user copied it and
    // current() is what the trigger made of it.
    EXPECT_EQ(mailed.versions.back().value, "a@b c@d");
    EXPECT_EQ(lastNotice(), (Shown{"Mail fired", Tone::plain, 2.5}));
    EXPECT_EQ(sounds, (std::vector<SoundEvent>{SoundEvent::copy, SoundEvent::trigger}));

    copy(QStringLiteral("go"));
    settle();
    EXPECT_EQ(clipboardText(), "go-a-b");
    // When several triggers fire on one copy they share a single version and a single notice,
    // their names joined in the order they ran.
    EXPECT_EQ(state->history().front().current().source, std::optional<QString>("A › B"));
    EXPECT_EQ(lastNotice(), (Shown{"A › B fired", Tone::plain, 2.5}));

    // Nothing fires: the copy stays as the user made it, with no notice and no trigger sound.
    const auto shownBefore = notices->shown.size();
    copy(QStringLiteral("plain"));
    settle();
    EXPECT_EQ(state->history().front().versions.size(), 1u);
    EXPECT_EQ(notices->shown.size(), shownBefore);
}

TEST_F(ClipboardCoordinatorTest, TriggerOutcomesDecideWhatTheEntryKeepsAndWhatIsSaid)
{
    state->setActions({action("drop", ActionKind::forget), action("plain", ActionKind::plainText),
                       scriptAction("fail", "exit 3")});
    struct Case {
        QString text;
        QStringList actions;
        bool kept;
        std::optional<Shown> notice;
    };
    const std::vector<Case> cases{
        {"x forget", {"drop"}, false, Shown{"T fired — not kept in the history", Tone::plain, 2.5}},
        {"x plain", {"plain"}, true, Shown{"T fired — kept as plain text", Tone::plain, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        state->setTriggers({trigger("T", "^x", c.actions)});
        copy(c.text);
        settle();
        // Looks at the newest entry alone: the copy counts as kept when its text is on top. A
        // forgotten copy leaves an empty history, or an older entry with other text.
        EXPECT_EQ(!state->history().empty() && state->history().front().value() == c.text, c.kept);
        EXPECT_EQ(clipboardText(), c.text) << "the result is written even when the copy is forgotten";
        EXPECT_EQ(lastNotice(), c.notice);
    }

    // Only assignments: the trigger sound, the variable stored, nothing said.
    Action saver = action("save", ActionKind::pipeline);
    saver.pipeline = " > $saved";
    state->setActions({saver, scriptAction("warn", "echo careful >&2; printf changed")});
    state->setTriggers({trigger("T", "^x", {"save"})});
    // Both records are emptied so that the checks below count from here. The notices stay
    // uncleared for the next step too, which relies on this one having added none.
    notices->shown.clear();
    sounds.clear();
    copy(QStringLiteral("x saved"));
    settle();
    ASSERT_TRUE(variable("saved"));
    EXPECT_EQ(variable("saved")->value(), "x saved");
    EXPECT_EQ(sounds, (std::vector<SoundEvent>{SoundEvent::copy, SoundEvent::trigger}));
    EXPECT_TRUE(notices->shown.empty());

    // A warning holds back the notice naming the trigger, whatever the trigger changed.
    state->setTriggers({trigger("T", "^x", {"warn"})});
    // The script writes to standard error yet exits with 0, so its output "changed" is taken as
    // the result and the message becomes a warning. One notice in total means that no "T fired"
    // came with it.
    copy(QStringLiteral("x warned"));
    settle();
    EXPECT_EQ(state->history().front().value(), "changed");
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown[0].tone, Tone::warning);

    // An error shows first; the notice naming the trigger follows it.
    state->setActions({scriptAction("fail", "exit 3"), substitution("up", "x", "X")});
    state->setTriggers({trigger("T", "^x", {"fail", "up"})});
    notices->shown.clear();
    // The failed script does not end the walk: the next action gets the text unchanged and turns
    // "x fail" into "X fail". This is why the failure and the trigger's own notice both appear.
    copy(QStringLiteral("x fail"));
    settle();
    EXPECT_EQ(notices->shown, (std::vector<Shown>{{"T › fail: Script exited with code 3.", Tone::failure, 2.5},
                                                  {"T fired", Tone::plain, 2.5}}));
    EXPECT_EQ(clipboardText(), "X fail");
}

TEST_F(ClipboardCoordinatorTest, EveryCopyWalksInOrderAndALateResultLeavesANewerCopyOnTheClipboard)
{
    // Appends "!" to its input after half a second, long enough for a second copy to be recorded
    // while the first walk is still running.
    state->setActions({scriptAction("slow", "sleep 0.5; printf '%s!' \"$(cat)\"")});
    state->setTriggers({trigger("Slow", ".", {"slow"})});
    QStringList applied;
    // Notes an entry's original text the first time the entry is seen with two versions, that is,
    // when its walk has been applied. The contents of the history alone could not show this order,
    // as it lists entries by when they were copied.
    QObject::connect(state.get(), &AppState::historyChanged, [&] {
        for (const Entry& entry : state->history())
            if (entry.versions.size() == 2 && !applied.contains(entry.versions.back().value))
                applied.append(entry.versions.back().value);
    });
    copy(QStringLiteral("A"));
    // The copy is already recorded here, so what still counts as processing is its walk. Without
    // this check, the second copy might come after the first had finished, and the test would
    // prove nothing.
    ASSERT_TRUE(coordinator.isProcessing());
    copy(QStringLiteral("B"));
    settle();

    EXPECT_EQ(clipboardText(), "B!") << "A's result must not replace the newer copy";
    ASSERT_EQ(historyValues(), (QStringList{"B!", "A!"}));
    for (const Entry& entry : state->history()) {
        EXPECT_EQ(entry.versions.size(), 2);
        EXPECT_EQ(entry.current().source, std::optional<QString>("Slow"));
    }
    EXPECT_EQ(applied, (QStringList{"A", "B"})) << "A's walk is applied first";
}

TEST_F(ClipboardCoordinatorTest, AWaitingCopyWhoseEntryIsGoneIsNotWalked)
{
    state->setActions({scriptAction("slow", "sleep 0.3; printf '%s!' \"$(cat)\"")});
    state->setTriggers({trigger("Slow", ".", {"slow"})});
    copy(QStringLiteral("A"));
    copy(QStringLiteral("B"));
    // The front entry is B, whose walk waits behind A's sleeping script. Removing it now tests the
    // walk that has not begun; A's carries on and yields "A!".
    state->clearing().forget(state->history().front().id);
    settle();
    EXPECT_EQ(historyValues(), QStringList{"A!"});

    // Nor does an entry removed while its walk runs come back with the result.
    copy(QStringLiteral("C"));
    state->clearing().forget(state->history().front().id);
    settle();
    EXPECT_EQ(historyValues(), QStringList{"A!"});
}

TEST_F(ClipboardCoordinatorTest, CopiesMadeWhileABigCopyIsReadAreKeptInTheOrderMade)
{
    copy(QStringLiteral("older"));
    // The entry's id is kept to tell a refreshed entry from a new one with the same text, which
    // its value could not show.
    const QUuid older = state->history().front().id;
    // What each change of the history brought to the top.
    QStringList tops;
    QObject::connect(state.get(), &AppState::historyChanged, [&] {
        const Entry& top = state->history().front();
        const QString seen = top.isImage() ? QStringLiteral("<image>") : top.value().left(8);
        // One copy may change the history more than once, so repeats of the same top are folded
        // together. What remains is the order in which copies arrived at the top.
        if (tops.isEmpty() || tops.back() != seen)
            tops.append(seen);
    });
    // The text is 4 characters and 500,000 emoji. Each emoji takes two UTF-16 units, so it is
    // 1,000,004 units long, and the 8 units used as its label are "big " and two whole emoji, with
    // no surrogate pair cut in half.
    const QString big = QStringLiteral("big ") + QStringLiteral("\U0001F600").repeated(500'000);

    CopyQueueHold hold;
    handOver(big);
    handOverImage(pngBytes());
    handOver(QStringLiteral("older")); // a buffer of its own, equal to the entry's
    handOver(QStringLiteral("small"));
    EXPECT_EQ(historyValues(), QStringList{"older"}) << "nothing is recorded ahead of the copy being read";
    EXPECT_EQ(coordinator.pendingCopies(), 4);
    EXPECT_TRUE(coordinator.isProcessing());
    // The four sounds are those of the first "older" and of the three texts handed over since. The
    // image is not among them: it has made no sound while it is still unread.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SoundEvent::copy), 4) << "each text copy is heard at once";
    hold.release();
    settle();

    // The four arrive in the order they were made, though the small ones take far less reading
    // than the big one. The second "older" comes to the top in its turn, without a new entry.
    EXPECT_EQ(tops, (QStringList{big.left(8), "<image>", "older", "small"}));
    ASSERT_EQ(state->history().size(), 4u);
    EXPECT_EQ(state->history()[0].value(), "small");
    EXPECT_EQ(state->history()[1].id, older) << "the repeat refreshes the entry it repeats";
    EXPECT_EQ(state->history()[1].versions.size(), 1u);
    EXPECT_TRUE(state->history()[2].isImage());
    EXPECT_EQ(state->history()[3].value(), big);
}

TEST_F(ClipboardCoordinatorTest, TheEndOfTheRunRecordsTheCopiesStillOnTheirWay)
{
    copy(QStringLiteral("kept"));
    {
        CopyQueueHold hold;
        handOver(QStringLiteral("one"));
        handOver(QStringLiteral("kept"));
        handOver(QStringLiteral("two"));
        // The queue is still blocked at this point and is freed when the scope ends, so
        // recordPending() has to finish the copies on this thread. If it waited for the queue, the
        // test would hang here.
        coordinator.recordPending();
        EXPECT_EQ(coordinator.pendingCopies(), 0);
        // The repeated "kept" moves its old entry above "one" in place of adding another, so three
        // copies on their way leave three entries in all.
        EXPECT_EQ(historyValues(), (QStringList{"two", "kept", "one"}));
    }
    // What the queue then hands back finds its copies recorded and changes nothing.
    ClipboardCoordinator::copyQueue().drain();
    settle();
    EXPECT_EQ(historyValues(), (QStringList{"two", "kept", "one"}));
}

TEST_F(ClipboardCoordinatorTest, ADoubleCopyJoinsTheCopyBeforeItWithinItsWindowOnly)
{
    copy(QStringLiteral("first"));
    // Marks the next copy as the second half of a double copy. The mark is measured against the
    // fixture's clock, which the test moves by hand, so no real time has to pass.
    coordinator.appendNextCopy();
    advance(1);
    copy(QStringLiteral("second"));
    settle();
    EXPECT_EQ(historyValues(), QStringList{"first\nsecond"});
    EXPECT_EQ(clipboardText(), "first\nsecond");
    EXPECT_EQ(lastNotice(), (Shown{"Appended to the copy before it — both are on the clipboard", Tone::plain, 2.5}));

    coordinator.appendNextCopy();
    clock = clock.addMSecs(1600);
    copy(QStringLiteral("late"));
    // Two copies follow the expired mark, to show that it is dropped for good: neither the first
    // copy after it nor the next one is joined.
    copy(QStringLiteral("later"));
    settle();
    EXPECT_EQ(historyValues(), (QStringList{"later", "late", "first\nsecond"})) << "the late mark is gone";

    // An image uses up the mark although it cannot be joined. The text copied after it therefore
    // stands on its own, where a mark carried over would have joined it to an earlier copy.
    coordinator.appendNextCopy();
    copyImage(pngBytes());
    EXPECT_EQ(notices->shown.at(notices->shown.size() - 1).text,
              "An image cannot be appended to the copy before it, so it was kept on its own.");
    copy(QStringLiteral("after the image"));
    settle();
    EXPECT_EQ(state->history().front().value(), "after the image");

    state->setRecording(false);
    coordinator.appendNextCopy();
    EXPECT_EQ(lastNotice(),
              (Shown{"Recording is paused — a copy would not be kept, so there is nothing to append it to",
                     Tone::warning, 2.5}));
}

TEST_F(ClipboardCoordinatorTest, AJoinWhoseWriteAnotherCopyOvertookIsNotSaidToBeOnTheClipboard)
{
    copy(QStringLiteral("first"));
    coordinator.appendNextCopy();
    // Arranged before the copy, because the joined text is written while that copy is being
    // handled. The join itself still goes through, so the history and the clipboard end up
    // different.
    pasteboard.overtakeNextWrite({.text = QStringLiteral("elsewhere")});
    copy(QStringLiteral("second"));
    settle();
    EXPECT_EQ(historyValues(), QStringList{"first\nsecond"});
    EXPECT_EQ(clipboardText(), "elsewhere");
    EXPECT_EQ(lastNotice(), (Shown{"Appended to the copy before it — another copy took the clipboard meanwhile, so the "
                                   "joined text is in the history only",
                                   Tone::warning, 2.5}));
}

TEST_F(ClipboardCoordinatorTest, ADoubleCopyLeavesOneEntryTheJoinedOneWhateverOrderItsPartsComeIn)
{
    // An application copies at each press of Ctrl+C Ctrl+C; the clipboard owner of each copy is
    // dated by its press. The keyboard tells of the presses before or after their copies are read.
    // A trigger that would fire on the selection shows that the gesture's copy never walks them.
    state->setActions({substitution("shout", "selected", "SELECTED")});
    state->setTriggers({trigger("Shout", "selected", {"shout"})});
    // Says whether the keyboard's report of a press reaches the coordinator before or after the
    // copy that press made. Two presses give the four combinations tried below.
    enum Told { beforeItsCopy, afterItsCopy };
    struct Case {
        const char* what;
        Told firstPress;
        Told secondPress;
    };
    // The base time of a case. The earlier copy is dated 600 before it, the first press falls on
    // it and the second 200 after it; adding 5000 for the next case keeps its times clear of this
    // one's.
    std::uint32_t at = 1000;
    for (const Case& c : {Case{"told before each copy", beforeItsCopy, beforeItsCopy},
                          Case{"the second copy read first", beforeItsCopy, afterItsCopy},
                          Case{"the first copy read first", afterItsCopy, beforeItsCopy},
                          Case{"both copies read first", afterItsCopy, afterItsCopy}}) {
        SCOPED_TRACE(c.what);
        state->setHistory({});
        pasteboard.setChangeTime(at - 600);
        copy(QStringLiteral("before"));
        settle();
        // The sounds of the earlier copy are dropped here, so that the count at the end covers the
        // gesture and nothing else.
        sounds.clear();
        {
            // The first copy is still being read when its press is told of.
            CopyQueueHold hold;
            if (c.firstPress == beforeItsCopy)
                coordinator.copyChordPressed(at);
            pasteboard.setChangeTime(at);
            handOver(QStringLiteral("selected"));
            if (c.firstPress == afterItsCopy)
                coordinator.copyChordPressed(at);
        }
        // Waiting with recorded() would not do here: it waits until nothing is pending, and the
        // first copy is meant to stay pending until the gesture is decided.
        readAll();
        ASSERT_EQ(coordinator.pendingCopies(), 1);
        EXPECT_EQ(historyValues(), QStringList{"before"}) << "the first copy waits for the gesture";
        pasteboard.setChangeTime(at + 200);
        if (c.secondPress == beforeItsCopy)
            coordinator.appendNextCopy(at + 200);
        handOver(QStringLiteral("selected"));
        if (c.secondPress == afterItsCopy)
            coordinator.appendNextCopy(at + 200);
        settle();
        // The selection was copied twice but appears once. The second press turns the pair into a
        // single append, so neither "before\nselected\nselected" nor a separate "selected" is
        // left.
        EXPECT_EQ(historyValues(), QStringList{"before\nselected"});
        EXPECT_EQ(state->history().front().versions.size(), 2);
        EXPECT_EQ(clipboardText(), "before\nselected");
        EXPECT_EQ(lastNotice(), (Shown{"Appended to the copy before it — both are on the clipboard", Tone::plain, 2.5}));
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SoundEvent::trigger), 0);
        at += 5000;
    }
}

// On a busy machine the gesture can be decided after its first copy was recorded on its own: the
// keyboard tells of the first press after that copy, or the wait for the second press runs out
// before it is told of. The join still leaves one entry, the joined one; an entry of the selection
// from before the gesture stays.
TEST_F(ClipboardCoordinatorTest, ADoubleCopyDecidedAfterItsFirstCopyWasRecordedLeavesOneEntry)
{
    // The two ways in which the first copy can come to be recorded as an ordinary one before the
    // gesture is known. The enum after it says on which side of the second press the second copy
    // is read.
    enum FirstCopy { recordedBeforeThePress, recordedWhenTheWaitRanOut };
    enum SecondCopy { readAfterTheSecondPress, readBeforeTheSecondPress };
    struct Case {
        const char* what;
        FirstCopy first;
        SecondCopy second;
        bool selectionKeptBefore = false;
    };
    std::uint32_t at = 1000;
    for (const Case& c : {Case{"first press told late, second copy after", recordedBeforeThePress, readAfterTheSecondPress},
                          Case{"first press told late, second copy before", recordedBeforeThePress, readBeforeTheSecondPress},
                          Case{"the wait ran out, second copy after", recordedWhenTheWaitRanOut, readAfterTheSecondPress},
                          Case{"the wait ran out, second copy before", recordedWhenTheWaitRanOut, readBeforeTheSecondPress},
                          Case{"an entry of the selection from before", recordedBeforeThePress, readAfterTheSecondPress, true}}) {
        SCOPED_TRACE(c.what);
        state->setHistory({});
        if (c.selectionKeptBefore) {
            pasteboard.setChangeTime(at - 900);
            copy(QStringLiteral("selected"));
        }
        pasteboard.setChangeTime(at - 600);
        copy(QStringLiteral("before"));
        settle();

        pasteboard.setChangeTime(at);
        // Settling before the press is reported is what makes it late: nothing tells the
        // coordinator to hold the copy, so it records it as usual.
        if (c.first == recordedBeforeThePress) {
            copy(QStringLiteral("selected"));
            settle();
            coordinator.copyChordPressed(at);
        } else {
            // With the press reported first the copy is held. The history can reach two entries,
            // "before" and "selected", once the wait has run out. The case that starts with an
            // extra entry takes the other branch, so the count of two is not met early.
            coordinator.copyChordPressed(at);
            handOver(QStringLiteral("selected"));
            // The wait for the second press runs out.
            ASSERT_TRUE(spinUntil([&] { return historyValues().size() == 2; }, 5000));
        }
        ASSERT_EQ(historyValues().front(), "selected") << "the first copy was not recorded on its own";

        pasteboard.setChangeTime(at + 200);
        // The second copy repeats the text on top of the history, so until its press is told of it
        // looks like a plain repeat. The join must then still pair "before" with "selected".
        if (c.second == readBeforeTheSecondPress) {
            handOver(QStringLiteral("selected"));
            readAll();
            coordinator.appendNextCopy(at + 200);
        } else {
            coordinator.appendNextCopy(at + 200);
            // The first copy already supplies the text to append, so the join is complete before
            // the second copy is handed over. That copy, when it comes, has to be absorbed and not
            // recorded as a new "selected".
            settle();
            EXPECT_EQ(historyValues().front(), "before\nselected") << "the join waited for the second copy";
            handOver(QStringLiteral("selected"));
        }
        settle();
        // An entry of the selection that was there before the gesture is not the gesture's own, so
        // it must survive the join, just below the joined entry.
        const QStringList expected = c.selectionKeptBefore ? QStringList{"before\nselected", "selected"}
                                                           : QStringList{"before\nselected"};
        EXPECT_EQ(historyValues(), expected);
        EXPECT_EQ(state->history().front().versions.size(), 2);
        EXPECT_EQ(clipboardText(), "before\nselected");
        at += 5000;
    }
}

TEST_F(ClipboardCoordinatorTest, ACopyHeldForADoubleCopyThatDoesNotComeIsRecordedOnItsOwn)
{
    state->setActions({substitution("shout", "selected", "SELECTED")});
    state->setTriggers({trigger("Shout", "selected", {"shout"})});
    copy(QStringLiteral("before"));

    // Ctrl let go, or another key: the watcher says the gesture will not come.
    pasteboard.setChangeTime(1000);
    coordinator.copyChordPressed(1000);
    handOver(QStringLiteral("selected"));
    readAll();
    EXPECT_EQ(historyValues(), QStringList{"before"});
    // Frees the held copy at once and without a join. It then takes the ordinary path, its
    // triggers included, which a copy that is part of a gesture does not.
    coordinator.doubleCopyAbandoned();
    settle();
    EXPECT_EQ(historyValues(), (QStringList{"SELECTED", "before"})) << "recorded, and its triggers walked";

    // Ctrl held and nothing else: the wait runs out.
    pasteboard.setChangeTime(5000);
    coordinator.copyChordPressed(5000);
    handOver(QStringLiteral("held on"));
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(spinUntil([&] { return historyValues().contains(QStringLiteral("held on")); }, 5000));
    // The stopwatch starts after the press and the hand-over, so the time measured can be a little
    // shorter than the wait itself; the 100 ms make up for that.
    EXPECT_GE(waited.elapsed(), ClipboardCoordinator::gestureWaitMs - 100);

    // A copy whose owner is older than the press was not made by it, and the end of the run
    // records a copy still held.
    coordinator.copyChordPressed(9000);
    // Dated 8000, before the press at 9000, the copy is recorded straight away. The one dated 9000
    // matches the press and is held, so recordPending() has something to record.
    pasteboard.setChangeTime(8000);
    copy(QStringLiteral("older than the press"));
    EXPECT_EQ(state->history().front().value(), "older than the press");
    pasteboard.setChangeTime(9000);
    handOver(QStringLiteral("at the quit"));
    readAll();
    coordinator.recordPending();
    EXPECT_EQ(state->history().front().value(), "at the quit");
}

TEST_F(ClipboardCoordinatorTest, AMarkToldBeforeAnyCopyJoinsTheNextOneOnly)
{
    // No press told of: the mark waits for the copy, as ever; a copy older than the second
    // press is no part of the gesture.
    copy(QStringLiteral("before"));
    pasteboard.setChangeTime(5000);
    copy(QStringLiteral("one"));
    // The newest copy is dated 5000 and the press 5200, so "one" was there before the press and is
    // left as it is. The mark stays for the copy dated 5200, which gives "one\ntwo".
    coordinator.appendNextCopy(5200);
    EXPECT_EQ(state->history().front().value(), "one");
    pasteboard.setChangeTime(5200);
    copy(QStringLiteral("two"));
    settle();
    EXPECT_EQ(state->history().front().value(), "one\ntwo");

    pasteboard.setChangeTime(9000);
    copy(QStringLiteral("late"));
    // Here the copy was read before the mark and is dated 2000 after the press. That is too far
    // apart for the press to have made it, so it is not joined to the entry below it.
    coordinator.appendNextCopy(7000);
    settle();
    EXPECT_EQ(state->history().front().value(), "late");
}

TEST_F(ClipboardCoordinatorTest, ADoubleCopysSecondCopyStillOnItsWayIsJoinedWhenItsTurnComes)
{
    copy(QStringLiteral("before"));
    CopyQueueHold hold;
    pasteboard.setChangeTime(1200);
    handOver(QStringLiteral("selected"));
    // The press is told of while its copy is stuck in the queue, and no first press was reported
    // at all. The copy has to be joined once it is read, by its date of 1200, and not be recorded
    // on its own first.
    coordinator.appendNextCopy(1200);
    hold.release();
    settle();
    EXPECT_EQ(historyValues(), QStringList{"before\nselected"});
    EXPECT_EQ(clipboardText(), "before\nselected");
}

TEST_F(ClipboardCoordinatorTest, AGatheringKeepsFiftyAndDealsThemOut)
{
    coordinator.toggleCollecting();
    EXPECT_EQ(lastNotice(), (Shown{"Gathering copies — Ctrl+Alt+A again to paste them back", Tone::plain, 2.5}));
    // One copy more than a gathering holds. The notice comes with the 50th, when it becomes full;
    // the 51st is still recorded in the history, hence 51 entries there and 50 elements in the
    // list.
    for (int i = 1; i <= 51; ++i) {
        copy(QStringLiteral("copy %1").arg(i));
        if (i == 50) {
            EXPECT_EQ(lastNotice(), (Shown{"Gathered 50 — the most one run keeps", Tone::warning, 2.5}));
        }
    }
    settle();
    EXPECT_EQ(state->history().size(), 51u);
    coordinator.toggleCollecting();
    // Ending the gathering stores it as a list in the variable "_" and deals the first element at
    // once, so "copy 1" replaces "copy 51" on the clipboard.
    const Entry* gathered = variable(QStringLiteral("_"));
    ASSERT_TRUE(gathered);
    ASSERT_TRUE(gathered->current().list);
    EXPECT_EQ(gathered->current().list->elements.size(), 50);
    EXPECT_EQ(gathered->current().source, std::optional<QString>("Gathered"));
    EXPECT_EQ(clipboardText(), "copy 1");
    EXPECT_EQ(lastNotice(), (Shown{"Gathered 50 into @_ — the first is on the clipboard, the rest follow as you paste",
                                   Tone::plain, 3.0}));

    // With the watch refused the list is still stored and its first element written; the notice
    // turns into a warning because the rest will not follow.
    canWatch = false;
    coordinator.toggleCollecting();
    copy(QStringLiteral("x"));
    copy(QStringLiteral("y"));
    coordinator.toggleCollecting();
    EXPECT_EQ(lastNotice(),
              (Shown{"Gathered 2 into @_ — the first is on the clipboard. The rest cannot follow as you paste here — "
                     "reach for the list again.",
                     Tone::warning, 6.0}));

    // The watch is still refused here, but a list of one has nothing left to deal, so the notice
    // is a plain one.
    coordinator.toggleCollecting();
    copy(QStringLiteral("only"));
    coordinator.toggleCollecting();
    EXPECT_EQ(lastNotice(), (Shown{"Gathered 1 copy into @_ — it is on the clipboard", Tone::plain, 3.0}));

    coordinator.toggleCollecting();
    coordinator.toggleCollecting();
    EXPECT_EQ(lastNotice(), (Shown{"Nothing was gathered", Tone::warning, 2.5}));

    coordinator.toggleRecording();
    // While recording is paused the toggle begins nothing: it warns, and collected() stays empty,
    // so recording that is resumed later does not find a gathering half open.
    coordinator.toggleCollecting();
    EXPECT_EQ(lastNotice(), (Shown{"Recording is paused — nothing would be gathered", Tone::warning, 2.5}));
    EXPECT_FALSE(state->collected());
    settle();
}

TEST_F(ClipboardCoordinatorTest, TheRecordingSwitchSaysSoAndAPausedMonitorKeepsNothing)
{
    coordinator.toggleRecording();
    EXPECT_FALSE(state->isRecording());
    EXPECT_EQ(lastNotice(), (Shown{"Recording paused — copies are not being kept", Tone::warning, 2.5}));
    copy(QStringLiteral("not kept"));
    EXPECT_TRUE(state->history().empty());
    coordinator.toggleRecording();
    EXPECT_EQ(lastNotice(), (Shown{"Recording again", Tone::plain, 2.5}));
    copy(QStringLiteral("kept"));
    settle();
    EXPECT_EQ(historyValues(), QStringList{"kept"});
}

TEST_F(ClipboardCoordinatorTest, ImageCopiesAreStoredReadOnceAndRefusedOverTheLimit)
{
    recognizer.text = QStringLiteral("QUILL");
    const QByteArray png = pngBytes();
    copyImage(png);
    ASSERT_EQ(state->history().size(), 1u);
    // Taken by value, because recognizing the text changes the history later, and a reference into
    // it might not hold through that change.
    const Entry image = state->history().front();
    ASSERT_TRUE(image.current().image);
    EXPECT_EQ(image.current().image->file, ImageStore::fileName(png, QStringLiteral("public.png")));
    EXPECT_EQ(sounds, std::vector<SoundEvent>{SoundEvent::copy});
    ASSERT_TRUE(spinUntil([&] { return state->history().front().current().image->text.has_value(); }));
    EXPECT_EQ(state->history().front().current().image->text, std::optional<QString>("QUILL"));

    // The text in between moves the image off the top, so copying the image again has to find its
    // older entry. That entry already has its text, and the count of reads stays at 1.
    copy(QStringLiteral("between"));
    copyImage(png);
    EXPECT_EQ(recognizer.reads.size(), 1) << "an image whose entry has its text is not read again";

    // A picture that cannot be read keeps no text at all, and is read again when copied again.
    recognizer.text = std::nullopt;
    // A width of 5 makes this a different picture with an entry of its own, so the recognizer is
    // asked a second time. It finds nothing, and the entry keeps no text rather than an empty one.
    copyImage(pngBytes(5, 3));
    ASSERT_EQ(recognizer.reads.size(), 2);
    QCoreApplication::processEvents(); // the answer, queued on the main thread
    EXPECT_EQ(state->history().front().current().image->text, std::nullopt);

    // A picture followed by padding up to the limit, which the reader stops short of.
    QByteArray exact = pngBytes();
    exact.resize(ImageStore::maxBytes, '\0');
    copyImage(exact);
    EXPECT_EQ(state->history().front().current().image->byteCount, ImageStore::maxBytes);
    const auto size = state->history().size();
    // One byte over the limit, and no picture either. The notice speaks of the size, so the size
    // is judged before the bytes are decoded.
    copyImage(QByteArray(ImageStore::maxBytes + 1, '\1'));
    EXPECT_EQ(state->history().size(), size);
    EXPECT_EQ(lastNotice(), (Shown{"That image is too large to keep (32 MB).", Tone::warning, 2.5}));
    settle();
}

TEST_F(ClipboardCoordinatorTest, AnImageThatCannotBeWrittenIsToldOfAndLeavesTheHistoryAlone)
{
    copy(QStringLiteral("before"));
    const QByteArray png = pngBytes();
    {
        // Lets a file grow to 16 bytes, fewer than a PNG's signature and header take, so writing
        // the picture fails with EFBIG. The scope ends the limit before the same picture is tried
        // again.
        qbtest::FileSizeLimit disk(16);
        ASSERT_TRUE(disk.isSet());
        copyImage(png);
    }
    EXPECT_EQ(texts(), QStringList{"before"});
    EXPECT_EQ(lastNotice(), (Shown{"That image could not be kept: " + QString::fromLocal8Bit(std::strerror(EFBIG)) + ".",
                                   Tone::failure, 4.0}));
    // The second try gets the same bytes as the failed one. Comparing the whole stored file shows
    // that nothing cut short by the first try was taken for the finished image.
    copyImage(png);
    ASSERT_EQ(state->history().size(), 2u);
    EXPECT_EQ(qbtest::readFile(state->imageStore().path(*state->history().front().current().image)), png);
    settle();
}

TEST_F(ClipboardCoordinatorTest, BytesOfferedAsAPictureThatAreNoneAreNotRecordedAndSaidOnceInTheLog)
{
    copy(QStringLiteral("before"));
    const auto shownBefore = notices->shown.size();
    sounds.clear();
    // One is plain text; the other is a real PNG cut after 20 bytes, that is, after its signature
    // and the width in its header. The second shows that a proper beginning is not enough for a
    // copy to be kept.
    for (const QByteArray& bytes : {QByteArray("not a picture"), pngBytes().left(20)}) {
        SCOPED_TRACE(bytes.size());
        qbtest::CapturedLog log;
        copyImage(bytes);
        EXPECT_EQ(texts(), QStringList{"before"});
        EXPECT_EQ(imageFiles(), QStringList{});
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("Quillbarrow: an image copy (public.png, %1 bytes) was not kept: "
                                                        "its bytes are no picture that can be read")
                                             .arg(bytes.size())});
    }
    EXPECT_EQ(notices->shown.size(), shownBefore);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(recognizer.reads.isEmpty());
    // A picture copied next is kept as ever.
    copyImage(pngBytes());
    ASSERT_EQ(state->history().size(), 2u);
    EXPECT_EQ(state->history().front().current().image->pixelWidth, 4);
    settle();
}

// --- using entries and running actions ---------------------------------------------------------

class UsingEntriesTest : public ClipboardCoordinatorTest {
protected:
    // Adds the entry straight to the top of the history, with no copy, sound or trigger. The entry
    // returned has the same id as the stored one, so it can be passed to use() and looked for
    // afterwards.
    Entry put(EntryVersion version)
    {
        Entry entry{.versions = {std::move(version)}};
        History history = state->history();
        history.push_front(entry);
        state->setHistory(std::move(history));
        return entry;
    }
    /// Runs the action and waits for its outcome.
    RulesEngine::Outcome runAndWait(const Action& action, const QString& text)
    {
        std::optional<RulesEngine::Outcome> outcome;
        coordinator.run(action, text, std::nullopt, [&](const RulesEngine::Outcome& o) { outcome = o; });
        // An EXPECT, since ASSERT needs a function that returns nothing. If the action does not
        // finish in time, the caller gets a default outcome and the failure is already noted.
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(RulesEngine::Outcome{});
    }
    QTemporaryDir files;
    // Gives a path inside the temporary directory and creates an empty file there, unless the test
    // wants a path with nothing behind it.
    [[nodiscard]] QString file(const QString& name, bool exists = true) const
    {
        const QString path = files.filePath(name);
        if (exists) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return path;
    }
};

TEST_F(UsingEntriesTest, UsesEachKindOfEntryAndPastesWhenAutomaticPastingIsOn)
{
    const Entry top = put(EntryVersion{.value = "top"});
    const Entry rich = put(EntryVersion{.value = "rich", .formatting = Formatting{{{"public.html", "<i>rich</i>"}}}});
    coordinator.use(rich);
    EXPECT_EQ(pasteboard.contents().text, std::optional<QString>("rich"));
    EXPECT_EQ(pasteboard.data("public.html"), "<i>rich</i>");
    EXPECT_EQ(state->history().front().id, rich.id) << "a used entry moves to the top";
    EXPECT_EQ(pastes.size(), 1u);
    EXPECT_TRUE(notices->shown.empty());

    // Two of the three files exist. The missing one is left off the clipboard and counted in the
    // notice, and the other two are still used.
    const QStringList paths{file("a"), file("gone", false), file("c")};
    const Entry three = put(EntryVersion{.value = paths.join('\n'), .files = FileList{paths}});
    coordinator.use(three);
    EXPECT_EQ(pasteboard.fileURLs().size(), 2);
    EXPECT_EQ(lastNotice(), (Shown{"1 of those files are no longer there.", Tone::warning, 2.5}));

    // The second argument asks for plain text: the paths themselves go on the clipboard, with no
    // file references, so whether the files exist no longer matters.
    coordinator.use(three, true);
    EXPECT_EQ(clipboardText(), paths.join('\n'));
    EXPECT_TRUE(pasteboard.fileURLs().isEmpty());
    EXPECT_EQ(lastNotice(), (Shown{"On the clipboard as plain text", Tone::plain, 2.5}));

    // A list without elements has no first one to deal, so the entry's own text is used instead
    // and the clipboard is not left empty.
    const Entry emptyList = put(EntryVersion{.value = "text of it", .list = ListValue{}});
    coordinator.use(emptyList);
    EXPECT_EQ(clipboardText(), "text of it");

    const Entry list = put(EntryVersion{.value = "1\n2\n3", .list = ListValue{{"1", "2", "3"}}});
    canWatch = false;
    coordinator.use(list);
    EXPECT_EQ(clipboardText(), "1");
    EXPECT_EQ(lastNotice(),
              (Shown{"3 items — the first is on the clipboard. The rest cannot follow as you paste here — reach for "
                     "the list again.",
                     Tone::warning, 6.0}));

    Settings settings = state->settings();
    settings.automaticallyPaste = false;
    state->setSettings(settings);
    const auto pasted = pastes.size();
    coordinator.use(top);
    EXPECT_EQ(clipboardText(), "top");
    EXPECT_EQ(pastes.size(), pasted) << "no paste with automatic pasting off";
}

TEST_F(UsingEntriesTest, AnImageWithNoTextOrNoFileChangesNothing)
{
    copyImage(pngBytes());
    const Entry image = state->history().front();
    // Another entry goes on top first, so that using the image has to move it and the check on the
    // front entry means something.
    put(EntryVersion{.value = "other"});
    coordinator.use(image, true);
    EXPECT_EQ(lastNotice(), (Shown{"There is no text in that row to paste on its own.", Tone::warning, 2.5}));

    coordinator.use(image);
    EXPECT_EQ(state->history().front().id, image.id);
    EXPECT_TRUE(pasteboard.types().contains("public.png"));

    put(EntryVersion{.value = "newer"});
    QFile::remove(state->imageStore().path(*image.current().image));
    // Puts a known text on the clipboard once the image's file is gone. A failed use must leave it
    // there, leave the image below "newer", and ask for no paste.
    pasteboard.writeText("before");
    const auto pasted = pastes.size();
    coordinator.use(image);
    EXPECT_EQ(lastNotice(), (Shown{"That image is no longer stored.", Tone::failure, 2.5}));
    EXPECT_NE(state->history().front().id, image.id);
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(pastes.size(), pasted);
}

TEST_F(UsingEntriesTest, ARunAddsAVersionToTheNewestEntryOrRecordsItsResult)
{
    Action upper = substitution("upper", "o", "0");
    upper.description = "Zeros";
    const Entry newest = put(EntryVersion{.value = "foo"});
    // The text given is that of the newest entry, so the result "f00" becomes a new version of it.
    // The run with "boo" matches no such text, so its result "b00" gets an entry of its own.
    runAndWait(upper, "foo");
    ASSERT_EQ(state->history().size(), 1u);
    EXPECT_EQ(state->history().front().id, newest.id);
    EXPECT_EQ(state->history().front().value(), "f00");
    EXPECT_EQ(state->history().front().current().source, std::optional<QString>("Zeros"));
    EXPECT_EQ(clipboardText(), "f00");
    EXPECT_EQ(lastNotice(), (Shown{"Zeros applied", Tone::plain, 2.5}));
    EXPECT_EQ(pastes.size(), 1u);

    runAndWait(upper, "boo");
    EXPECT_EQ((QStringList{state->history()[0].value(), state->history()[1].value()}), (QStringList{"b00", "f00"}));

    Action saver = action("save", ActionKind::pipeline);
    saver.pipeline = " > $saved";
    runAndWait(saver, "kept");
    EXPECT_EQ(lastNotice(), (Shown{"save → $saved", Tone::plain, 2.5}));

    // The same text as the newest entry, no shape asked: that entry's formatting goes back with it.
    const Entry rich = put(EntryVersion{.value = "same", .formatting = Formatting{{{"public.html", "<b>same</b>"}}}});
    state->recording().promote(rich);
    // The pattern does not occur in "same", so the run returns its input unchanged, and the
    // formatting of the newest entry still fits the text.
    runAndWait(substitution("noop", "zzz", "y"), "same");
    EXPECT_EQ(pasteboard.data("public.html"), "<b>same</b>");

    Action split = action("lines", ActionKind::split);
    split.listDelimiter = ",";
    runAndWait(split, "one");
    EXPECT_EQ(lastNotice(), (Shown{"lines → 1 item, the first on the clipboard", Tone::plain, 3.0}));
}

// A value made from a secret goes on the clipboard marked concealed, so that no clipboard
// manager keeps it, and never into the history (nor so into the API, the assistants or the
// overlay's next start), nor into a variable that is no secret: whether an action or a trigger made it.
TEST_F(UsingEntriesTest, AValueMadeFromASecretIsConcealedAndNeverRecorded)
{
    // The exclamation mark at the start of a name makes the variable a secret one. It is stored
    // first, and the vault is unlocked before anything reads it back.
    ASSERT_TRUE(state->runs().store({{u"!tok"_qs}, {u"s3cret"_qs, std::nullopt}}).ok());
    unlock();
    // Searches older versions as well as current values, since a secret left in an earlier version
    // would be kept just the same.
    const auto historyHolds = [this](const QString& text) {
        for (const Entry& entry : state->history())
            for (const EntryVersion& version : entry.versions)
                if (version.value.contains(text))
                    return true;
        return false;
    };
    const Entry input = put(EntryVersion{.value = "input"});

    struct Case {
        const char* what;
        Action action;
        QString onClipboard;
    };
    Action piped = action("reveal", ActionKind::pipeline);
    // Reads the secret and passes it to the action "x", which joins "!" to it, giving "s3cret!".
    // The pipeline refers to "x" by name, so that action has to be installed first.
    piped.pipeline = "$!tok | x '!'";
    state->setActions({action("x", ActionKind::concat)});
    const Case cases[] = {
        {"a pipeline reading it", piped, "s3cret!"},
        {"a script naming it", scriptAction("env", "printf %s \"$QB_SECRET_tok\""), "s3cret"},
        {"a template naming it", substitution("sub", "input", "${!tok}"), "s3cret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulesEngine::Outcome outcome = runAndWait(c.action, "input");
        EXPECT_TRUE(outcome.madeFromSecret);
        EXPECT_EQ(clipboardText(), c.onClipboard);
        EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
        // Our own concealed write, read back by the monitor, is no copy either.
        monitor.poll();
        settle();
        // The history still holds the one entry put there at the start, with its versions
        // unchanged. This also lets the next case begin from the same state.
        ASSERT_EQ(state->history().size(), 1u);
        EXPECT_EQ(state->history().front().versions, input.versions);
        EXPECT_FALSE(historyHolds("s3cret"));
        EXPECT_EQ(lastNotice()->text, QString(c.action.name) + " — not kept in the history");
    }

    // A list made from it is dealt out concealed, each element.
    Action lines = action("lines", ActionKind::pipeline);
    // Joining ",two" makes "s3cret,two", which the split at the comma turns into two elements. The
    // second has nothing secret in it, yet it must be concealed too, because it comes from the
    // same value.
    lines.pipeline = "$!tok | x ',two' | split";
    state->setActions({action("x", ActionKind::concat), [] {
                           Action split = action("split", ActionKind::split);
                           split.listDelimiter = ",";
                           return split;
                       }()});
    runAndWait(lines, "input");
    EXPECT_EQ(clipboardText(), "s3cret");
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    ASSERT_TRUE(onPaste);
    // Plays a paste by the user. The next element may be written a little later and not within
    // this call, so the test waits for "two" to appear.
    onPaste();
    ASSERT_TRUE(spinUntil([&] { return clipboardText() == "two"; }));
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    EXPECT_FALSE(historyHolds("s3cret"));

    // Into a secret variable it is sealed; a plain one would hold it in the clear, so it is refused.
    Action store = action("store", ActionKind::pipeline);
    // A template with two assignments of the same secret, one into a plain variable and one into a
    // secret one. The refusal of the first does not keep the second from being stored.
    store.pipeline = "'$($!tok > $plain)$($!tok > $!copy)'";
    notices->shown.clear();
    runAndWait(store, "input");
    EXPECT_EQ(variable("plain"), nullptr);
    ASSERT_NE(variable("!copy"), nullptr);
    EXPECT_EQ(opened(variable("!copy")->current()), "s3cret");
    ASSERT_FALSE(notices->shown.empty());
    EXPECT_EQ(notices->shown.front(),
              (Shown{"$\u2068plain\u2069: a value made from a secret is kept only in a secret variable, such as "
                     "“\u2068!plain\u2069”.",
                     Tone::failure, 2.5}));

    // A trigger whose action reads it: the copy is kept as the user made it, the result is not.
    state->setActions({scriptAction("show", "printf %s \"$QB_SECRET_tok\"")});
    state->setTriggers({trigger("Reveal", "^go$", {"show"})});
    copy(QStringLiteral("go"));
    settle();
    EXPECT_EQ(clipboardText(), "s3cret");
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    EXPECT_EQ(historyValues().front(), "go");
    EXPECT_EQ(state->history().front().versions.size(), 1u);
    EXPECT_FALSE(historyHolds("s3cret"));
    EXPECT_EQ(lastNotice(), (Shown{"Reveal fired — not kept in the history", Tone::plain, 2.5}));
}

TEST_F(UsingEntriesTest, AFailedRunLeavesTheClipboardAndTheHistoryAlone)
{
    const Entry rich = put(EntryVersion{.value = "input", .formatting = Formatting{{{"public.html", "<b>input</b>"}}}});
    // Using the entry first puts its text and formatting on the clipboard, which gives the failed
    // run something to spoil. The history, the number of pastes and the notices are taken from
    // after this step.
    coordinator.use(rich);
    const History before = state->history();
    const auto pasted = pastes.size();
    notices->shown.clear();
    const RulesEngine::Outcome outcome = runAndWait(scriptAction("broken", "exit 3"), "input");
    // The completion is called for a failed run too, with the errors in its outcome; without that,
    // a caller waiting as runAndWait() does would wait until its time ran out.
    EXPECT_FALSE(outcome.errors.isEmpty()) << "the completion runs with the outcome";
    EXPECT_EQ(state->history(), before);
    EXPECT_EQ(pasteboard.data("public.html"), "<b>input</b>");
    EXPECT_EQ(pastes.size(), pasted);
    EXPECT_EQ(notices->shown, (std::vector<Shown>{{"broken: Script exited with code 3.", Tone::failure, 2.5}}));
}

} // namespace
