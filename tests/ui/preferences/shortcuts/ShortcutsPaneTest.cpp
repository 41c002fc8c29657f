/*
 * Checks the keyboard shortcut settings on three levels: the pane's model working on a state, the
 * view whose rows follow that model, and the recorder widget that turns key presses into chords.
 * An edit goes through the model into the state, and the note beside a binding is worked out from
 * what is still missing or unusable; the tests read it from the model and from the row's label. A
 * recorder asks a check function about each chord and goes on recording while the answer is a
 * refusal. While it records, the global chords are suspended, so the recorder tests count
 * suspensions against resumptions.
 */
#include "hotkey/RefusedChords.h"
#include "store/StateFixture.h"
#include "support/PreferenceFakes.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/shortcuts/ShortcutsPaneModel.h"
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTest>

using namespace qb;
using M = Shortcut::Modifier;

namespace {

// Gives each test a state with a pane model on top of it. Tests that need widgets build their own
// view on the same state and then work through view.model(), not through the member model.
class ShortcutsPaneTest : public qbtest::StateTest {
protected:
    // Saves all files and reads the settings through a second state made afterwards, so an
    // expectation on the result covers what was stored and not just what the first state holds in
    // memory. The settings are returned by value because that second state is a temporary.
    Settings saved()
    {
        state->files().saveAll();
        return makeState()->settings();
    }
    // Copies the current actions, puts the new one in front and sets the whole list again, so the
    // action added last comes first and the earlier ones stay.
    void addAction(const QString& keyword, const QString& folder, const QString& description = {})
    {
        std::vector<Action> actions = state->actions();
        Action action;
        action.name = keyword;
        action.folder = folder;
        action.description = description;
        actions.insert(actions.begin(), action);
        state->setActions(actions);
    }

