/*
 * Drives OverlayRowActions with a real AppState, model, monitor, writer and paster over an
 * in-memory pasteboard, keyboard and workspace, so the effects can be read back. A test fills the
 * state, lists rows with a query, acts on a row and then looks at the clipboard, the history, the
 * notices and the recorded callbacks. History items and actions are handed to callbacks that only
 * record them, while variables and older versions are written, recorded and pasted for real. Rows
 * are addressed by index, so the state has to be set before they are listed.
 */
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Paster.h"
#include "clipboard/ResultWriter.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "ui/overlay/OverlayEntries.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayRowActions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace qb;
using qbtest::RecordingNotices;
using Tone = Notices::Tone;

using qbtest::entry;
using qbtest::listVariable;
using qbtest::variable;

namespace {


// Has a picture and no text. Its row gets the title "PNG image · 4×3", built from the type and the
// pixel size, and later tests find the row by that title. No file is written under the name given
// here.
Entry imageEntry()
{
    Entry e;
    e.current().image = StoredImage{.type = QStringLiteral("public.png"), .file = QStringLiteral("a.png"),
                                    .byteCount = 10, .pixelWidth = 4, .pixelHeight = 3};
    return e;
}

// The name serves as the search word, as the filter in a pipeline such as "$1 | upper", and as the
// keyword recorded when the action runs.
Action action(const QString& name)
{
    Action a;
    a.name = name;
    a.description = QStringLiteral("Does ") + name;
    return a;
}

// The objects refer to one another, so their order matters. Members are destroyed in reverse order
// of declaration: the actions go before the paster, writer and monitor they use, then the model,
// then the state, and the temporary folder goes last.
class OverlayRowActionsTest : public ::testing::Test {
protected:
    OverlayRowActionsTest()
    {
        // The data lives in a temporary folder that is removed with the fixture, so tests cannot
        // see each other's state.
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        // Starts with an empty set of actions, so a query matches only those a test adds.
        state->setActions({});
        Settings settings = state->settings();
        // Pasting has to be on for the tests that wait for the keystroke; the one that checks the
        // opposite turns it off itself.
        settings.automaticallyPaste = true;
        state->setSettings(settings);
        model = std::make_unique<OverlayModel>(*state);
        // The writer takes the monitor by reference, so the monitor has to be made first, just as
        // the state comes before the model.
        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        writer = std::make_unique<ResultWriter>(*monitor, *state, notices);
        paster = std::make_unique<Paster>(Paster::Services{keys, &workspace});
        // The copy and run callbacks only note their arguments, so a history item that is
        // activated does not reach the pasteboard in these tests. The previous application is a
        // fixed one, which lets a test check where the result was sent.
        actions = std::make_unique<OverlayRowActions>(OverlayRowActions::Services{
            .state = *state,
            .model = *model,
            .monitor = *monitor,
            .writer = *writer,
            .lists = dealer,
            .pasteboard = pasteboard,
            .copying = {.use = [this](const Entry& e, bool plain,
                                      const OverlayRowActions::Application& into) { used.push_back({e, plain, into}); },
                        .run =
                            [this](const Action& a, const QString& text, const OverlayRowActions::Application& into) {
                                ran.push_back({a.name, text, into});
                            }},
            .paster = paster.get(),
            .notices = notices,
            .previousApp = [] { return OverlayRowActions::Application(editor); },
            .hide = [this](bool returning) { hides.push_back(returning); },
            .placeCaret = [this](int position) { carets.push_back(position); },
        });
    }

    /// The rows as the browse page lists them for an empty query.
    void showAll() { model->setQuery(QString()); }
    // Gives the first row with this title, or -1 when there is none. The answer holds only until
    // the rows change, so callers look a row up right before they use it.
    int rowOf(const QString& title) const
    {
        for (int i = 0; i < model->rows()->count(); ++i)
            if (model->row(i)->title() == title)
                return i;
        return -1;
    }
    std::vector<RecordingNotices::Shown> shown() const { return notices->shown; }
    // Reading the last element of an empty vector is undefined, so having no notice gives a blank
    // one, which then fails the comparison in the usual way.
    RecordingNotices::Shown lastNotice() const
    {
        return notices->shown.empty() ? RecordingNotices::Shown{} : notices->shown.back();
    }
    /// Waits for the delayed paste keystroke.
    bool pasted() { return qbtest::spinUntil([&] { return keys.sent().contains(QStringLiteral("paste")); }, 2000); }

