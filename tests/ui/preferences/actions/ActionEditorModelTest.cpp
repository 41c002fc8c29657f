/*
 * Exercises the model behind the action editor: field edits, keyword cleaning and warnings,
 * folders, pipeline summaries, help, usage and test runs. The fixture keeps the user's actions
 * ahead of the shipped library in one list, and many expectations rest on that order because the
 * first action with a keyword wins. A model is made for one action id and looks the action up in
 * the state, so its edits land on that action wherever it moves. Saved results are read through a
 * second state, and test runs finish through the event loop, so those tests spin until testing()
 * is false.
 */
#include "models/ActionLibrary.h"
#include "models/KeyCodes.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/VaultStateFixture.h"
#include "support/LongTestRun.h"
#include "support/TestSupport.h"
#include "ui/preferences/actions/ActionEditorModel.h"
#include "ui/preferences/actions/ActionKindFields.h"

#include <QSignalSpy>
#include <QThreadPool>

using namespace qb;

namespace {

// Makes an action from its keyword and kind alone. The remaining fields keep their defaults, and
// the tests fill in what they need.
Action userAction(const QString& keyword, ActionKind kind = ActionKind::substitute)
{
    Action action;
    action.name = keyword;
    action.kind = kind;
    return action;
}

class ActionEditorModelTest : public qbtest::VaultStateTest {
protected:
    ActionEditorModelTest() { setUserActions({userAction("mine")}); }

    // Replaces the whole list: the given actions first, then a full set of shipped ones. That
    // order lets a user's "trim" stand in front of the shipped one, as the keyword tests expect.
    void setUserActions(std::vector<Action> actions)
    {
        for (Action& shipped : Action::standardLibrary())
            actions.push_back(std::move(shipped));
        state->setActions(std::move(actions));
    }
    // Finds the first action with this keyword on the chosen side, so a user's "trim" and the
    // shipped "trim" can be told apart. A miss records a failure and returns a null id, and the
    // test carries on.
    [[nodiscard]] QUuid idOf(const QString& keyword, bool shipped = false) const
    {
        for (const Action& action : state->actions())
            if (action.name == keyword && action.isBuiltIn == shipped)
                return action.id;
        ADD_FAILURE() << "no action " << keyword.toStdString();
        return {};
    }
    /// The user's actions as a fresh state reads them from the saved file.
    [[nodiscard]] std::vector<Action> saved()
    {
        // Flushes pending writes first; the new state would otherwise read older files.
        state->files().saveAll();
        return makeState()->actions();
    }
    // The result points into the vector passed in, so callers keep that vector in a local variable
    // for as long as they use the pointer. Null means no action has the id.
    [[nodiscard]] static const Action* find(const std::vector<Action>& actions, const QUuid& id)
    {
        for (const Action& action : actions)
            if (action.id == id)
                return &action;
        return nullptr;
    }