    // Counts the calls of the callback that is handed to the model and to the views.
    int showGeneral = 0;
    // Dereferences state in a member initializer, so state has to exist as soon as the StateTest
    // constructor is done; creating it in SetUp would be too late.
    ShortcutsPaneModel model{*state, [this] { ++showGeneral; }};
};

// Walks one binding from empty to complete. The note names one missing thing at a time, first the
// chord and then the action, and is gone once both are there.
TEST_F(ShortcutsPaneTest, ANewActionBindingsNotesInTurn)
{
    addAction(QStringLiteral("tidy-up"), {});
    const QUuid id = model.add(ShortcutBinding::Kind::action);
    // A copy, so it keeps showing the binding as it was created; the later checks fetch the
    // binding again to see the changes.
    ShortcutBinding binding = *model.binding(id);
    EXPECT_EQ(binding.scope, ShortcutBinding::Scope::everywhere);
    EXPECT_EQ(model.actionLabel(binding), "Choose an action…");
    EXPECT_EQ(model.note(binding), (ShortcutsPaneModel::Note{"Click the button and press the keys to use.", false}));

    // record() returns the refusal text, so an empty result means that the chord was taken.
    EXPECT_FALSE(model.record(id, Shortcut::make(38, {M::command, M::option})));
    EXPECT_EQ(model.note(*model.binding(id)),
              (ShortcutsPaneModel::Note{"Choose the action this runs; until then the chord is left alone.", false}));

    // The keyword matches the action added at the start of the test. With an unknown one the note
    // would change to the missing action instead of going away.
    model.setKeyword(id, QStringLiteral("tidy-up"));
    EXPECT_FALSE(model.note(*model.binding(id)));
    const Settings settings = saved();
    ASSERT_EQ(settings.shortcutBindings.size(), 1u);
    EXPECT_TRUE(settings.shortcutBindings[0].isComplete());
    EXPECT_EQ(settings.shortcutBindings[0].keyword, "tidy-up");
}

// The flag in a Note chooses the orange colour. The text about a missing action is the same before
// and after a chord is recorded; only the flag turns from false to true, because from then on
// there is a usable chord that does nothing.
TEST_F(ShortcutsPaneTest, AMissingActionIsNamedInOrangeWhenTheChordIsUsable)
{
    const QUuid id = model.add(ShortcutBinding::Kind::action);
    model.setKeyword(id, QStringLiteral("gone-now"));
    const QString text = "No action is called gone-now — it has been renamed or deleted, and the chord does nothing.";
    EXPECT_EQ(model.note(*model.binding(id)), (ShortcutsPaneModel::Note{text, false})) << "no chord yet";
    EXPECT_EQ(model.actionLabel(*model.binding(id)), "gone-now");
    model.record(id, Shortcut::make(38, {M::command, M::option}));
    EXPECT_EQ(model.note(*model.binding(id)), (ShortcutsPaneModel::Note{text, true}));
}

// A chord with Shift alone is accepted in the overlay but not everywhere. Moving the binding does
// not drop the chord: it stays, and the note turns into an orange warning.
TEST_F(ShortcutsPaneTest, AShiftChordMovedEverywhereTurnsTheNoteOrange)
{
    const QUuid id = model.add(ShortcutBinding::Kind::command);
    // The scope has to change before the chord is recorded, because a new binding starts out as
    // everywhere and would refuse Shift+F5.
    model.setScope(id, ShortcutBinding::Scope::overlay);
    EXPECT_FALSE(model.record(id, Shortcut::make(96, {M::shift})));
    // A command made of spaces counts as missing, so the note still asks for one.
    model.setCommand(id, QStringLiteral("   "));
    EXPECT_EQ(model.note(*model.binding(id))->text, "Write the command this opens; until then the chord is left alone.");
    model.setCommand(id, QStringLiteral("$1 | trim"));
    EXPECT_FALSE(model.note(*model.binding(id))) << "complete";
    model.setScope(id, ShortcutBinding::Scope::everywhere);
    EXPECT_EQ(model.note(*model.binding(id)),
              (ShortcutsPaneModel::Note{"Shift+F5 is enough in the overlay but not for a chord taken from every app — "
                                        "record another, or put this back in the overlay.",
                                        true}));
    EXPECT_EQ(model.binding(id)->command, "$1 | trim");
    // Going to the action kind and back must not clear the command, so a user who switches by
    // mistake loses nothing.
    model.setKind(id, ShortcutBinding::Kind::action);
    model.setKind(id, ShortcutBinding::Kind::command);
    EXPECT_EQ(model.binding(id)->command, "$1 | trim") << "switching the kind keeps both";
}

// Covers the chords of the built-in overlay commands, where the settings hold an entry per
// recorded command and a command without an entry uses its default.
TEST_F(ShortcutsPaneTest, CommandChordsRefuseClashesAndRevertToTheirDefault)
{
    const Shortcut ctrlT = Shortcut::make(17, {M::command});
    // Ctrl+T is the default of pauseRecording. The clash is found although no override is stored
    // for that command, and the refused chord leaves no entry for pin.
    EXPECT_EQ(model.record(OverlayCommand::pin, ctrlT), "Ctrl+T is already “Pause or resume recording”.");
    EXPECT_EQ(saved().shortcuts.count(QStringLiteral("pin")), 0u);

    // The same chord is no clash for the command that already has it. It is stored as an entry
    // equal to the default, and canRevert() stays false because it compares chords and not the
    // presence of an entry.
    EXPECT_FALSE(model.record(OverlayCommand::pauseRecording, ctrlT));
    EXPECT_EQ(saved().shortcuts.at(QStringLiteral("pauseRecording")), ctrlT) << "the default is stored too";
    EXPECT_FALSE(model.canRevert(OverlayCommand::pauseRecording));

    const Shortcut other = Shortcut::make(17, {M::command, M::option});
    EXPECT_FALSE(model.record(OverlayCommand::pauseRecording, other));
    EXPECT_TRUE(model.canRevert(OverlayCommand::pauseRecording));
    EXPECT_EQ(ShortcutsPaneModel::revertHelp(OverlayCommand::pauseRecording), "Back to Ctrl+T");
    // Reverting removes the entry instead of writing the default into it: the chord reads as
    // Ctrl+T again while the saved settings have no pauseRecording key.
    model.revert(OverlayCommand::pauseRecording);
    EXPECT_EQ(model.chord(OverlayCommand::pauseRecording), ctrlT);
    EXPECT_EQ(saved().shortcuts.count(QStringLiteral("pauseRecording")), 0u);
}

// The menu is built from folders that hold an action at some depth. Outer holds none itself but
// appears because of Outer/Inner, while Empty and Outer/Hollow are registered folders without
// actions and are left out.
TEST_F(ShortcutsPaneTest, EmptyFoldersGetNoSubmenu)
{
    // Clears the list first, so that the two actions added below are the only ones and the number
    // of titles is known.
    state->setActions({});
    addAction(QStringLiteral("deep"), QStringLiteral("Outer/Inner"), QStringLiteral("Goes deep"));
    addAction(QStringLiteral("top"), {});
    state->setActionFolders({QStringLiteral("Empty"), QStringLiteral("Outer/Hollow")});
    const std::vector<ShortcutsPaneModel::ActionChoice> choices = model.actionChoices();
    QStringList titles;
    for (const auto& choice : choices)
        titles.append(choice.title);
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("top"));
    EXPECT_TRUE(titles.contains("Outer")) << "a folder with actions only in a subfolder has a submenu";
    const auto outer = std::find_if(choices.begin(), choices.end(), [](const auto& c) { return c.title == "Outer"; });
    // One child and not two: Outer/Hollow is dropped on the inner level just as Empty is on the
    // top level.
    ASSERT_EQ(outer->children.size(), 1u);
    EXPECT_EQ(outer->children[0].title, "Inner");
    ASSERT_EQ(outer->children[0].children.size(), 1u);
    // An action with a description is titled with keyword and description, joined by a dash.
    EXPECT_EQ(outer->children[0].children[0].title, "deep — Goes deep");
}