    // What the copy callback was given: the entry, whether plain text was asked for, and the
    // application it goes to.
    struct Used {
        Entry entry;
        bool plain;
        OverlayRowActions::Application into;
    };
    // What the run callback was given. The keyword is the action's name and the text is the input
    // picked for it.
    struct Ran {
        QString keyword;
        QString text;
        OverlayRowActions::Application into;
    };

    // Static, so the callback that returns it needs no capture and tests can compare against the
    // very same value.
    static inline const Workspace::Application editor{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"),
                                                      std::nullopt};
    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
    MemoryPasteboard pasteboard;
    MemoryListDealer dealer{pasteboard};
    MemoryKeySynthesizer keys;
    MemoryWorkspace workspace;
    // Shared with the writer and the actions, so notices from both end up in one list.
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ResultWriter> writer;
    std::unique_ptr<Paster> paster;
    std::unique_ptr<OverlayRowActions> actions;
    std::vector<Used> used;
    std::vector<Ran> ran;
    // One element per hide, holding the flag passed along. Comparing the whole vector checks the
    // flag and the number of calls at once, and an empty vector means the overlay stayed open.
    std::vector<bool> hides;
    std::vector<int> carets;
};

TEST_F(OverlayRowActionsTest, ActivatingAHistoryItemHidesThenHandsItToTheCopyRoad)
{
    state->setHistory({entry("Hello")});
    showAll();
    actions->activate(*model->row(0));
    EXPECT_EQ(hides, std::vector<bool>{true});
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].entry.value(), "Hello");
    EXPECT_FALSE(used[0].plain);
    EXPECT_EQ(used[0].into, editor);
}

// The input is looked for in three places in turn. The newest history item is used if it has text,
// then the clipboard, and if neither has any the action still runs, on an empty string.
TEST_F(OverlayRowActionsTest, AnActionRunsOnTheNewestTextElseOnTheClipboardElseOnNothing)
{
    state->setActions({action("upper")});
    const OverlayRow row = OverlayRow::action(action("upper"));

    state->setHistory({entry("newest"), entry("older")});
    actions->activate(row);
    // With only a picture in the history there is no text to take from it, so the clipboard gets
    // its turn.
    state->setHistory({imageEntry()});
    pasteboard.copy(Pasteboard::Contents{.text = QStringLiteral("on the clipboard")});
    actions->activate(row);
    pasteboard.copy(Pasteboard::Contents{});
    actions->activate(row);

    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].text, "newest");
    EXPECT_EQ(ran[1].text, "on the clipboard");
    EXPECT_EQ(ran[2].text, "");
    EXPECT_EQ(ran[0].into, editor);
    EXPECT_EQ(hides.size(), 3u);
}

TEST_F(OverlayRowActionsTest, AnActionNeverRunsOnAClipboardTheMonitorWouldNotKeep)
{
    const OverlayRow row = OverlayRow::action(action("upper"));
    // A history without text forces the search on to the clipboard, which is the step under test.
    state->setHistory({imageEntry()});
    const struct {
        const char* why;
        std::function<void()> arrange;
    } cases[] = {
        {"a concealed copy",
         [&] {
             pasteboard.copy(Pasteboard::Contents{.text = QStringLiteral("hunter2"),
                                                  .data = {{Pasteboard::concealedType, QByteArray()}}});
         }},
        {"recording paused", [&] { state->setRecording(false); }},
        {"an excluded application",
         [&] { monitor->isSourceExcluded = [](const std::optional<SourceApp>&) { return true; }; }},
    };
    // Every round goes back to a plain copy, recording on and nothing excluded before it changes
    // one thing, so no case can pass because of what the one before it left behind.
    for (const auto& c : cases) {
        pasteboard.copy(Pasteboard::Contents{.text = QStringLiteral("hunter2")});
        state->setRecording(true);
        monitor->isSourceExcluded = [](const std::optional<SourceApp>&) { return false; };
        c.arrange();
        ran.clear();
        actions->activate(row);
        ASSERT_EQ(ran.size(), 1u) << c.why;
        // The action is not refused; it runs once without the clipboard text.
        EXPECT_EQ(ran[0].text, "") << c.why;
    }
}

