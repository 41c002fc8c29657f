#include "models/TriggerLibrary.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/SecretStore.h"
#include "store/AppState.h"
#include "support/LongTestRun.h"
#include "support/TestSupport.h"
#include "ui/preferences/OutlinePaneView.h"
#include "ui/preferences/OutlineView.h"
#include "ui/preferences/triggers/TriggerEditor.h"
#include "ui/preferences/triggers/TriggerEditorModel.h"
#include "ui/preferences/triggers/TriggersPaneModel.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QThreadPool>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qb;
using qbtest::spinUntil;

namespace {

// The conditions get fresh ids but empty sources, and an empty regex source counts as no problem
// in the pattern check. Passing 0 gives a trigger that can never fire.
Trigger trigger(const QString& name, const QString& folder = {}, int conditions = 1)
{
    Trigger t;
    t.name = name;
    t.folder = folder;
    for (int i = 0; i < conditions; ++i)
        t.conditions.push_back(TriggerCondition{.id = QUuid::createUuid(), .kind = ConditionKind::regexMatch, .source = {}});
    return t;
}

class TriggersPaneTest : public ::testing::Test {
protected:
    TriggersPaneTest()
    {
        state = makeState();
        pane = std::make_unique<TriggersPaneModel>(*state);
    }

    // The state borrows the vault and reads and writes the fixture's folder. A second call
    // therefore yields an independent state loaded from whatever the first has saved, which is how
    // the configuration test checks persistence.
    std::unique_ptr<AppState> makeState()
    {
        return std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
    }

    /// The folders A, A/B, A/B/C and D, one trigger in each of A/B/C and D, one at the top level.
    void fourFolders()
    {
        state->setTriggers({trigger("top"), trigger("deep", "A/B/C"), trigger("mail", "D")});
        state->setTriggerFolders({"A", "A/B", "A/B/C", "D"});
    }

    // Returns the first match, or a null id when no trigger has the name, so names must be unique
    // within a test that uses this.
    QUuid idOf(const QString& name) const
    {
        for (const Trigger& t : state->triggers())
            if (t.name == name)
                return t.id;
        return {};
    }
    QString folderOf(const QString& name) const
    {
        for (const Trigger& t : state->triggers())
            if (t.name == name)
                return t.folder;
        // An empty folder is a valid answer meaning the top level, so a missing trigger needs a
        // text of its own to tell the two apart.
        return QStringLiteral("<gone>");
    }
    /// Every trigger folder, sorted.
    QStringList paths() const
    {
        // Sorting lets the tests compare whole lists without depending on the order in which the
        // library reports folders.
        QStringList out = state->library().allTriggerFolderPaths();
        out.sort();
        return out;
    }