// Takes out the middle one of three bindings, so both a wrong match and a changed order of the
// rest would show up in the ids.
TEST_F(ShortcutsPaneTest, RemovingABindingKeepsTheOthersInOrder)
{
    const QUuid a = model.add(ShortcutBinding::Kind::action);
    const QUuid b = model.add(ShortcutBinding::Kind::command);
    const QUuid c = model.add(ShortcutBinding::Kind::action);
    model.remove(b);
    ASSERT_EQ(model.bindings().size(), 2u);
    EXPECT_EQ(model.bindings()[0].id, a);
    EXPECT_EQ(model.bindings()[1].id, c);
}

// Follows one row of the view through a refused chord, an accepted one and a change of kind.
// isVisibleTo(&view) asks whether a widget would show along with the view, so the answers do not
// depend on the window really being on screen.
TEST_F(ShortcutsPaneTest, TheViewShowsNotesInTheirColours)
{
    ShortcutsPreferencesView view(*state, [this] { ++showGeneral; });
    view.show();
    EXPECT_TRUE(view.noneYet()->isVisibleTo(&view));
    const QUuid id = view.model().add(ShortcutBinding::Kind::action);
    EXPECT_FALSE(view.noneYet()->isVisibleTo(&view));
    ASSERT_EQ(view.bindingRows().size(), 1u);
    // This reference is used until the end of the test, also while the recorder is recording.
    // Edits to the binding therefore have to update the row in place; rebuilding the rows would
    // leave the reference dangling and cut the recording short.
    const auto& row = view.bindingRows()[0].second;
    EXPECT_EQ(row.recorder->button()->text(), ShortcutRecorder::emptyTitle);
    EXPECT_EQ(row.note->text(), "Click the button and press the keys to use.");
    // Keeps the colour of an ordinary note for comparison, since the later note must still be in
    // it and not in orange.
    const QColor secondary = row.note->palette().color(QPalette::WindowText);

    row.recorder->startRecording();
    // Shift+F5 has none of the modifiers a chord taken from every app needs, so the recorder shows
    // the refusal and keeps waiting for keys.
    QTest::keyClick(row.recorder->button(), Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(row.recorder->warning(), "Use at least one of Ctrl, Alt or Super — this chord is taken from every app.");
    EXPECT_TRUE(row.recorder->isRecording());
    // The scope goes out to the overlay and comes back, so the next chord is judged by the
    // stricter rule again.
    view.model().setScope(id, ShortcutBinding::Scope::overlay);
    view.model().setScope(id, ShortcutBinding::Scope::everywhere);
    view.model().record(id, Shortcut::make(96, {M::shift})); // refused: nothing changes
    EXPECT_FALSE(view.model().binding(id)->shortcut);

    // No second startRecording() is needed, because the refusal left the recorder running. The
    // accepted chord ends the recording and appears on the button.
    QTest::keyClick(row.recorder->button(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(row.recorder->isRecording());
    EXPECT_EQ(row.recorder->button()->text(), "Ctrl+Alt+J");
    EXPECT_EQ(row.note->text(), "Choose the action this runs; until then the chord is left alone.");
    EXPECT_EQ(row.note->palette().color(QPalette::WindowText), secondary);

    // Once the binding is a complete command the note is hidden, and the row shows the command
    // field in place of the action button.
    view.model().setScope(id, ShortcutBinding::Scope::overlay);
    view.model().setKind(id, ShortcutBinding::Kind::command);
    view.model().setCommand(id, QStringLiteral("$1"));
    EXPECT_FALSE(row.note->isVisibleTo(&view));
    EXPECT_TRUE(row.command->isVisibleTo(&view));
    EXPECT_FALSE(row.action->isVisibleTo(&view));
}

// Checks that the view listens to the list of refused chords: the note must change when that list
// changes, with no edit to the binding itself.
TEST_F(ShortcutsPaneTest, ABindingWhoseChordAnotherProgramHoldsSaysSoInOrange)
{
    addAction(QStringLiteral("tidy-up"), {});
    // Declared before the view, which is given its address, so that it is destroyed after the
    // view.
    RefusedChords refused;
    ShortcutsPreferencesView view(*state, [this] { ++showGeneral; }, &refused);
    view.show();
    const Shortcut held = Shortcut::make(37, {M::command, M::shift});
    const QUuid id = view.model().add(ShortcutBinding::Kind::action);
    view.model().record(id, held);
    view.model().setKeyword(id, QStringLiteral("tidy-up"));
    const auto& row = view.bindingRows()[0].second;
    // The binding is complete and the list of refusals is still empty, so there is nothing to say.
    EXPECT_FALSE(row.note->isVisibleTo(&view));
    const QString holds = QStringLiteral("Another program holds Ctrl+Shift+L, so it never reaches Quillbarrow — record another.");

    // The desktop refused it when the complete binding was registered.
    refused.set({{held, 10}});
    ASSERT_TRUE(row.note->isVisibleTo(&view));
    EXPECT_EQ(row.note->text(), holds);
    EXPECT_EQ(row.note->palette().color(QPalette::WindowText), paneKit::warningColor());

    // One step of a sequence: what to change, and the note expected afterwards, where nullopt
    // means that the label is hidden.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::optional<ShortcutsPaneModel::Note> note;
    };
    // The order matters, since each step starts from what the one before left behind. The second
    // step, for example, gets its note back only because the chord is still listed as refused.
    const std::vector<Case> cases{
        // Only a chord taken from every app is asked of the desktop.
        {"in the overlay", [&] { view.model().setScope(id, ShortcutBinding::Scope::overlay); }, std::nullopt},
        {"everywhere again", [&] { view.model().setScope(id, ShortcutBinding::Scope::everywhere); },
         ShortcutsPaneModel::Note{holds, true}},
        // Not complete, it is not registered: what is missing comes first.
        {"no action", [&] { view.model().setKeyword(id, {}); },
         ShortcutsPaneModel::Note{"Choose the action this runs; until then the chord is left alone.", false}},
        {"the other program let it go", [&] {
             // The keyword comes back first, which makes the binding complete again; the note then
             // stays away only because the refusal is taken off the list as well.
             view.model().setKeyword(id, QStringLiteral("tidy-up"));
             refused.set({});
         }, std::nullopt},
    };
    for (const Case& c : cases) {
        c.change();
        // The model's answer and the label's visibility are checked separately, so a view that
        // misses an update fails even when the model is right.
        EXPECT_EQ(view.model().note(*view.model().binding(id)), c.note) << c.what;
        EXPECT_EQ(row.note->isVisibleTo(&view), c.note.has_value()) << c.what;
    }
}

// The button is there only while the chord differs from the default: hidden at first, shown for
// Ctrl+Alt+T, and hidden again after the click has brought back Ctrl+T.
TEST_F(ShortcutsPaneTest, TheRevertButtonFollowsTheOverride)
{
    ShortcutsPreferencesView view(*state, [this] { ++showGeneral; });
    view.show();
    const auto& row = view.commandRows().at(OverlayCommand::pauseRecording);
    EXPECT_FALSE(row.revert->isVisibleTo(&view));
    view.model().record(OverlayCommand::pauseRecording, Shortcut::make(17, {M::command, M::option}));
    EXPECT_TRUE(row.revert->isVisibleTo(&view));
    EXPECT_EQ(row.revert->toolTip(), "Back to Ctrl+T");
    EXPECT_EQ(row.recorder->button()->text(), "Ctrl+Alt+T");
    row.revert->click();
    EXPECT_FALSE(row.revert->isVisibleTo(&view));
    EXPECT_EQ(row.recorder->button()->text(), "Ctrl+T");
}

// Installs a counting suspension for all recorders through a static setter. The destructor body
// runs before the members are destroyed, so the recorders never keep a pointer to a dead object.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    ShortcutRecorderTest() { ShortcutRecorder::setSuspension(&suspension); }
    ~ShortcutRecorderTest() override { ShortcutRecorder::setSuspension(nullptr); }
    qbtest::CountingSuspension suspension;
};

// Shows how Qt keys map to the stored form: Ctrl becomes M::command, Alt becomes M::option and
// Meta becomes M::control. Ctrl+Alt+C, for example, is stored as key 8 with command and option.
TEST_F(ShortcutRecorderTest, ReadsKeysAsTheStoredChords)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Shortcut> chord;
    };
    // Shift changes the key that Qt reports, so Key_Exclam and Key_Backtab have to lead back to
    // the physical key, with Shift kept as a modifier. A modifier pressed alone and a key without
    // a stored code give no chord.
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, Shortcut::make(8, {M::command, M::option})},
        {Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, Shortcut::make(18, {M::command, M::shift})},
        {Qt::Key_Backtab, Qt::ShiftModifier, Shortcut::make(48, {M::shift})},
        {Qt::Key_F5, Qt::MetaModifier, Shortcut::make(96, {M::control})},
        {Qt::Key_Delete, Qt::NoModifier, Shortcut::make(117, {})},
        {Qt::Key_Control, Qt::ControlModifier, std::nullopt},
        {Qt::Key_VolumeUp, Qt::ControlModifier, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutRecorder::chordFor(c.key, c.modifiers), c.chord) << c.key;
}