TEST_F(OverlayRowActionsTest, ASecretIsRefusedAndTheOverlayStays)
{
    // The "!" at the start of the name marks the secret. It is refused before anything is hidden
    // or written, and the notice names the token to run instead.
    actions->activate(OverlayRow::variable(variable("!token", "")));
    EXPECT_TRUE(hides.empty());
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Run \u2068$!token\u2069 to use this secret.", Tone::warning, 2.5}));
    EXPECT_FALSE(pasteboard.text());
}

// The value takes the whole road: the overlay hides, the text goes to the clipboard, the history
// gets it with "$greeting" as its source, and the editor is brought forward for the paste.
TEST_F(OverlayRowActionsTest, ATextVariableIsWrittenRecordedWithItsTokenAndPasted)
{
    actions->activate(OverlayRow::variable(variable("greeting", "Hi there")));
    EXPECT_EQ(hides, std::vector<bool>{true});
    EXPECT_EQ(pasteboard.text(), "Hi there");
    ASSERT_FALSE(state->history().empty());
    EXPECT_EQ(state->history().front().value(), "Hi there");
    EXPECT_EQ(state->history().front().current().source, "$greeting");
    // The keystroke is sent with a delay, so this has to wait for it, for two seconds at most.
    EXPECT_TRUE(pasted());
    EXPECT_EQ(workspace.activated, QList<Workspace::Application>{editor});
}

TEST_F(OverlayRowActionsTest, AListOfThreeIsDealtOutRecordedAsTheListAndAnnounced)
{
    actions->activate(OverlayRow::variable(listVariable("todo", {"one", "two", "three"})));
    EXPECT_EQ(pasteboard.text(), "one");
    EXPECT_EQ(dealer.remaining(), (QStringList{"two", "three"}));
    ASSERT_FALSE(state->history().empty());
    EXPECT_EQ(state->history().front().current().source, "@todo");
    EXPECT_EQ(state->history().front().current().list, (ListValue{{"one", "two", "three"}}));
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(lastNotice().text, "3 items — the first is on the clipboard, the rest follow as you paste");
    EXPECT_TRUE(pasted());
}

TEST_F(OverlayRowActionsTest, NothingIsPastedWhenAutomaticPastingIsOff)
{
    Settings settings = state->settings();
    settings.automaticallyPaste = false;
    state->setSettings(settings);
    actions->activate(OverlayRow::variable(variable("greeting", "Hi")));
    EXPECT_EQ(pasteboard.text(), "Hi");
    // The keystroke would come late, so an immediate check would pass even if one were on its way.
    // The wait gives it time to turn up.
    qbtest::spinFor(250);
    EXPECT_TRUE(keys.sent().isEmpty());
}

// Eight entries for six places. "Hello world" is pinned and unpinned first, which leaves no pins;
// Entry 0 to Entry 5 then fill the places and Entry 6 is refused.
TEST_F(OverlayRowActionsTest, PinningTellsWhatHappenedAndRefusesASeventh)
{
    History history;
    for (int i = 0; i < 7; ++i)
        history.push_back(entry(QStringLiteral("Entry %1").arg(i)));
    history.push_back(entry("Hello world"));
    state->setHistory(history);
    showAll();

    actions->togglePin(rowOf("Hello world"));
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Pinned “\u2068Hello world\u2069”", Tone::plain, 2.5}));
    actions->togglePin(rowOf("Hello world"));
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Unpinned “\u2068Hello world\u2069”", Tone::plain, 2.5}));

    // Each row is looked up by title just before it is used, so the loop holds even if pinning
    // moves rows.
    for (int i = 0; i < 6; ++i)
        actions->togglePin(rowOf(QStringLiteral("Entry %1").arg(i)));
    actions->togglePin(rowOf("Entry 6"));
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"6 pins is as many as the overlay holds — unpin one first.",
                                                     Tone::warning, 2.5}));
    // At the limit a pinned row can still be unpinned; only a further pin is refused.
    actions->togglePin(rowOf("Entry 0"));
    EXPECT_EQ(lastNotice().text, "Unpinned “\u2068Entry 0\u2069”");
}