    MemoryPasteboard pasteboard;
    QStringList shortcutsShown;
    // The callback records its call in shortcutsShown, which is how a test sees that the shortcuts
    // were asked for without opening a window.
    ActionEditorModel::Services services{.pasteboard = &pasteboard,
                                         .showShortcuts = [this] { shortcutsShown.append("shortcuts"); }};
};

TEST_F(ActionEditorModelTest, EditsReachTheSavedConfiguration)
{
    const QUuid id = idOf("mine");
    ActionEditorModel model(*state, id, services);
    model.setKeyword("My Action");
    model.setDescription("Does things");
    model.setKind(ActionKind::script);
    // The field is chosen by a pointer to member, so one setter serves the script, the pattern and
    // the pipeline.
    model.setText(&Action::script, "echo hi");
    model.setFlag(&Action::discardsOutput, true);
    model.setScriptOutput(ScriptOutput::html);
    // Goes to another kind, sets its pattern and comes back, so that both kinds' fields hold a
    // value when the action is saved.
    model.setKind(ActionKind::substitute);
    model.setText(&Action::pattern, "a+");
    model.setKind(ActionKind::script);
    model.setHelp("# Help\nSome *help*.");
    model.setEnabled(false);

    const std::vector<Action> actions = saved();
    const Action* stored = find(actions, id);
    ASSERT_NE(stored, nullptr);
    // The keyword is stored cleaned: "My Action" becomes lower case with a hyphen for the space.
    EXPECT_EQ(stored->name, "my-action");
    EXPECT_EQ(stored->description, "Does things");
    EXPECT_EQ(stored->kind, ActionKind::script);
    // Switching the kind away and back keeps every kind's parameters.
    EXPECT_EQ(stored->script, "echo hi");
    EXPECT_EQ(stored->pattern, "a+");
    EXPECT_TRUE(stored->discardsOutput);
    EXPECT_EQ(stored->scriptOutput, ScriptOutput::html);
    EXPECT_EQ(stored->help, "# Help\nSome *help*.");
    EXPECT_FALSE(stored->enabled);
}

TEST_F(ActionEditorModelTest, AShippedActionTakesItsSwitchAndNothingElse)
{
    const QUuid id = idOf("trim", true);
    // A full copy, so that one comparison below covers every field the refused edits might have
    // changed.
    const Action before = *state->library().action(id);
    ActionEditorModel model(*state, id, services);
    EXPECT_TRUE(model.isBuiltIn());
    EXPECT_FALSE(model.editingHelp());
    model.setKeyword("changed");
    model.setDescription("changed");
    model.setText(&Action::pattern, "x");
    model.setHelp("changed");
    model.moveToFolder("");
    model.moveToNewFolder();
    model.setEditingHelp(true);
    EXPECT_FALSE(model.editingHelp());
    EXPECT_EQ(*state->library().action(id), before);
    // Asking for a new folder must not leave an empty one behind when the action itself refuses to
    // move.
    EXPECT_TRUE(state->actionFolders().isEmpty());

    model.setEnabled(false);
    const std::vector<Action> actions = saved();
    const Action* stored = nullptr;
    for (const Action& action : actions)
        if (action.isBuiltIn && action.name == "trim")
            stored = &action;
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->enabled);
    // Switching a shipped action off saves the switch while its description stays as the library
    // has it.
    EXPECT_EQ(stored->description, before.description);
    EXPECT_EQ(model.folderLabel(), "Standard Library ▸ Text");
}

TEST_F(ActionEditorModelTest, TheEditorFollowsItsActionByIdWhenTheListIsReordered)
{
    setUserActions({userAction("first"), userAction("second")});
    const QUuid id = idOf("second");
    ActionEditorModel model(*state, id, services);
    // Something else inserts an action at the head (the API, an import).
    std::vector<Action> actions = state->actions();
    // Shifts "second" from index 1 to index 2. An editor that remembered its index would now write
    // to "first".
    actions.insert(actions.begin(), userAction("inserted"));
    state->setActions(actions);
    model.setDescription("still mine");
    EXPECT_EQ(state->library().action(id)->description, "still mine");
    // The inserted action and "first" are both still blank, so the edit reached neither of the two
    // entries ahead of the right one.
    EXPECT_EQ(state->actions()[0].description, "");
    EXPECT_EQ(state->actions()[1].description, "");

    // Gone: edits change nothing.
    actionLibrary::remove(id, actions);
    state->setActions(actions);
    // Taken after the removal, so the comparison shows that an editor whose action is gone neither
    // changes another action nor puts its own back.
    const std::vector<Action> left = state->actions();
    model.setDescription("lost");
    EXPECT_EQ(state->actions(), left);
}

