/*
 * Exercises the actions pane from its model up to its widgets: selection and folding, drag and
 * drop, adding, removing, renaming, searching and saving. The model edits the application state,
 * and the tests read the outcome back from there. A rule that runs through them is that user
 * actions and folders can be changed while the standard library cannot be moved, renamed or
 * removed, only switched off or copied. The fixture keeps its files in a temporary folder, which
 * lets a second state be opened on them to see what was really saved.
 */
#include "models/ActionLibrary.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/actions/ActionEditor.h"
#include "ui/preferences/actions/ActionsPaneModel.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/OutlineView.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// The built-in flag is left at its default, which is what makes these count as user actions.
Action userAction(const QString& name, const QString& folder = {})
{
    Action action;
    action.name = name;
    action.description = name.toUpper();
    action.folder = folder;
    return action;
}

// Builds the text a dragged action carries: "item:" and the id in capitals without braces. Folders
// travel as "folder:" and their path.
QString drag(const QUuid& id)
{
    return "item:" + id.toString(QUuid::WithoutBraces).toUpper();
}

class ActionsPaneTest : public ::testing::Test {
protected:
    // The members are already initialised when this body runs, so makeState can use the folder and
    // the vault. The pane is made last because it works on the finished state.
    ActionsPaneTest()
    {
        state = makeState();
        std::vector<Action> actions{userAction("mail-sig", "Work/Mail"), userAction("report", "Work"),
                                    userAction("top-one"), userAction("home", "Home")};
        for (const Action& shipped : Action::standardLibrary())
            actions.push_back(shipped);
        state->setActions(actions);
        // "Empty" holds no action, so it exists only through this list.
        state->setActionFolders({"Work", "Work/Mail", "Home", "Empty"});
        pane = std::make_unique<ActionsPaneModel>(*state);
    }

    // Each call opens another state on the same folder and vault, which is how a test reloads what
    // an earlier state has saved. The state gets a bare pointer to the vault; the fixture stays
    // its owner.
    std::unique_ptr<AppState> makeState()
    {
        return std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
    }

    // Null when no action has the name. The pointer leads into the state's list, so use it at once
    // and do not hold it across an edit.
    const Action* named(const QString& name) const { return Action::named(state->actions(), name); }
    // The name must exist, as the result of the lookup is dereferenced unchecked.
    QUuid idOf(const QString& name) const { return named(name)->id; }
    // Relies on user actions standing before shipped ones: the number of user actions is then the
    // index of the first shipped one.
    const Action& firstShipped() const { return state->actions()[actionLibrary::userActionCount(state->actions())]; }
    // Lists the user actions in order as keyword@folder; one at the top level ends in a bare "@",
    // as in "top-one@".
    QStringList userKeywords() const
    {
        QStringList out;
        for (const Action& action : state->actions())
            if (!action.isBuiltIn)
                out.append(action.name + "@" + action.folder);
        return out;
    }

    // The order of these members matters. The vault's initialiser needs the folder's path, and
    // destruction runs backwards, so the pane goes before the state it refers to, the state before
    // the vault, and the folder last.
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<ActionsPaneModel> pane;
};

TEST_F(ActionsPaneTest, FirstAppearanceOpensUserFoldersAndTheLibraryButNotItsSubfolders)
{
    // The extra folder is the user's own although its name begins like the library's. Telling the
    // two apart by a plain prefix would treat it as shipped.
    state->setActionFolders({"Work", "Work/Mail", "Home", "Empty", "Standard Library Extras"});
    pane->appear();
    // With nothing chosen before, the first action in the list is selected.
    EXPECT_EQ(pane->selection(), OutlineSelection::item(idOf("mail-sig")));
    EXPECT_TRUE(pane->isExpanded("Standard Library"));
    EXPECT_TRUE(pane->isExpanded("Standard Library Extras"));
    EXPECT_TRUE(pane->isExpanded("Work/Mail"));
    EXPECT_FALSE(pane->isExpanded(firstShipped().folder));
    // Later appearances keep what the user closed.
    pane->toggle("Work");
    pane->appear();
    EXPECT_FALSE(pane->isExpanded("Work"));
}