TEST_F(OverlayRowActionsTest, ARowThatOutlivedItsEntryIsNotBlamedOnThePinLimit)
{
    History history;
    for (int i = 0; i < 6; ++i)
        history.push_back(entry(QStringLiteral("Entry %1").arg(i)));
    state->setHistory(history);
    showAll();
    for (int i = 0; i < 6; ++i)
        actions->togglePin(rowOf(QStringLiteral("Entry %1").arg(i)));
    // Drops the six notices from pinning, so the check below sees only what the stale row causes.
    notices->shown.clear();
    // A row drawn before its entry went, acted on after.
    actions->togglePin(OverlayRow::item(entry("gone")));
    EXPECT_TRUE(shown().empty());
}

TEST_F(OverlayRowActionsTest, DeletingNamesWhatWent)
{
    state->setHistory({entry("A very long entry title that goes on and on")});
    state->setVariables({listVariable("todo", {"a"}), variable("name", "x")});
    showAll();

    actions->remove(rowOf("A very long entry title that goes on and on"));
    // A title is cut to 24 characters without an ellipsis. Here the 24th is the space after
    // "title", and it stays inside the isolates.
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Deleted “\u2068A very long entry title \u2069”", Tone::plain, 2.5}));
    EXPECT_TRUE(state->history().empty());

    model->setQuery(QStringLiteral("@"));
    actions->remove(0);
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Deleted \u2068$todo\u2069", Tone::warning, 2.5}));
    EXPECT_EQ(state->variables().size(), 1u);
}

// The digits show the limit, 30 of them cut to 24. The emoji show that visible characters are
// counted: each thumb with its skin tone takes four UTF-16 units, so a cut at 24 units would leave
// only six of them.
TEST_F(OverlayRowActionsTest, NamesOfRows)
{
    const struct {
        OverlayRow row;
        QString name;
    } cases[] = {
        {OverlayRow::item(entry("Hello world")), "“\u2068Hello world\u2069”"},
        {OverlayRow::item(entry("123456789012345678901234567890")), "“\u2068123456789012345678901234\u2069”"},
        {OverlayRow::item(entry("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽")),
         "“\u2068👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽\u2069”"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayRowActions::name(c.row), c.name);
}

// The three outcomes in turn: an unchanged draft adds no version, a changed one becomes the
// current value, and a secret is refused with a pointer to the Variables pane.
TEST_F(OverlayRowActionsTest, CommittingAnEdit)
{
    state->setHistory({entry("draft one")});
    state->setVariables({variable("greeting", "Hi"), variable("!secret", "")});
    showAll();

    actions->beginEditing(rowOf("draft one"));
    ASSERT_EQ(model->mode().page, OverlayModel::Mode::Page::editing);
    // The draft still equals the entry, so the commit says "Unchanged", keeps the single version
    // and goes back to browsing.
    actions->commitEdit();
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Unchanged", Tone::plain, 2.5}));
    EXPECT_EQ(state->history().front().versions.size(), 1);
    EXPECT_EQ(model->mode().page, OverlayModel::Mode::Page::browse);

    actions->beginEditing(rowOf("draft one"));
    model->setDraft(QStringLiteral("draft two"));
    actions->commitEdit();
    EXPECT_EQ(lastNotice().text, "Edited");
    EXPECT_EQ(state->history().front().value(), "draft two");

    // Opens the editor on the variable itself instead of on a row, so the rows listed earlier do
    // not matter.
    model->edit(state->variables()[0]);
    model->setDraft(QStringLiteral("Hello"));
    actions->commitEdit();
    EXPECT_EQ(lastNotice().text, "Edited \u2068$greeting\u2069");
    EXPECT_EQ(state->variables()[0].value(), "Hello");
    // The old value is kept: "Hello" is added in front of "Hi", which makes two versions.
    EXPECT_EQ(state->variables()[0].versions.size(), 2);

    model->edit(state->variables()[1]);
    model->setDraft(QStringLiteral("leak"));
    actions->commitEdit();
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"A secret is edited in the Variables pane.", Tone::warning, 2.5}));

    // Elsewhere than the editor nothing happens.
    const size_t before = shown().size();
    actions->commitEdit();
    EXPECT_EQ(shown().size(), before);
}