    // Declaration order matters here: members are destroyed in reverse, so the pane goes before
    // the state it refers to, the state before the vault it borrows, and the folder on disk last.
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<TriggersPaneModel> pane;
};

TEST_F(TriggersPaneTest, SubtitlesCountConditionsAndActions)
{
    struct Case {
        int conditions;
        QStringList actions;
        bool stops;
        QString subtitle;
    };
    // A count of one takes the singular, and zero conditions replace the count with "Never fires".
    // The third case also sets the stop flag, yet expects no "stops the run", because a trigger
    // that never fires cannot stop anything.
    const std::vector<Case> cases{
        {1, {"a", "b"}, false, "1 condition · 2 actions"},
        {3, {"a"}, true, "3 conditions · 1 action · stops the run"},
        {0, {}, true, "Never fires · 0 actions"},
        {2, {}, false, "2 conditions · 0 actions"},
    };
    for (const Case& c : cases) {
        Trigger t = trigger("t", {}, c.conditions);
        t.actionNames = c.actions;
        t.stopsEvaluation = c.stops;
        EXPECT_EQ(TriggersPaneModel::subtitle(t), c.subtitle);
    }
}

// The candidates are all folders minus the folder itself, everything below it and its present
// parent. For A/B that removes A/B, A/B/C and A, leaving D; for A/B/C it removes only itself and
// A/B, leaving A and D.
TEST_F(TriggersPaneTest, MoveIntoOffersOnlyFoldersOutsideTheFolderAndItsParent)
{
    fourFolders();
    EXPECT_EQ(pane->destinations("A/B"), QStringList({"D"}));
    EXPECT_EQ(pane->destinations("A"), QStringList({"D"}));
    EXPECT_EQ(pane->destinations("A/B/C"), QStringList({"A", "D"}));
    EXPECT_EQ(pane->destinations("D"), QStringList({"A", "A/B", "A/B/C"}));
    // With D/E added, A can go to either level of the other branch, which shows that nested
    // folders are offered as well as top-level ones.
    state->setTriggerFolders({"A", "A/B", "A/B/C", "D", "D/E"});
    EXPECT_EQ(pane->destinations("A"), QStringList({"D", "D/E"}));
    EXPECT_TRUE(pane->destinations("").isEmpty());
    // A already sits at the top level, so the move would change nothing and is not offered.
    EXPECT_FALSE(pane->canMoveToTopLevel("A"));
    EXPECT_TRUE(pane->canMoveToTopLevel("A/B"));
}

TEST_F(TriggersPaneTest, DropsOnRowsMoveWhatTheyNameOrAreRefused)
{
    fourFolders();
    // Dragged text is a kind prefix followed by an upper-case id without braces, or by a path for
    // folders. The top-level drop test uses lower-case ids, so both spellings have to be
    // understood.
    const QString deep = "item:" + idOf("deep").toString(QUuid::WithoutBraces).toUpper();
    const QString top = "item:" + idOf("top").toString(QUuid::WithoutBraces).toUpper();
    struct Case {
        QString what;
        QStringList texts;
        QString into;
        bool accepted;
    };
    // Each case runs on the state the earlier ones left.
    const std::vector<Case> cases{
        {"junk texts", {"item:", "item:nope", "folder: / / ", "hello"}, "D", false},
        {"folder onto itself", {"folder:A/B"}, "A/B", false},
        {"folder into its own subfolder", {"folder:A/B"}, "A/B/C", false},
        {"folder onto its parent", {"folder:A/B"}, "A", false},
        {"trigger onto its own folder", {deep}, "A/B/C", false},
        {"trigger into another folder", {deep}, "D", true},
        {"only the second can move", {"folder:A", top}, "A", true},
        {"folder into another", {"folder:A/B"}, "D", true},
        {"name taken there", {"folder:A/B/C"}, "D/B", false},
    };
    // A drop is accepted as soon as one of its texts can be moved. Dropping folder A together with
    // the top trigger onto A skips the folder, moves the trigger and still returns true.
    for (const Case& c : cases)
        EXPECT_EQ(pane->take(c.texts, c.into), c.accepted) << c.what.toStdString();
    EXPECT_EQ(folderOf("deep"), "D");
    EXPECT_EQ(folderOf("top"), "A");
    // Folder C outlives the departure of its only trigger because it is listed in its own right,
    // so it travels along with B and ends up as D/B/C.
    EXPECT_EQ(paths(), QStringList({"A", "D", "D/B", "D/B/C"}));
    // A moved folder is open and selected; its open subfolders stay open.
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("D/B"));
    EXPECT_TRUE(pane->isExpanded("D/B"));
}

TEST_F(TriggersPaneTest, MovedFolderKeepsItsOpenSubfoldersAndTheClosedDestinationStaysClosed)
{
    fourFolders();
    pane->setExpanded({"A", "A/B", "A/B/C"});
    EXPECT_TRUE(pane->move("A/B", "D"));
    // The open set holds paths, so the move swaps the prefix: A/B becomes D/B and A/B/C becomes
    // D/B/C. A is left as it was, and D is not added even though it now contains the selected
    // folder.
    EXPECT_EQ(pane->expanded(), QSet<QString>({"A", "D/B", "D/B/C"}));
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("D/B"));
}