TEST_F(ActionsPaneTest, DropsMoveOnlyUserThingsIntoUserFolders)
{
    // Both are copied out as text before any drop, so they stay good while the list changes.
    const QString shipped = drag(firstShipped().id);
    const QString shippedFolder = firstShipped().folder;
    struct Case {
        QString what;
        QStringList texts;
        std::optional<QString> into; // none: the list's empty area
        bool accepted;
    };
    // Each case runs on the state the earlier ones left.
    const std::vector<Case> cases{
        {"junk", {"hello", "item:", "item:zz", "folder: // "}, "Home", false},
        {"a shipped action", {shipped}, "Home", false},
        {"an id nobody has", {drag(QUuid::createUuid())}, "Home", false},
        {"onto the library", {drag(idOf("report"))}, "Standard Library", false},
        {"onto a library subfolder", {drag(idOf("report"))}, shippedFolder, false},
        {"onto its own folder", {drag(idOf("report"))}, "Work", false},
        {"a folder onto itself", {"folder:Work/Mail"}, "Work/Mail", false},
        {"a folder onto its parent", {"folder:Work/Mail"}, "Work", false},
        {"a folder into the library", {"folder:Home"}, "Standard Library", false},
        {"the library somewhere", {"folder:Standard Library"}, "Home", false},
        {"into another folder", {drag(idOf("report"))}, "Home", true},
        {"several, one moves", {shipped, "folder:Work/Mail"}, "Home", true},
        {"top level: a top-level action", {drag(idOf("top-one"))}, std::nullopt, false},
        {"top level: a shipped action", {shipped}, std::nullopt, false},
        {"top level: a filed action", {drag(idOf("home"))}, std::nullopt, true},
        {"top level: a nested folder", {"folder:Home/Mail"}, std::nullopt, true},
        {"top level: a top-level folder", {"folder:Work"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // A drop reports true if at least one of the dragged things moved, so a shipped action in
        // the mix does not spoil it for the rest.
        const bool accepted = c.into ? pane->take(c.texts, *c.into) : pane->dropOnTopLevel(c.texts);
        EXPECT_EQ(accepted, c.accepted) << c.what.toStdString();
    }
    // Four drops took effect. "report" went to Home and landed behind "home"; Work/Mail became
    // Home/Mail; "home" left for the top level; Home/Mail then became Mail, taking "mail-sig"
    // along.
    EXPECT_EQ(userKeywords(), QStringList({"mail-sig@Mail", "top-one@", "home@", "report@Home"}));
    // The folder is open under its final path after two moves.
    EXPECT_TRUE(pane->isExpanded("Mail"));
    EXPECT_EQ(firstShipped().folder, shippedFolder);
}

TEST_F(ActionsPaneTest, DropsOnTheRowsOfShippedThingsAreRefused)
{
    pane->appear();
    // Made after the pane has appeared, so that the opened library already has its rows.
    OutlineItemModel rows(*pane);
    const int library = rows.rowOf(OutlineSelection::folder("Standard Library"));
    ASSERT_GE(library, 0);
    EXPECT_TRUE(rows.info(library).library);
    EXPECT_FALSE(rows.flags(rows.index(library)) & Qt::ItemIsDragEnabled);
    QMimeData data;
    data.setText(drag(idOf("report")));
    // In Qt's terms, row and column -1 with a valid index mean a drop onto that item, not between
    // two items. The check and the drop itself must both refuse.
    EXPECT_FALSE(rows.canDropMimeData(&data, Qt::CopyAction, -1, -1, rows.index(library)));
    EXPECT_FALSE(rows.dropMimeData(&data, Qt::CopyAction, -1, -1, rows.index(library)));
    // Library subfolders start closed, so one has to be opened before its actions have rows, and
    // the item model must be refreshed to see them.
    pane->toggle(firstShipped().folder);
    rows.refresh();
    const int shipped = rows.rowOf(OutlineSelection::item(firstShipped().id));
    ASSERT_GE(shipped, 0);
    EXPECT_TRUE(rows.info(shipped).locked);
    // With no data to carry, a drag of a shipped row cannot start.
    EXPECT_EQ(rows.mimeData({rows.index(shipped)}), nullptr);
    EXPECT_FALSE(rows.dropMimeData(&data, Qt::CopyAction, -1, -1, rows.index(shipped)));
    EXPECT_EQ(named("report")->folder, "Work");
}

TEST_F(ActionsPaneTest, CommandsLeaveTheSelectionAndSearchAsTheTableSays)
{
    // Takes out anything already called "new-action…", so that the numbering below starts from the
    // bare name.
    state->setActions([&] {
        auto list = state->actions();
        std::erase_if(list, [](const Action& a) { return a.name.startsWith("new-action"); });
        return list;
    }());
    // A shipped action selected: + adds at the top level after the user actions.
    pane->setSelection(OutlineSelection::item(firstShipped().id));
    EXPECT_EQ(pane->duplicateHelp(), "Copy this standard library action so it can be edited");
    EXPECT_FALSE(pane->canRemove());
    EXPECT_EQ(pane->removeHelp(), "Standard library actions cannot be removed — switch one off instead");
    // The search is set on purpose: adding has to clear it, or the new action might be filtered
    // out of view.
    pane->setQuery("abc");
    pane->addItem();
    EXPECT_EQ(pane->query(), "");
    EXPECT_EQ(pane->selectedAction()->name, "new-action");
    EXPECT_EQ(pane->selectedAction()->folder, "");
    EXPECT_EQ(userKeywords().last(), "new-action@");

    // A user action in Work: + twice lands right after it, numbered.
    pane->setSelection(OutlineSelection::item(idOf("report")));
    EXPECT_EQ(pane->duplicateHelp(), "Duplicate the selected action");
    EXPECT_EQ(pane->removeHelp(), "Remove the selected action");
    // The first new action goes behind "report" and becomes the selection, so the second goes
    // behind the first. The bare name was taken at the top level, which makes them 2 and 3: names
    // are unique across folders.
    pane->addItem();
    pane->addItem();
    EXPECT_EQ(userKeywords().mid(0, 4), QStringList({"mail-sig@Work/Mail", "report@Work", "new-action-2@Work", "new-action-3@Work"}));

    // Duplicate of a shipped action: a copy at the top level, switched on; the search stays.
    pane->setQuery("up");
    pane->setSelection(OutlineSelection::item(firstShipped().id));
    pane->duplicate();
    // Unlike adding, duplicating leaves the search alone.
    EXPECT_EQ(pane->query(), "up");
    EXPECT_FALSE(pane->selectedAction()->isBuiltIn);
    EXPECT_EQ(pane->selectedAction()->folder, "");
    EXPECT_TRUE(pane->selectedAction()->enabled);
    pane->setQuery({});

    // Folders: beside the selected one, numbered, with the rename open; a library folder gives the top level.
    pane->setSelection(OutlineSelection::folder("Work/Mail"));
    // The new folder goes into the parent of the selected one, here Work, and not inside
    // Work/Mail.
    pane->addFolder();
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("Work/New Folder"));
    EXPECT_EQ(pane->renamingFolder(), "Work/New Folder");
    EXPECT_TRUE(pane->isExpanded("Work") && pane->isExpanded("Work/New Folder"));
    // Cancelling ends the rename but keeps the folder, which is why the next one is called "New
    // Folder 2".
    pane->cancelRename();
    pane->setSelection(OutlineSelection::folder("Work/Mail"));
    pane->addFolder();
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("Work/New Folder 2"));
    pane->cancelRename();
    pane->setSelection(OutlineSelection::folder(firstShipped().folder));
    EXPECT_EQ(pane->removeHelp(), "The standard library ships with the app");
    EXPECT_FALSE(pane->canRemove());
    pane->addFolder();
    // No number this time: folder names need to differ only within the same parent, and the top
    // level has no "New Folder" yet.
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("New Folder"));
    pane->cancelRename();

    // Removing: a folder lifts its actions and clears the selection; an action selects the first.
    pane->setSelection(OutlineSelection::folder("Work/Mail"));
    EXPECT_EQ(pane->removeHelp(), "Remove the selected folder — everything inside it moves up");
    // Only the folder disappears; "mail-sig" moves from Work/Mail up to Work.
    pane->remove();
    EXPECT_FALSE(pane->selection().has_value());
    EXPECT_EQ(named("mail-sig")->folder, "Work");
    pane->setSelection(OutlineSelection::item(idOf("home")));
    pane->remove();
    EXPECT_EQ(named("home"), nullptr);
    EXPECT_EQ(pane->selection(), OutlineSelection::item(state->actions().front().id));

    // Nothing selected.
    pane->setSelection(std::nullopt);
    EXPECT_FALSE(pane->canRemove());
    EXPECT_EQ(pane->removeHelp(), "Remove the selected action");
}