// Cancelling must leave no trace: the old chord stays, recorded is not emitted, and the one
// suspension is matched by one resumption.
TEST_F(ShortcutRecorderTest, EscapeLeavesTheChordAndTheGlobalChordsComeBack)
{
    const Shortcut start = Shortcut::make(8, {M::command});
    ShortcutRecorder recorder(start, [](const Shortcut&) { return std::nullopt; });
    recorder.show();
    int recorded = 0;
    QObject::connect(&recorder, &ShortcutRecorder::recorded, [&] { ++recorded; });
    recorder.button()->click();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.button()->text(), "Press keys…");
    EXPECT_EQ(suspension.suspended, 1);
    QTest::keyClick(recorder.button(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(recorder.isRecording()) << "a modifier alone is no chord";
    // Escape ends the recording and is not offered as a chord, although the check function here
    // would accept anything.
    QTest::keyClick(recorder.button(), Qt::Key_Escape);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.shortcut(), start);
    EXPECT_EQ(recorder.button()->text(), "Ctrl+C");
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(suspension.resumed, 1);
}

// The check accepts a chord only with Command, Option or Control. K alone is refused and the
// recording goes on; Alt+K is taken, ends it and clears the warning.
TEST_F(ShortcutRecorderTest, ARefusalKeepsRecordingUntilAChordIsTaken)
{
    ShortcutRecorder recorder(std::nullopt, [](const Shortcut& c) -> std::optional<QString> {
        return c.hasCommandOptionOrControl() ? std::nullopt : std::optional<QString>(QStringLiteral("no"));
    });
    recorder.show();
    std::vector<Shortcut> recorded;
    QObject::connect(&recorder, &ShortcutRecorder::recorded, [&](const Shortcut& c) { recorded.push_back(c); });
    EXPECT_EQ(recorder.button()->text(), "Click to set");
    recorder.startRecording();
    QTest::keyClick(recorder.button(), Qt::Key_K);
    EXPECT_EQ(recorder.warning(), "no");
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(recorded.empty());
    QTest::keyClick(recorder.button(), Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.warning(), "");
    // Exactly one chord was announced, so the refused K did not reach the listeners.
    EXPECT_EQ(recorded, std::vector<Shortcut>{Shortcut::make(40, {M::option})});
    EXPECT_EQ(suspension.suspended, suspension.resumed);
}