// Each refusal gives its own reason: an action has no history at all, and an entry with a single
// version has nothing older to show.
TEST_F(OverlayRowActionsTest, HistoryOfAnActionOrASingleValue)
{
    state->setHistory({entry("only once"), entry("שלום עולם, זו בדיקה")});
    state->setActions({action("upper")});
    // Only the action is expected to match this query, which puts it in row 0.
    model->setQuery(QStringLiteral("upper"));
    actions->showHistory(0);
    EXPECT_EQ(lastNotice().text, "Actions have no history — run one to see what it produces.");
    showAll();
    actions->showHistory(rowOf("only once"));
    EXPECT_EQ(lastNotice().text, "“\u2068only once\u2069” has only ever held one value.");
    // A title written right to left is isolated, so the sentence stays left to right.
    actions->showHistory(rowOf("שלום עולם, זו בדיקה"));
    EXPECT_EQ(lastNotice().text, "“\u2068שלום עולם, זו בדיקה\u2069” has only ever held one value.");
    // Without the isolates the first strong letter of the sentence would be Hebrew, and the whole
    // notice would be laid out from right to left.
    EXPECT_FALSE(lastNotice().text.isRightToLeft());
}

TEST_F(OverlayRowActionsTest, UsingAnOlderVersionOfAHistoryItem)
{
    Entry e = entry("new");
    // The current value is version 0 and older ones are appended after it, so the index 1 used
    // below means "old".
    e.versions.append(EntryVersion{.value = QStringLiteral("old")});
    state->setHistory({e});
    showAll();
    actions->showHistory(0);
    ASSERT_EQ(model->mode().page, OverlayModel::Mode::Page::history);
    actions->useVersion(1);
    EXPECT_EQ(hides, std::vector<bool>{true});
    EXPECT_EQ(pasteboard.text(), "old");
    EXPECT_EQ(state->history().front().value(), "old");
    // The entry now at the front has "new" as its source, the text the row showed before the older
    // version was used.
    EXPECT_EQ(state->history().front().current().source, "new");
    EXPECT_TRUE(pasted());
}

// The files at the stored paths do not exist, so the version's text goes to the clipboard and no
// file addresses are offered.
TEST_F(OverlayRowActionsTest, AVersionWhoseFilesAreGoneWritesItsText)
{
    Entry e = entry("now");
    e.versions.append(EntryVersion{.value = QStringLiteral("/gone/a.txt"),
                                   .files = FileList{{QStringLiteral("/gone/a.txt")}}});
    state->setHistory({e});
    showAll();
    actions->showHistory(0);
    actions->useVersion(1);
    EXPECT_EQ(pasteboard.text(), "/gone/a.txt");
    EXPECT_TRUE(pasteboard.contents().fileURLs.isEmpty());
}

// Using version 1 does two things: the variable takes "Hi" as its value again, and "Hi" is written
// to the clipboard. The history names "$greeting" as the source, not the "api" noted on that
// version.
TEST_F(OverlayRowActionsTest, UsingAVersionOfAVariableRestoresIt)
{
    Entry v = variable("greeting", "Hello");
    v.versions.append(EntryVersion{.value = QStringLiteral("Hi"), .source = QStringLiteral("api")});
    state->setVariables({v});
    model->setQuery(QStringLiteral("$gree"));
    actions->showHistory(0);
    ASSERT_EQ(model->mode().page, OverlayModel::Mode::Page::history);
    actions->useVersion(1);
    EXPECT_EQ(state->variables()[0].value(), "Hi");
    EXPECT_EQ(pasteboard.text(), "Hi");
    EXPECT_EQ(state->history().front().current().source, "$greeting");
}

TEST_F(OverlayRowActionsTest, AVersionOfAListStaysAList)
{
    Entry v = listVariable("todo", {"c"});
    v.versions.append(EntryVersion{.value = QStringLiteral("a\nb"), .list = ListValue{{"a", "b"}}});
    state->setVariables({v});
    // Goes straight to the history page of this variable, without a query or a row.
    model->setMode(OverlayModel::Mode::history(v));
    actions->useVersion(1);
    ASSERT_TRUE(state->variables()[0].current().list);
    EXPECT_EQ(state->variables()[0].current().list->elements, (QStringList{"a", "b"}));
    EXPECT_EQ(state->variables()[0].token(), "@todo");
}