TEST_F(ActionsPaneTest, ArrowsStopWhileSearchingAndExplainAnEmptyFolder)
{
    pane->setSelection(OutlineSelection::item(idOf("report")));
    pane->setQuery("rep");
    // Search results are only part of the list, so a step up or down has no clear meaning while a
    // query is set.
    EXPECT_FALSE(pane->canMove(-1));
    EXPECT_EQ(pane->arrowHelp(), "Clear the search to reorder actions");
    pane->setQuery({});
    pane->setSelection(OutlineSelection::folder("Empty"));
    EXPECT_FALSE(pane->canMove(-1));
    EXPECT_FALSE(pane->canMove(1));
    EXPECT_EQ(pane->arrowHelp(),
              "A folder is ordered by what is in it, so an empty one sits after the folders that hold something.");
    pane->setSelection(OutlineSelection::folder("Standard Library"));
    // For the library the arrows come with no explanation at all.
    EXPECT_EQ(pane->arrowHelp(), "");
}

TEST_F(ActionsPaneTest, RenamesTidyTheNameAndNeverTouchTheLibrary)
{
    struct Case {
        QString folder;
        QString name;
        QString expected;
    };
    // The cases run in sequence: the first turns Home into "a b", because a slash would otherwise
    // split the path, and the other two start from that folder. A blank name and one already taken
    // both leave it as it was.
    const std::vector<Case> cases{
        {"Home", "a/b", "a b"},
        {"a b", "   ", "a b"},
        {"a b", "Work", "a b"},
    };
    for (const Case& c : cases) {
        pane->beginRename(c.folder);
        pane->setFolderName(c.name);
        pane->commitRename();
        // The rename closes even when the name was not accepted.
        EXPECT_FALSE(pane->renamingFolder().has_value());
        EXPECT_TRUE(state->library().allActionFolderPaths().contains(c.expected)) << c.name.toStdString();
    }
    // Starting a rename on the library does nothing, so no edit is left open that could be
    // committed.
    pane->beginRename("Standard Library");
    EXPECT_FALSE(pane->renamingFolder().has_value());
    pane->beginRename(firstShipped().folder);
    EXPECT_FALSE(pane->renamingFolder().has_value());

    // Renaming a parent has to carry everything that stores a path below it: the selection, the
    // set of open folders and the folder of each action inside. One left behind would point at a
    // path that no longer exists.
    pane->setExpanded({"Work", "Work/Mail"});
    pane->setSelection(OutlineSelection::folder("Work/Mail"));
    pane->beginRename("Work");
    pane->setFolderName("Jobs");
    pane->commitRename();
    EXPECT_EQ(pane->selection(), OutlineSelection::folder("Jobs/Mail"));
    EXPECT_EQ(pane->expanded(), QSet<QString>({"Jobs", "Jobs/Mail"}));
    EXPECT_EQ(named("mail-sig")->folder, "Jobs/Mail");
}