TEST_F(ActionEditorModelTest, KeywordWarnings)
{
    struct Case {
        const char* what;
        std::vector<Action> users;
        QString edited;
        bool editShipped;
        QStringList warnings;
    };
    const QString replaces = "This replaces the standard library's “\u2068trim\u2069” everywhere — in triggers and in the search bar.";
    const QString another = "Another action uses the keyword “\u2068%1\u2069”. Whatever names it will always get the topmost one.";
    // The warning depends on who is found first. A lone user "trim" hides the shipped one and is
    // told so. The shipped one, or a second user action with the same keyword, is told that
    // another gets picked. With two user actions over a shipped one, the warning about the other
    // user action is the one given.
    const std::vector<Case> cases{
        {"empty", {userAction("")}, "", false,
         {"Without a keyword this action cannot be run from the search bar or named by a trigger."}},
        {"over a shipped one", {userAction("trim")}, "trim", false, {replaces}},
        {"the shipped one under a user's", {userAction("trim")}, "trim", true, {another.arg("trim")}},
        {"two user actions", {userAction("dup"), userAction("dup")}, "dup", false, {another.arg("dup")}},
        {"two user actions over a shipped one", {userAction("trim"), userAction("trim")}, "trim", false,
         {another.arg("trim")}},
        {"unique", {userAction("unique")}, "unique", false, {}},
    };
    for (const Case& c : cases) {
        setUserActions(c.users);
        // The second of two equal user actions is edited, to see the first one found.
        QUuid id;
        // The loop has no break, so the last match stays. For two "dup" actions that is the lower
        // one, whose warning depends on finding the one above it.
        for (const Action& action : state->actions())
            if (action.name == c.edited && action.isBuiltIn == c.editShipped)
                id = action.id;
        ActionEditorModel model(*state, id, services);
        EXPECT_EQ(model.keywordWarnings(), c.warnings) << c.what;
    }
    // The state still holds the actions of the last case, which is where "unique" comes from.
    ActionEditorModel empty(*state, idOf("unique"), services);
    empty.setKeyword(" !");
    // The keyword " !" cleans to nothing, so the hint falls back to the word "keyword" as a
    // placeholder.
    EXPECT_EQ(empty.hint(), "Run it from the search bar as  $1 | keyword");
    empty.setKeyword("Up");
    EXPECT_EQ(empty.hint(), "Run it from the search bar as  $1 | up");
}

TEST_F(ActionEditorModelTest, KeywordsAreCleanedAsTyped)
{
    ActionEditorModel model(*state, idOf("mine"), services);
    // A run of characters that are not allowed becomes one hyphen, so the comma and space in
    // "Hello, World!" give one, and the final "!" gives another that stays. At the start such a
    // run is dropped, which leaves nothing of "!!". Accented letters are not allowed either, so
    // "café" ends in a hyphen.
    for (const auto& [typed, stored] : std::vector<std::pair<QString, QString>>{
             {"My Action", "my-action"}, {"Hello, World!", "hello-world-"}, {"café", "caf-"}, {" lead", "lead"},
             {"!!", ""}, {"snake_case9", "snake_case9"}}) {
        model.setKeyword(typed);
        EXPECT_EQ(model.action()->name, stored) << typed.toStdString();
    }
}

TEST_F(ActionEditorModelTest, FoldersMoveTheActionAndNewFolderMakesASibling)
{
    setUserActions({userAction("a"), userAction("b")});
    const QUuid id = idOf("b");
    ActionEditorModel model(*state, id, services);
    EXPECT_EQ(model.folderLabel(), "Top Level");
    EXPECT_TRUE(model.folderChoices().isEmpty());

    // Counts publications from here on, so the list set up above is not included.
    QSignalSpy actionsChanged(state.get(), &AppState::actionsChanged);
    model.moveToFolder(""); // already there: nothing moves, nothing is published
    EXPECT_EQ(actionsChanged.count(), 0);

    // The action is at the top level, so the new folder is made there and the action moves into
    // it.
    model.moveToNewFolder();
    EXPECT_EQ(model.action()->folder, "New Folder");
    EXPECT_EQ(model.folderLabel(), "New Folder");
    state->setActionFolders(state->actionFolders() + QStringList{"A/B"});
    model.moveToFolder("A/B");
    EXPECT_EQ(model.folderLabel(), "A ▸ B");
    model.moveToNewFolder();
    // The new folder is placed beside "B", inside "A", and not inside "B". Its name is free there,
    // although the top level already has a "New Folder".
    EXPECT_EQ(model.action()->folder, "A/New Folder");
    // The top-level "New Folder" still exists, so another one there is numbered.
    model.moveToFolder("");
    model.moveToNewFolder();
    EXPECT_EQ(model.action()->folder, "New Folder 2");
    // The parent "A" is offered even though the test added just "A/B". Folders that the action has
    // left stay in the list as well.
    EXPECT_EQ(model.folderChoices(), (QStringList{"New Folder 2", "New Folder", "A", "A/B", "A/New Folder"}));

    const std::vector<Action> actions = saved();
    EXPECT_EQ(find(actions, id)->folder, "New Folder 2");
}