TEST_F(TriggersPaneTest, TopLevelDropMovesANestedFolderUpAndRefusesWhatIsThere)
{
    fourFolders();
    pane->setExpanded({"A/B/C"});
    pane->setSelection(OutlineSelection::folder("A/B/C"));
    // Both D and the top trigger are at the top level already, so neither text has anything to
    // move and the whole drop is refused.
    EXPECT_FALSE(pane->dropOnTopLevel({"folder:D", "item:" + idOf("top").toString(QUuid::WithoutBraces)}));
    EXPECT_TRUE(pane->dropOnTopLevel({"folder:A/B"}));
    EXPECT_EQ(paths(), QStringList({"A", "B", "B/C", "D"}));
    // Only A/B/C was open before the drop, so B is open here because moving a folder opens it,
    // while B/C is open because its old entry was carried over.
    EXPECT_TRUE(pane->isExpanded("B"));
    EXPECT_TRUE(pane->isExpanded("B/C"));
    // A selection inside the moved folder follows its own path, from A/B/C to B/C. The test above
    // sets no selection first and ends with the moved folder itself selected.
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("B/C"));
    EXPECT_TRUE(pane->dropOnTopLevel({"item:" + idOf("mail").toString(QUuid::WithoutBraces)}));
    EXPECT_EQ(folderOf("mail"), "");
}

TEST_F(TriggersPaneTest, RenamesTidyTheNameAndRefuseEmptyOrTakenNames)
{
    fourFolders();
    struct Case {
        QString folder;
        QString name;
        QString expected;
    };
    // The cases build on each other. " a / b " loses its slash and surplus spaces and becomes "a
    // b"; a lone slash tidies away to nothing and is refused just like an empty name; D cannot
    // become A because that name is taken beside it.
    const std::vector<Case> cases{
        {"A/B", " a / b ", "A/a b"},
        {"A/a b", "/", "A/a b"},
        {"A/a b", "", "A/a b"},
        {"D", "A", "D"},
        {"D", "D", "D"},
    };
    for (const Case& c : cases) {
        pane->beginRename(c.folder);
        ASSERT_EQ(pane->renamingFolder(), c.folder);
        EXPECT_EQ(pane->folderName(), folderPath::name(c.folder));
        pane->setFolderName(c.name);
        pane->commitRename();
        // Committing ends the rename whether or not the name was accepted, so a refused name
        // simply leaves the folder as it was.
        EXPECT_FALSE(pane->renamingFolder().has_value());
        EXPECT_TRUE(paths().contains(c.expected)) << c.name.toStdString();
    }
    // The unchanged name opens the folder.
    EXPECT_TRUE(pane->isExpanded("D"));
    // A renamed open, selected folder stays open and selected.
    pane->setExpanded({"A", "A/a b", "A/a b/C"});
    pane->setSelection(OutlineSelection::folder("A/a b/C"));
    // Renaming an ancestor must rewrite the paths of everything beneath it: the selected A/a b/C
    // turns into Jobs/a b/C, and all three open entries change their first part.
    pane->beginRename("A");
    pane->setFolderName("Jobs");
    pane->commitRename();
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("Jobs/a b/C"));
    EXPECT_EQ(pane->expanded(), QSet<QString>({"Jobs", "Jobs/a b", "Jobs/a b/C"}));
}