TEST_F(ActionsPaneTest, SearchResultsShowTheFolderAndTheNoMatchText)
{
    // A query of blanks does not count as a search.
    pane->setQuery("   ");
    EXPECT_FALSE(pane->searching());
    pane->setQuery("mail-s");
    const auto rows = pane->rows();
    ASSERT_FALSE(rows.empty());
    // Results come without folder rows, so the path is given on the row itself.
    EXPECT_EQ(rows[0].title, "mail-sig");
    EXPECT_EQ(rows[0].folderLine, "Work ▸ Mail");
    EXPECT_EQ(rows[0].switchHelp, "Show this action in the overlay and the tray menu");
    pane->setQuery(" qqqqzz ");
    // The query is quoted as typed, blanks included. The two invisible characters are Unicode
    // isolates, which keep right-to-left text in the query from disturbing the quotes around it.
    EXPECT_EQ(pane->noMatchText(), "No action matches “\u2068 qqqqzz \u2069”.");
}

TEST_F(ActionsPaneTest, FolderEditorDeleteClearsTheSelectionAndTheFolderCannotComeBack)
{
    ActionsPreferencesView view(*state, nullptr);
    // The view works with its own model on the shared state; the fixture's pane takes no part in
    // this test.
    view.model().setSelection(OutlineSelection::folder("Work/Mail"));
    view.refresh();
    // The cast gives null if the detail area shows anything but a folder editor, and that is how
    // the kind of editor is checked here.
    auto* editor = qobject_cast<OutlineFolderEditor*>(view.detail());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->explanation(), QStringList({"1 action inside, counting the subfolders.",
                                                  "Deleting the folder keeps them: they move up into whatever was "
                                                  "holding it."}));
    EXPECT_EQ(editor->insideButton()->text(), "Work");
    QStringList items;
    for (QAction* action : editor->insideButton()->menu()->actions())
        items.append(action->isSeparator() ? "-" : action->text());
    // The folder's present parent, Work, and the folder itself are left out, as moving there would
    // change nothing.
    EXPECT_EQ(items, QStringList({"Top Level", "-", "Home", "Empty"}));
    for (auto* button : editor->findChildren<QPushButton*>())
        if (button->text() == "Delete Folder")
            button->click();
    EXPECT_FALSE(view.model().selection().has_value());
    EXPECT_EQ(named("mail-sig")->folder, "Work");
    // A move of the deleted path from a menu that was still open brings nothing back.
    EXPECT_FALSE(view.model().moveFromEditor("Work/Mail", ""));
    // Moved to the top level, Work/Mail would have become "Mail", so that is the path to look for.
    EXPECT_FALSE(state->library().allActionFolderPaths().contains("Mail"));
    view.refresh();
    EXPECT_EQ(qobject_cast<OutlineFolderEditor*>(view.detail()), nullptr);

    // Selecting an action after the deletion shows that the detail area still follows the
    // selection.
    view.model().setSelection(OutlineSelection::item(idOf("report")));
    view.refresh();
    EXPECT_NE(qobject_cast<ActionEditor*>(view.detail()), nullptr);
}