TEST_F(ActionEditorModelTest, PipelineSummaries)
{
    setUserActions({userAction("loop", ActionKind::pipeline), userAction("upper-it")});
    struct Case {
        QString pipeline;
        std::vector<std::pair<QString, QString>> lines; // symbol, text
    };
    const QString clipboard = "The result becomes the new clipboard item";
    // The expected lines come in a fixed order: what is read, where the result goes, then
    // problems. A pipeline that ends in a variable or a list names that destination in place of
    // the clipboard, and a problem does not suppress the lines before it.
    const std::vector<Case> cases{
        {"",
         {{"arrow.right.to.line", "Reads the text it is given"},
          {"doc.on.clipboard", clipboard},
          {"exclamationmark.triangle", "This action has no pipeline yet, so it does nothing."}}},
        {"| trim | upper", {{"arrow.right.to.line", "Reads the text it is given"}, {"doc.on.clipboard", clipboard}}},
        {"| trim > $name",
         {{"arrow.right.to.line", "Reads the text it is given"},
          {"curlybraces", "Stores the result in $name and passes the text through unchanged"}}},
        {"| trim >> @log",
         {{"arrow.right.to.line", "Reads the text it is given"},
          {"list.bullet", "Adds the result to the end of @log and passes the text through unchanged"}}},
        {"| trim | loop",
         {{"arrow.right.to.line", "Reads the text it is given"},
          {"doc.on.clipboard", clipboard},
          {"exclamationmark.triangle", "“loop” leads back to this action, so it would never finish."}}},
        {"| nosuch",
         {{"arrow.right.to.line", "Reads the text it is given"},
          {"doc.on.clipboard", clipboard},
          {"exclamationmark.triangle", "No filter named “nosuch”."}}},
    };
    ActionEditorModel model(*state, idOf("loop"), services);
    for (const Case& c : cases) {
        // One model serves every case, so the summary has to follow the current text and keep no
        // lines from the pipeline before.
        model.setText(&Action::pipeline, c.pipeline);
        std::vector<std::pair<QString, QString>> lines;
        for (const auto& line : model.pipelineSummary()) {
            lines.emplace_back(line.symbol, line.text);
            // Ties tone to symbol in both directions: a warning line has the warning symbol, and
            // no other line has it.
            EXPECT_EQ(line.tone == ActionEditorModel::Tone::warning, line.symbol.startsWith("exclamationmark"));
        }
        EXPECT_EQ(lines, c.lines) << c.pipeline.toStdString();
    }
    // $1 is read as the newest clipboard item.
    model.setText(&Action::pipeline, "$1 | trim");
    const QString reads = model.pipelineSummary()[0].text;
    EXPECT_TRUE(reads.contains("$1")) << reads.toStdString();
}

TEST_F(ActionEditorModelTest, HelpStartsInWritingModeOnlyForAUserActionWithout)
{
    std::vector<Action> users{userAction("blank"), userAction("helped")};
    // Gives the second action help before the list is stored. The first stays without, so the two
    // differ in just what the starting mode depends on.
    users[1].help = "Some help";
    setUserActions(users);
    ActionEditorModel blank(*state, idOf("blank"), services);
    ActionEditorModel helped(*state, idOf("helped"), services);
    ActionEditorModel shipped(*state, idOf("trim", true), services);
    EXPECT_TRUE(blank.editingHelp());
    EXPECT_FALSE(helped.editingHelp());
    EXPECT_FALSE(shipped.editingHelp());
    // The wording differs because a user's action can still be given help, while a shipped one
    // cannot.
    EXPECT_EQ(blank.helpPlaceholder(), "Nothing written yet. Write is where it goes.");
    EXPECT_EQ(shipped.helpPlaceholder(), "No help was written for this one.");
    // Switching modes keeps the text.
    blank.setHelp("typed");
    blank.setEditingHelp(false);
    blank.setEditingHelp(true);
    EXPECT_EQ(blank.action()->help, "typed");
}