TEST_F(OverlayRowActionsTest, AVersionOfASecretIsRefusedAndTheClipboardKept)
{
    // Something has to be on the clipboard beforehand, or the test could not tell a clipboard left
    // alone from one that was overwritten.
    pasteboard.copy(Pasteboard::Contents{.text = QStringLiteral("what the user had")});
    Entry v = variable("!token", "");
    // Adds a second version so that index 1 exists, and the refusal is about the secret and not
    // about a version that is not there.
    v.versions.append(EntryVersion{});
    state->setVariables({v});
    model->setMode(OverlayModel::Mode::history(v));
    actions->useVersion(1);
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"Run \u2068$!token\u2069 to use this secret.", Tone::warning, 2.5}));
    EXPECT_EQ(pasteboard.text(), "what the user had");
    EXPECT_TRUE(hides.empty());
    EXPECT_TRUE(state->history().empty());
}

// Each kind of row becomes a pipeline ending in "> $", ready for a variable name. The third
// history item turns into "$3", a variable into its own token, and an action into "$1 | upper",
// which runs it on the newest item.
TEST_F(OverlayRowActionsTest, RedirectingWritesAPipelineThatStoresTheRow)
{
    state->setHistory({entry("first"), entry("second"), entry("third"), imageEntry()});
    state->setVariables({variable("name", "x")});
    state->setActions({action("upper")});
    showAll();

    actions->redirect(rowOf("third"));
    EXPECT_EQ(model->query(), "$3 > $");
    model->setQuery(QStringLiteral("$nam"));
    actions->redirect(0);
    EXPECT_EQ(model->query(), "$name > $");
    model->setQuery(QStringLiteral("upper"));
    actions->redirect(0);
    EXPECT_EQ(model->query(), "$1 | upper > $");

    showAll();
    // A picture cannot be stored in a variable, so a warning says so.
    actions->redirect(rowOf("PNG image · 4×3"));
    EXPECT_EQ(lastNotice(), (RecordingNotices::Shown{"An image cannot be stored in a variable.", Tone::warning, 2.5}));
}

// Gathering builds up the query text. The first pick, "second", opens "@<$2, >" with room for
// another element, and the next one puts "$1" after it.
TEST_F(OverlayRowActionsTest, GatheringStartsAListThenAddsToIt)
{
    state->setHistory({entry("first"), entry("second"), imageEntry()});
    showAll();
    EXPECT_TRUE(actions->gather(rowOf("second")));
    EXPECT_EQ(model->query(), "@<$2, >");
    EXPECT_TRUE(actions->gather(rowOf("first")));
    // Compares only the beginning, so the test leaves open how the rest of the list is written.
    EXPECT_TRUE(model->query().startsWith("@<$2, $1")) << model->query().toStdString();
    // The caret is placed once for each successful pick, so that typing can go on inside the list.
    EXPECT_EQ(carets.size(), 2u);

    showAll();
    EXPECT_FALSE(actions->gather(rowOf("PNG image · 4×3")));
    EXPECT_EQ(lastNotice().text, "An image cannot go in a list.");
    // An index beyond the rows is answered with false, the same as a row that cannot be gathered.
    EXPECT_FALSE(actions->gather(99));
}

// How a row is written inside a pipeline. History positions count from 1, so the entry at index 1
// is "$2", and an entry that is not in the history has no reference.
TEST_F(OverlayRowActionsTest, RowTexts)
{
    state->setHistory({entry("a"), entry("b")});
    const Entry second = state->history()[1];
    EXPECT_EQ(actions->reference(OverlayRow::item(second))->token(), "$2");
    EXPECT_FALSE(actions->reference(OverlayRow::item(entry("not in the history"))));
    EXPECT_EQ(actions->rowReference(OverlayRow::variable(listVariable("todo", {"a"})))->token(), "@todo");
    EXPECT_EQ(actions->reference(OverlayRow::variable(listVariable("todo", {"a"})))->token(), "$todo");
    // An action has no reference of its own. As a list element it becomes a command in "$( … )"
    // that reads the newest item.
    EXPECT_EQ(actions->element(OverlayRow::action(action("upper"))), "$($1 | upper)");
    EXPECT_FALSE(actions->reference(OverlayRow::action(action("upper"))));
}

TEST_F(OverlayRowActionsTest, PreviewOpensThePreviewPage)
{
    state->setHistory({entry("a")});
    showAll();
    // There is only one row, so index 5 is turned down with false; row 0 then opens the page.
    EXPECT_FALSE(actions->preview(5));
    EXPECT_TRUE(actions->preview(0));
    EXPECT_EQ(model->mode().page, OverlayModel::Mode::Page::previewing);
}

} // namespace