TEST_F(ActionsPaneTest, LibraryFolderMenuOnlySaysWhy)
{
    ActionsPreferencesView view(*state, nullptr);
    QMenu* menu = view.list()->folderMenu("Standard Library", &view);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "The standard library ships with the app.");
    // The single entry is there to be read, so it is disabled.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    QMenu* work = view.list()->folderMenu("Work", &view);
    EXPECT_EQ(work->actions()[0]->text(), "New Action Here");
    // The entry adds the action to the folder the menu was opened for and selects it, with no
    // selection made beforehand.
    work->actions()[0]->trigger();
    EXPECT_EQ(view.model().selectedAction()->folder, "Work");
    EXPECT_EQ(view.model().selectedAction()->name, "new-action");
}

TEST_F(ActionsPaneTest, EditsThroughThePaneReachTheConfiguration)
{
    // Order and folders; an empty folder; switched off from the results; a shipped copy at the top.
    EXPECT_TRUE(pane->dropOnTopLevel({drag(idOf("home"))}));
    pane->setSelection(OutlineSelection::item(idOf("home")));
    // A blank query does not block the arrows as a real one would, and the move leaves it
    // untouched.
    pane->setQuery(" ");
    EXPECT_TRUE(pane->canMove(-1));
    // Moves "home" above "top-one", which gives the saved list an order that differs from the
    // starting one.
    pane->moveBy(-1);
    EXPECT_EQ(pane->selection(), OutlineSelection::item(idOf("home")));
    EXPECT_EQ(pane->query(), " ");
    EXPECT_TRUE(pane->take({drag(idOf("report"))}, "Home"));
    pane->setSelection(OutlineSelection::folder("Home"));
    // Created beside Home, so "Drafts" ends up at the top level.
    pane->addFolder();
    pane->setFolderName("Drafts");
    pane->commitRename();
    pane->setQuery("mail-sig");
    // The id is taken from the first search result, so the switch is used the way it would be from
    // a filtered list.
    pane->setItemEnabled(pane->rows().front().selection.itemId(), false);
    pane->setQuery({});
    // Copied before duplicating, since that edit changes the list the reference points into.
    const QString shippedName = firstShipped().name;
    pane->setSelection(OutlineSelection::item(firstShipped().id));
    pane->duplicate();
    const QString copyName = pane->selectedAction()->name;

    // Writes everything out now, so the second state below finds the finished files in the same
    // folder.
    state->files().saveAll();
    const auto reloaded = makeState();
    QStringList saved;
    for (const Action& action : reloaded->actions())
        if (!action.isBuiltIn)
            saved.append(action.name + "@" + action.folder + (action.enabled ? "" : " off"));
    // Position, folder and switch all survive: "home" stands before "top-one", "report" follows
    // them because it was dropped into Home last, and the copy closes the list.
    EXPECT_EQ(saved, QStringList({"mail-sig@Work/Mail off", "home@", "top-one@", "report@Home", copyName + "@"}));
    EXPECT_TRUE(copyName.startsWith(shippedName)) << shippedName.toStdString();
    // No action refers to these two folders, so they can come back only if the folder list is
    // saved in its own right.
    EXPECT_TRUE(reloaded->actionFolders().contains("Empty"));
    EXPECT_TRUE(reloaded->actionFolders().contains("Drafts"));
}

} // namespace