TEST_F(ActionEditorModelTest, UsedByListsTriggersAndTheShortcut)
{
    setUserActions({userAction("trim"), userAction("only-chord"), userAction("unused")});
    Trigger on;
    on.name = "Tidy on copy";
    on.actionNames = {"upper", "trim"};
    Trigger off;
    off.name = "Switched off";
    off.enabled = false;
    off.actionNames = {"trim"};
    Trigger capital;
    capital.name = "Capital";
    // Differs from "trim" in case alone. This trigger is missing from the result below, so trigger
    // names are matched exactly.
    capital.actionNames = {"Trim"};
    state->setTriggers({on, capital, off});
    Settings settings = state->settings();
    ShortcutBinding binding;
    // The command and option modifiers are displayed as Ctrl and Alt, so this binding reads
    // "Ctrl+Alt+T" below.
    binding.shortcut = Shortcut::make(keyCodes::t, {Shortcut::Modifier::command, Shortcut::Modifier::option});
    binding.scope = ShortcutBinding::Scope::overlay;
    binding.keyword = "only-chord";
    settings.shortcutBindings.push_back(binding);
    state->setSettings(settings);

    ActionEditorModel trim(*state, idOf("trim"), services);
    const auto used = trim.usedBy();
    ASSERT_TRUE(used.has_value());
    EXPECT_FALSE(used->shortcut.has_value());
    // Two of the three triggers name "trim". The switched-off one is still listed, but with
    // another symbol and a quieter tone.
    ASSERT_EQ(used->triggers.size(), 2u);
    EXPECT_EQ(used->triggers[0], (ActionEditorModel::Line{"bolt.fill", "Tidy on copy", ActionEditorModel::Tone::plain}));
    EXPECT_EQ(used->triggers[1],
              (ActionEditorModel::Line{"bolt.slash", "Switched off", ActionEditorModel::Tone::secondary}));

    ActionEditorModel chord(*state, idOf("only-chord"), services);
    const auto byChord = chord.usedBy();
    ASSERT_TRUE(byChord.has_value());
    EXPECT_TRUE(byChord->triggers.empty());
    EXPECT_EQ(byChord->shortcut, "Ctrl+Alt+T runs it in the overlay");
    chord.showShortcuts();
    EXPECT_TRUE(shortcutsShown.isEmpty()); // on the next turn, not inside the click
    // The callback arrives through the event loop, so the test has to spin it before the record is
    // filled.
    EXPECT_TRUE(qbtest::spinUntil([&] { return !shortcutsShown.isEmpty(); }));

    // An action that nothing refers to gives no value at all, rather than a value with empty
    // lists.
    EXPECT_FALSE(ActionEditorModel(*state, idOf("unused"), services).usedBy().has_value());
    // Renamed, it is no longer what the triggers name.
    trim.setKeyword("trimmed");
    // Renaming leaves the triggers as they are. They still say "trim", so nothing refers to
    // "trimmed".
    EXPECT_FALSE(trim.usedBy().has_value());
}

TEST_F(ActionEditorModelTest, TestLines)
{
    Formatting html{{{"public.html", QByteArray(1234, 'x')}}};
    EXPECT_EQ(ActionEditorModel::formattingNote(html),
              "The result is the text above with formatting beside it — 1234 bytes of public.html. Pasting into "
              "something that takes formatting gets that; anything else gets the text.");
    Formatting both{{{"public.html", QByteArray(3, 'x')}, {"public.rtf", QByteArray(5, 'x')}}};
    // The rich text entry comes first although it was added second, so the note has an order of
    // its own and does not follow the input.
    EXPECT_TRUE(ActionEditorModel::formattingNote(both)->contains("— 5 bytes of public.rtf, 3 bytes of public.html."));
    // An image type does not count as formatting, so there is no note, just as when there is no
    // formatting at all.
    EXPECT_FALSE(ActionEditorModel::formattingNote(Formatting{{{"public.png", QByteArray(3, 'x')}}}).has_value());
    EXPECT_FALSE(ActionEditorModel::formattingNote(std::nullopt).has_value());

    // The same kind of line has two wordings. Appending to a list says it "would gain" the text,
    // while storing in a variable says it "would become" the value.
    const auto append = ActionEditorModel::assignmentLine(
        {.destination = {.name = "log", .isList = true, .appends = true}, .value = {.text = "a line", .list = std::nullopt}});
    EXPECT_EQ(append, (ActionEditorModel::Line{"list.bullet", "\u2068@log\u2069 would gain “\u2068a line\u2069” — a test writes nothing."}));
    const auto replace = ActionEditorModel::assignmentLine({.destination = {.name = "name"}, .value = {.text = "v", .list = std::nullopt}});
    EXPECT_EQ(replace, (ActionEditorModel::Line{"curlybraces", "\u2068$name\u2069 would become “\u2068v\u2069” — a test writes nothing."}));
}