TEST_F(TriggersPaneTest, CommandsSelectWhatTheyMake)
{
    // Nothing at all: nothing selected; + adds a top-level trigger and selects it.
    state->setTriggers({});
    pane->appear();
    EXPECT_FALSE(pane->selection().has_value());
    EXPECT_FALSE(pane->canRemove());
    pane->addItem();
    ASSERT_EQ(state->triggers().size(), 1u);
    EXPECT_EQ(state->triggers()[0].name, "New Trigger");
    EXPECT_EQ(pane->selection(), OutlineSelection::item(state->triggers()[0].id));

    fourFolders();
    // With a folder selected, a new folder is made beside it, in its parent, and not inside it:
    // A/B leads to A/New Folder.
    pane->setSelection(OutlineSelection::folder("A/B"));
    // A search would hide the new row, so adding a folder has to clear the query, open the parent
    // and start the rename in one go.
    pane->setQuery("zz");
    pane->addFolder();
    EXPECT_EQ(pane->query(), "");
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("A/New Folder"));
    EXPECT_TRUE(pane->isExpanded("A") && pane->isExpanded("A/New Folder"));
    EXPECT_EQ(pane->renamingFolder(), "A/New Folder");
    EXPECT_EQ(pane->folderName(), "New Folder");
    pane->cancelRename();
    pane->setSelection(OutlineSelection::folder("A/B"));
    pane->addFolder();
    // Cancelling the rename keeps the folder under its default name, so the second one has to take
    // the next free name, "New Folder 2".
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("A/New Folder 2"));
    pane->cancelRename();

    // Duplicate selects the copy; removing a trigger selects the list's first.
    pane->setSelection(OutlineSelection::item(idOf("mail")));
    pane->duplicate();
    EXPECT_EQ(pane->selectedTrigger()->name, "mail copy");
    pane->remove();
    EXPECT_EQ(pane->selection(), OutlineSelection::item(state->triggers().front().id));

    // Removing a folder lifts its contents and clears the selection.
    pane->setSelection(OutlineSelection::folder("A/B"));
    pane->remove();
    EXPECT_FALSE(pane->selection().has_value());
    // Removing A/B moves its subfolder up one level, from A/B/C to A/C, and the trigger inside
    // goes with it instead of being deleted.
    EXPECT_EQ(folderOf("deep"), "A/C");
}

TEST_F(TriggersPaneTest, SearchingSwapsTheOutlineForResultsAndStopsTheArrows)
{
    fourFolders();
    pane->setSelection(OutlineSelection::item(idOf("mail")));
    // A query of blanks alone does not count as searching, so the outline stays up and the arrows
    // need no explanation.
    pane->setQuery("   ");
    EXPECT_FALSE(pane->searching());
    EXPECT_EQ(pane->arrowHelp(), "");
    pane->setQuery(" mail");
    EXPECT_TRUE(pane->searching());
    EXPECT_FALSE(pane->canMove(-1));
    EXPECT_EQ(pane->arrowHelp(), "Clear the search to reorder triggers");
    const auto rows = pane->rows();
    ASSERT_FALSE(rows.empty());
    // The leading space in the query is ignored for matching, although the no-match text further
    // down still quotes the query exactly as typed.
    EXPECT_EQ(rows[0].title, "mail");
    EXPECT_EQ(rows[0].folderLine, "D");
    pane->setQuery(" zzz ");
    EXPECT_TRUE(pane->rows().empty());
    // The invisible characters around the query are Unicode directional isolates, which keep
    // right-to-left text in it from reordering the sentence. They are part of the expected string.
    EXPECT_EQ(pane->noMatchText(), "No trigger matches “\u2068 zzz \u2069”.");
}

TEST_F(TriggersPaneTest, AFolderThatCannotMoveSaysWhy)
{
    state->setTriggers({trigger("in A", "A")});
    state->setTriggerFolders({"A", "E1", "E2"});
    pane->setSelection(OutlineSelection::folder("A"));
    // A holds a trigger and so comes first, with the empty E1 and E2 after it. It cannot go up
    // because nothing is above it, nor down because it would have to pass folders that hold
    // nothing.
    EXPECT_FALSE(pane->canMove(-1));
    EXPECT_FALSE(pane->canMove(1));
    EXPECT_EQ(pane->arrowHelp(),
              "A folder is ordered by what is in it, so an empty one sits after the folders that hold something.");
}