TEST_F(ShortcutRecorderTest, ARefusalDoesNotWidenTheRecorder)
{
    // Laid out from the right, as in the Shortcuts pane: a wider recorder moves its button.
    const QString refusal = QStringLiteral("Use at least one of Ctrl, Alt or Super — this chord is taken from every app.");
    ShortcutRecorder recorder(std::nullopt, [&](const Shortcut&) -> std::optional<QString> { return refusal; });
    recorder.show();
    recorder.startRecording();
    // Measured after startRecording(), because the button's text changes when recording begins and
    // would otherwise change the width on its own.
    const int width = recorder.sizeHint().width();
    const int minimum = recorder.minimumSizeHint().width();
    QTest::keyClick(recorder.button(), Qt::Key_K);
    ASSERT_EQ(recorder.warning(), refusal);
    EXPECT_EQ(recorder.sizeHint().width(), width);
    EXPECT_EQ(recorder.minimumSizeHint().width(), minimum);
    // The refusal has to take its room in height, as the width is held fixed.
    EXPECT_GT(recorder.sizeHint().height(), recorder.button()->sizeHint().height()) << "the refusal is shown below";
    // Ends the recording that the refusal left running.
    recorder.stopRecording();
}

// Starting the second recorder stops the first, and hiding the second stops that one too. Two
// recordings began and two ended, so both counters reach 2 and the global chords are not left
// suspended.
TEST_F(ShortcutRecorderTest, OnlyOneRecorderRecordsAtATime)
{
    // No key is pressed in this test, so the recorders get an empty check function.
    ShortcutRecorder first(std::nullopt, {});
    ShortcutRecorder second(std::nullopt, {});
    first.show();
    second.show();
    first.startRecording();
    second.startRecording();
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(second.isRecording());
    second.hide();
    EXPECT_FALSE(second.isRecording()) << "a recorder that goes away lets the keyboard go";
    EXPECT_EQ(suspension.suspended, 2);
    EXPECT_EQ(suspension.resumed, 2);
}

} // namespace