TEST_F(ActionEditorModelTest, ATestRunShowsItsOutcomeAndStoresNothing)
{
    Action pipelineAction = userAction("keep", ActionKind::pipeline);
    pipelineAction.pipeline = "| trim > $kept";
    Action failing = userAction("broken");
    failing.pattern = "(";
    setUserActions({pipelineAction, failing});
    // A snapshot of the stored variables, compared after the run to show that "$kept" was reported
    // but not written.
    const std::vector<Entry> variables = state->variables();

    ActionEditorModel model(*state, idOf("keep"), services);
    model.setSampleInput("  hello  ");
    model.runTest();
    EXPECT_TRUE(model.testing());
    model.runTest(); // takes the place of the run under way: one outcome
    ASSERT_TRUE(qbtest::spinUntil([&] { return !model.testing(); }));
    EXPECT_TRUE(model.testErrors().isEmpty());
    // One line and not two, although the test was started twice: the first run's outcome does not
    // add to the second's.
    ASSERT_EQ(model.assignmentLines().size(), 1u);
    EXPECT_EQ(model.assignmentLines()[0].text, "\u2068$kept\u2069 would become “\u2068hello\u2069” — a test writes nothing.");
    EXPECT_EQ(state->variables(), variables);

    ActionEditorModel broken(*state, idOf("broken"), services);
    broken.setSampleInput("sample");
    broken.runTest();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !broken.testing(); }));
    // A filter that fails passes its input on unchanged, so the sample comes back as the result
    // next to the error.
    EXPECT_EQ(broken.testResult(), "sample");
    ASSERT_EQ(broken.testErrors().size(), 1u);
    EXPECT_TRUE(broken.testErrors()[0].startsWith("broken: Invalid regex “(”")) << broken.testErrors()[0].toStdString();
    EXPECT_TRUE(broken.assignmentLines().empty());

    // The clipboard's text becomes the sample; without plain text the sample is emptied.
    pasteboard.copy(Pasteboard::Contents{.text = "from the clipboard"});
    broken.useCurrentClipboard();
    EXPECT_EQ(broken.sampleInput(), "from the clipboard");
    // Taking the clipboard fills in the sample but does not start a run.
    EXPECT_FALSE(broken.testing());
    pasteboard.copy(Pasteboard::Contents{});
    broken.useCurrentClipboard();
    EXPECT_EQ(broken.sampleInput(), "");
}

TEST_F(ActionEditorModelTest, AnOutcomeForAnEditorThatHasGoneIsShownNowhere)
{
    Action slow = userAction("slow", ActionKind::script);
    // The delay keeps the script running past the reset below, so its outcome would arrive after
    // its editor has gone.
    slow.script = "sleep 0.3; echo late";
    setUserActions({slow, userAction("other")});
    auto first = std::make_unique<ActionEditorModel>(*state, idOf("slow"), services);
    QSignalSpy firstChanged(first.get(), &ActionEditorModel::testChanged);
    first->runTest();
    first.reset(); // another action selected
    ActionEditorModel second(*state, idOf("other"), services);
    // A new editor for the same action. It must stay empty too, because an outcome belongs to the
    // editor that started the run and not to the action's id.
    ActionEditorModel again(*state, idOf("slow"), services);
    // Waits up to ten seconds for the worker threads. The short spin after it lets queued results
    // be delivered, so a stray outcome would show up before the checks.
    QThreadPool::globalInstance()->waitForDone(10000);
    qbtest::spinFor(50);
    for (const ActionEditorModel* model : {&second, &again}) {
        EXPECT_EQ(model->testResult(), "");
        EXPECT_FALSE(model->testing());
        EXPECT_TRUE(model->assignmentLines().empty());
    }
}

TEST_F(ActionEditorModelTest, ClosingTheEditorOrRunningAgainStopsALongRun)
{
    // The action named "long" has to be in the state before the helper asks for an editor, since
    // the lambda below looks it up by name.
    setUserActions(qbtest::longRunActions());
    // The helper receives a way to make editors rather than a finished one, so it decides when an
    // editor is created and destroyed.
    qbtest::expectClosingOrRunningAgainStopsALongRun(
        [&] { return std::make_unique<ActionEditorModel>(*state, idOf("long"), services); });
}

} // namespace