TEST_F(TriggersPaneTest, DeletingAFolderFromItsMenuOrEditorClearsOnlyItsOwnSelection)
{
    fourFolders();
    pane->setSelection(OutlineSelection::folder("D"));
    pane->deleteFolder("A/B");
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("D"));
    EXPECT_EQ(folderOf("deep"), "A/C");

    // The view has a model of its own, so the selection is set again on that one; the fixture's
    // pane shares only the state with it.
    TriggersPreferencesView view(*state, nullptr);
    view.model().setSelection(OutlineSelection::folder("D"));
    view.refresh();
    auto* editor = qobject_cast<OutlineFolderEditor*>(view.detail());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->explanation().value(0), "1 trigger inside, counting the subfolders.");
    auto* remove = editor->findChild<QPushButton*>();
    // The button is found by its text, since the editor may hold several; the first one found is
    // just the starting value.
    for (auto* button : editor->findChildren<QPushButton*>())
        if (button->text() == "Delete Folder")
            remove = button;
    remove->click();
    EXPECT_FALSE(view.model().selection().has_value());
    view.refresh();
    // The detail is fetched afresh after the refresh: with the selection cleared, the folder
    // editor shown before must no longer be the detail.
    EXPECT_EQ(qobject_cast<OutlineFolderEditor*>(view.detail()), nullptr);
    EXPECT_EQ(folderOf("mail"), "");
}

TEST_F(TriggersPaneTest, FolderEditorMovesItsFolderAndTheSelectionFollows)
{
    fourFolders();
    pane->setSelection(OutlineSelection::folder("A/B"));
    // The label names the parent a folder is in, so A/B gives "A" with a folder icon and a root
    // folder gives "Top Level" with a tray icon.
    EXPECT_EQ(OutlinePaneModel::insideLabel("A/B"), (OutlinePaneModel::Label{"A", "folder"}));
    EXPECT_EQ(OutlinePaneModel::insideLabel("A"), (OutlinePaneModel::Label{"Top Level", "tray"}));
    EXPECT_FALSE(pane->moveFromEditor("A", ""));
    EXPECT_TRUE(pane->moveFromEditor("A/B", "D"));
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("D/B"));
    // The count includes subfolders: mail lies directly in D, and deep came along in D/B/C. An
    // unknown path counts as zero.
    EXPECT_EQ(pane->count("D"), 2);
    EXPECT_EQ(pane->count("nowhere"), 0);
}

TEST_F(TriggersPaneTest, FolderMenuOffersTheFolderCommands)
{
    fourFolders();
    TriggersPreferencesView view(*state, nullptr);
    QMenu* menu = view.list()->folderMenu("A", &view);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? "-" : action->text());
    // The actions below are picked by index, separators included, so this list also pins those
    // numbers: 0 and 1 create, 4 is the move to the top level. Inserting an entry shifts them.
    EXPECT_EQ(titles, QStringList({"New Trigger Here", "New Folder Here", "-", "Rename…", "Move to Top Level",
                                   "Move Into", "-", "Delete Folder"}));
    EXPECT_FALSE(menu->actions()[4]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(view.model().selectedTrigger()->folder, "A");
    EXPECT_TRUE(view.model().isExpanded("A"));
    menu->actions()[1]->trigger();
    EXPECT_EQ(view.model().renamingFolder(), "A/New Folder");
    // The menu command only puts the model into renaming; the refresh is what brings up the dialog
    // for it.
    view.refresh();
    ASSERT_NE(view.renameDialog(), nullptr);
    view.renameDialog()->field()->setText("Mail");
    // setText() does not emit textEdited, so the signal is sent by hand to act as typing and carry
    // the name to the model before the dialog is accepted.
    Q_EMIT view.renameDialog()->field()->textEdited("Mail");
    view.renameDialog()->accept();
    EXPECT_TRUE(paths().contains("A/Mail"));
    EXPECT_EQ(view.model().selection(), OutlineSelection::folder("A/Mail"));
}

TEST_F(TriggersPaneTest, RowsDragTheirTextAndDropsReachThePane)
{
    fourFolders();
    pane->setExpanded({"A", "A/B", "A/B/C", "D"});
    OutlineItemModel rows(*pane);
    // The tester watches the model's signals for as long as it lives, so it also checks the row
    // changes caused by the drop at the end. In fatal mode an inconsistency aborts the run.
    QAbstractItemModelTester rowsChecked(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With every folder open, the four folders and three triggers each take a row, which makes
    // seven.
    ASSERT_EQ(rows.rowCount(), 7);
    const int deepRow = rows.rowOf(OutlineSelection::item(idOf("deep")));
    const int dRow = rows.rowOf(OutlineSelection::folder("D"));
    std::unique_ptr<QMimeData> dragged(rows.mimeData({rows.index(deepRow)}));
    EXPECT_EQ(dragged->text(), "item:" + idOf("deep").toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(std::unique_ptr<QMimeData>(rows.mimeData({rows.index(dRow)}))->text(), "folder:D");
    EXPECT_EQ(rows.info(dRow).count, 1);
    // Row and column -1 with a valid parent index is how Qt reports a drop on an item itself and
    // not between two rows.
    EXPECT_TRUE(rows.dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, rows.index(dRow)));
    EXPECT_EQ(folderOf("deep"), "D");
}

TEST_F(TriggersPaneTest, EditsThroughTheModelsReachTheConfiguration)
{
    state->setTriggers({});
    state->setTriggerFolders({});
    pane->addItem();
    // The id is taken now because adding the folder next moves the selection away from the
    // trigger.
    const QUuid id = pane->selectedItemId().value();
    // Adding a folder starts its rename, so the next two calls name it. That also frees the name
    // "New Folder", which moveToNewFolder() uses later.
    pane->addFolder();
    pane->setFolderName("Empty");
    pane->commitRename();
    {
        TriggerEditorModel editor(*state, id);
        editor.setName("Tickets");
        editor.setConditionSource(editor.trigger()->conditions[0].id, "[A-Z]+-\\d+");
        // The new trigger came with one condition, the one just edited, so this makes the two that
        // the reloaded copy must have.
        editor.addCondition();
        editor.setMatchMode(MatchMode::any);
        editor.addAction();
        editor.setActionName(0, "upper");
        editor.setStopsEvaluation(true);
        editor.moveToNewFolder();
    }
    // The second state reads the same folder from disk, so pending changes must be written before
    // it is created.
    state->files().saveAll();
    const auto reloaded = makeState();
    ASSERT_EQ(reloaded->triggers().size(), 1u);
    const Trigger& saved = reloaded->triggers()[0];
    EXPECT_EQ(saved.name, "Tickets");
    EXPECT_EQ(saved.folder, "New Folder");
    EXPECT_EQ(saved.matchMode, MatchMode::any);
    ASSERT_EQ(saved.conditions.size(), 2u);
    EXPECT_EQ(saved.conditions[0].source, "[A-Z]+-\\d+");
    EXPECT_EQ(saved.actionNames, QStringList({"upper"}));
    EXPECT_TRUE(saved.stopsEvaluation);
    // No trigger lives in this folder, so it can survive the reload only if the folder list is
    // saved in its own right.
    EXPECT_TRUE(reloaded->triggerFolders().contains("Empty"));
}

// --- the editor ---

class TriggerEditorTest : public TriggersPaneTest {
protected:
    // The base constructor has already built the state. The pattern "zzz" does not match the
    // sample "abc" used below, and "nope" names no action while "upper" does, so one trigger gives
    // a negative verdict, a missing-action error and a working step.
    TriggerEditorTest()
    {
        Trigger t = trigger("T");
        t.conditions[0].source = "zzz";
        t.actionNames = {"nope", "upper"};
        state->setTriggers({t});
        editor = std::make_unique<TriggerEditorModel>(*state, t.id);
    }
    std::unique_ptr<TriggerEditorModel> editor;
};

TEST_F(TriggerEditorTest, PatternCheckExpandsVariablesAndQuotesThePatternAsTyped)
{
    // The value of v has an unclosed bracket, so pasting it in unescaped would break the pattern.
    // The masked value stands for a secret, and a quantifier after it must still be valid.
    const VariableMap variables{{"v", "x[y"}, {"!pw", "••••••••"}};
    struct Case {
        QString source;
        ConditionKind kind;
        std::optional<QString> problemStart;
    };
    const std::vector<Case> cases{
        {"", ConditionKind::regexMatch, std::nullopt},
        {"${v}", ConditionKind::regexMatch, std::nullopt},         // escaped, so the bracket is literal
        {"$v[", ConditionKind::regexMatch, "Invalid regex “$v[”: "}, // a bare name stays as typed
        {"${missing}[", ConditionKind::regexNotMatch, "Invalid regex “${missing}[”: "},
        {"${v}(", ConditionKind::regexMatch, "Invalid regex “${v}(”: "},
        {"${!pw}+", ConditionKind::regexMatch, std::nullopt},
        {"((", ConditionKind::script, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto problem = TriggerEditorModel::patternProblem(
            TriggerCondition{.id = QUuid::createUuid(), .kind = c.kind, .source = c.source}, variables);
        EXPECT_EQ(problem.has_value(), c.problemStart.has_value()) << c.source.toStdString();
        if (problem && c.problemStart) {
            // Only the start is compared, because what follows the colon is the explanation of the
            // actual syntax error.
            EXPECT_TRUE(problem->startsWith(*c.problemStart)) << problem->toStdString();
        }
    }
}

TEST_F(TriggerEditorTest, RemovingTheLastConditionSwitchesTheTriggerOff)
{
    editor->setEnabled(true);
    editor->addCondition();
    // This is a copy, so both ids stay usable after the first condition has been removed from the
    // trigger.
    const auto conditions = editor->trigger()->conditions;
    editor->removeCondition(conditions[0].id);
    EXPECT_TRUE(editor->trigger()->enabled);
    editor->removeCondition(conditions[1].id);
    EXPECT_FALSE(editor->trigger()->enabled);
    editor->addCondition();
    // Switching off is not undone by adding a condition again; the trigger stays off until it is
    // enabled explicitly.
    EXPECT_FALSE(editor->trigger()->enabled);
}

TEST_F(TriggerEditorTest, ActionRowsMoveAndGoByPosition)
{
    // Both rows now hold the same name, so only a position can tell them apart. From upper, upper,
    // new, moving row 2 up gives upper, new, upper, and removing row 0 leaves new, upper.
    editor->setActionName(0, "upper");
    editor->addAction();
    EXPECT_EQ(editor->trigger()->actionNames.size(), 3);
    editor->moveAction(2, -1);
    editor->removeAction(0);
    EXPECT_EQ(editor->trigger()->actionNames.value(1), "upper");
    EXPECT_TRUE(editor->actionNote("nope").missing);
    EXPECT_EQ(editor->actionNote("").text, "No action is called “”. It will be skipped.");
    EXPECT_FALSE(editor->actionNote("upper").missing);
}

TEST_F(TriggerEditorTest, TestRunShowsWhatTheTriggerWouldDoAndChangesNothing)
{
    MemoryPasteboard pasteboard;
    pasteboard.copy(Pasteboard::Contents{.text = QStringLiteral("abc")});
    editor->useCurrentClipboard(pasteboard);
    EXPECT_EQ(editor->sampleInput(), "abc");
    // These copies are taken after the clipboard was filled, so any later difference would come
    // from the test run itself.
    const auto history = state->history();
    const auto variables = state->variables();
    const int changes = pasteboard.changeCount();

    editor->runTest();
    // The run is under way once runTest() returns, and its outcome arrives later through the event
    // loop, hence the wait before reading results.
    EXPECT_TRUE(editor->testing());
    ASSERT_TRUE(spinUntil([&] { return !editor->testing(); }));
    EXPECT_EQ(editor->testFires(), false);
    // The actions run even though the trigger would not fire, so the user sees their effect:
    // "nope" is reported and skipped, and "upper" still turns abc into ABC.
    EXPECT_EQ(editor->testResult(), "ABC");
    EXPECT_EQ(editor->testErrors(), QStringList({"T: no action named “nope”"}));
    EXPECT_EQ(state->history(), history);
    EXPECT_EQ(state->variables(), variables);
    EXPECT_EQ(pasteboard.changeCount(), changes);

    // No conditions: no verdict.
    editor->removeCondition(editor->trigger()->conditions[0].id);
    editor->runTest();
    ASSERT_TRUE(spinUntil([&] { return !editor->testing(); }));
    EXPECT_FALSE(editor->testFires().has_value());
}

TEST_F(TriggerEditorTest, AnOutcomeForAGoneEditorIsDropped)
{
    editor->setSampleInput("abc");
    editor->runTest();
    const QUuid id = editor->id();
    editor.reset();
    // The replacement has the same trigger id as the destroyed editor, so an outcome delivered by
    // trigger id instead of to the editor that started it would show up here.
    TriggerEditorModel replacement(*state, id);
    // The pool is drained first so that the run has finished, then events are processed so that a
    // queued outcome gets its chance to arrive. Without both, the checks could pass too early.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(replacement.testFires().has_value());
    EXPECT_TRUE(replacement.testResult().isEmpty());
    EXPECT_TRUE(replacement.testErrors().isEmpty());
}

TEST_F(TriggerEditorTest, ClosingTheEditorOrRunningAgainStopsALongRun)
{
    std::vector<Action> actions = qbtest::longRunActions();
    for (Action& shipped : Action::standardLibrary())
        actions.push_back(std::move(shipped));
    state->setActions(std::move(actions));
    Trigger slow = trigger("slow");
    // With no conditions and a single long action, the time a test run takes is down to that
    // action alone.
    slow.conditions.clear();
    slow.actionNames = {"long"};
    state->setTriggers({slow});
    qbtest::expectClosingOrRunningAgainStopsALongRun([&] { return std::make_unique<TriggerEditorModel>(*state, slow.id); });
}

// A name past the limit is refused with the limit said, the trigger keeping its name; one that
// fits is taken and clears the refusal.
TEST_F(TriggerEditorTest, ANameLongerThanTheLimitIsRefusedWithTheLimit)
{
    TriggerEditor view(*state, state->triggers()[0].id, nullptr);
    auto* name = view.findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->selectAll();
    name->insert(QString(300, u'n'));
    EXPECT_EQ(state->triggers()[0].name, "T");
    // The field goes back to the stored name as well, so what is on screen never differs from what
    // was kept.
    EXPECT_EQ(name->text(), "T");
    EXPECT_TRUE(view.problems().contains("A name can be at most 256 characters long — this one has 300."))
        << view.problems().join(" | ").toStdString();

    name->selectAll();
    // 256 is the limit itself and has to be accepted; it also removes the earlier message.
    name->insert(QString(256, u'n'));
    EXPECT_EQ(state->triggers()[0].name, QString(256, u'n'));
    EXPECT_FALSE(view.problems().join(u' ').contains("at most 256 characters"));
}

TEST_F(TriggerEditorTest, EditorShowsTheProblemsAndTheVerdict)
{
    TriggerEditor view(*state, state->triggers()[0].id, nullptr);
    // The edit goes through the fixture's editor, not the view's own model, so the problems below
    // appear only if the view follows changes in the state.
    editor->setConditionSource(state->triggers()[0].conditions[0].id, "(");
    EXPECT_TRUE(view.problems().contains("No action is called “\u2068nope\u2069”. It will be skipped."));
    // The pattern's problem comes before the note about the missing action.
    EXPECT_TRUE(view.problems().first().startsWith("Invalid regex “(”: "));
    view.model().setSampleInput("abc");
    view.runButton()->click();
    // Pressing it again is how a long run is stopped.
    EXPECT_TRUE(view.model().testing());
    EXPECT_TRUE(view.runButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !view.model().testing(); }));
    EXPECT_EQ(view.verdict()->text(), "✗ Trigger does not fire");
    EXPECT_TRUE(view.problems().contains("T: no action named “nope”"));
}

} // namespace
