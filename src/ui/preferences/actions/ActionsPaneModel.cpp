/*
 * Feeds the outline of actions and folders in the preferences and carries out the edits made
 * there. It holds no copy of the actions: reads go to AppState and its library, and changes go
 * back through actionEdits() or, for moving folders, through the library. AppState's change
 * signals are passed on as changed, so views learn of edits made elsewhere too. Selection and
 * query come from the base model, and a method that creates an item for the user stores it first
 * and selects it afterwards.
 */
#include "ui/preferences/actions/ActionsPaneModel.h"

#include "models/ActionLibrary.h"
#include "models/OutlineSearch.h"
#include "store/AppState.h"

namespace qb {

// The state is kept by reference and must outlive the model.
ActionsPaneModel::ActionsPaneModel(AppState& state, QObject* parent)
    : OutlinePaneModel(parent)
    , m_state(state)
{
    // Actions and folders have separate signals, and both are needed: adding an empty folder, for
    // instance, alters the outline without altering an action.
    connect(&state, &AppState::actionsChanged, this, &ActionsPaneModel::changed);
    connect(&state, &AppState::actionFoldersChanged, this, &ActionsPaneModel::changed);
}

// Hands the callback the action list and the folder list together and returns what reshape()
// returns. The return type is deduced, so this definition has to stay above its first use in the
// file. Callbacks that only touch actions leave the folder parameter unnamed.
template <class Edit> auto ActionsPaneModel::edit(Edit&& change)
{
    return m_state.actionEdits().reshape(std::forward<Edit>(change));
}

std::optional<Action> ActionsPaneModel::selectedAction() const
{
    return m_state.library().action(selectedItemId());
}

// The selection moves to the copy only if one was made; otherwise it stays where it was.
void ActionsPaneModel::duplicateAction(const QUuid& id)
{
    const auto copy = edit([&](std::vector<Action>& actions, QStringList&) { return actionLibrary::duplicate(id, actions); });
    if (copy)
        setSelection(OutlineSelection::item(copy->id));
}

// Only prepares the action and does not store it, so the caller must pass it to insert(). The
// keyword is made unique against the actions present now, which means two calls without an insert
// between them could give the same name. The folder may differ from the one asked for, since it
// goes through writable() and tidied().
Action ActionsPaneModel::newAction(const QString& folder) const
{
    Action action;
    action.name = actionLibrary::uniqueKeyword(u"new-action", m_state.actions());
    action.description = QStringLiteral("New Action");
    action.folder = folderPath::tidied(writable(folder));
    return action;
}

void ActionsPaneModel::insert(const Action& action, std::size_t at)
{
    m_state.actionEdits().put(action, at);
}

// Puts the new action where the user is working: in the selected folder, else in the folder of the
// selected action, else at the top level with an empty path.
void ActionsPaneModel::addItem()
{
    QString target;
    if (const auto folder = selectedFolder())
        target = *folder;
    else if (const auto action = selectedAction())
        target = action->folder;
    const Action added = newAction(target);
    // The default place is behind the user's own actions. If the selected action is the user's and
    // in the same folder, the new one goes right after it: with four user actions and the
    // selection at index 1, at becomes 2 instead of 4.
    std::size_t at = actionLibrary::userActionCount(m_state.actions());
    if (const auto index = m_state.library().indexOfAction(selectedItemId().value_or(QUuid()))) {
        const Action& selected = m_state.actions()[*index];
        // Compares with added.folder and not target, because newAction() may have changed the
        // folder. A built-in action never serves as the neighbour, so the new action is not placed
        // among them.
        if (!selected.isBuiltIn && selected.folder == added.folder)
            at = *index + 1;
    }
    insert(added, at);
    // A query left in place could hide the new row, since searchRows() lists only matches.
    setQuery({});
    setSelection(OutlineSelection::item(added.id));
}

void ActionsPaneModel::duplicate()
{
    if (const auto id = selectedItemId())
        duplicateAction(*id);
}

QString ActionsPaneModel::duplicateHelp() const
{
    const auto action = selectedAction();
    return action && action->isBuiltIn ? QStringLiteral("Copy this standard library action so it can be edited")
                                       : QStringLiteral("Duplicate the selected action");
}

// A selected folder decides the answer alone, and the action is looked at only when there is none.
// With nothing selected the result is false. removeHelp() tests in the same order, so the two
// should be changed together.
bool ActionsPaneModel::canRemove() const
{
    if (const auto folder = selectedFolder())
        return !isReadOnlyFolder(*folder);
    const auto action = selectedAction();
    return action && !action->isBuiltIn;
}

QString ActionsPaneModel::removeHelp() const
{
    if (const auto folder = selectedFolder())
        return isReadOnlyFolder(*folder) ? QStringLiteral("The standard library ships with the app")
                                         : QStringLiteral("Remove the selected folder — everything inside it moves up");
    if (const auto action = selectedAction(); action && action->isBuiltIn)
        return QStringLiteral("Standard library actions cannot be removed — switch one off instead");
    return QStringLiteral("Remove the selected action");
}

// Built-in actions are not refused here, in keeping with removeHelp(), which suggests switching
// one off instead of removing it.
void ActionsPaneModel::setItemEnabled(const QUuid& id, bool enabled)
{
    m_state.actionEdits().edit(id, [&](Action& action) { action.enabled = enabled; });
}

int ActionsPaneModel::count(const QString& folder) const
{
    return countIn(folder, m_state.actions(), m_state.actionFolders());
}

bool ActionsPaneModel::isReadOnlyFolder(const QString& folder) const
{
    return actionLibrary::isStandardLibraryPath(folder);
}

bool ActionsPaneModel::itemExists(const QUuid& id) const
{
    return m_state.library().indexOfAction(id).has_value();
}

QString ActionsPaneModel::introText() const
{
    return QStringLiteral("Actions transform the clipboard text. Run one from the overlay, or name it in a trigger.");
}

QStringList ActionsPaneModel::folderEditorLines(int count) const
{
    // The second argument is only the plural ending: 1 gives "1 action inside", while 0 and 3 give
    // "0 actions" and "3 actions".
    return {QStringLiteral("%1 action%2 inside, counting the subfolders.").arg(count).arg(count == 1 ? "" : "s"),
            QStringLiteral("Deleting the folder keeps them: they move up into whatever was holding it.")};
}

// Shared by the tree and the search results so that an action looks the same in both. Built-in
// actions are locked and cannot be dragged, which matches the refusal in fileItem(), but their
// switch still shows the real state.
OutlineRowInfo ActionsPaneModel::itemRow(const Action& action) const
{
    OutlineRowInfo info;
    info.selection = OutlineSelection::item(action.id);
    info.title = action.name;
    info.subtitle = action.description;
    info.itemFolder = action.folder;
    info.monospacedTitle = true;
    info.locked = action.isBuiltIn;
    info.draggable = !action.isBuiltIn;
    info.enabled = action.enabled;
    info.switchHelp = switchHelp;
    return info;
}

std::vector<OutlineRowInfo> ActionsPaneModel::treeRows() const
{
    return outlineRows<Action>(m_state.actions(), m_state.actionFolders(),
                               [this](const Action& action) { return itemRow(action); });
}

// Search results are a flat list without folder rows around them, so each row also carries its
// folder's path as a line of text.
std::vector<OutlineRowInfo> ActionsPaneModel::searchRows() const
{
    std::vector<OutlineRowInfo> out;
    for (const Action& action : Outline<Action>::search(query(), m_state.actions())) {
        OutlineRowInfo info = itemRow(action);
        info.folderLine = displayPath(action.folder);
        out.push_back(std::move(info));
    }
    return out;
}

QStringList ActionsPaneModel::folderPaths() const
{
    return m_state.library().allActionFolderPaths();
}

QStringList ActionsPaneModel::writableFolderPaths() const
{
    return m_state.library().writableActionFolderPaths();
}

QSet<QString> ActionsPaneModel::startingExpansion() const
{
    // Every user folder and the library itself open; the library's own folders closed.
    QSet<QString> out;
    // The second test is needed because the library's root counts as read-only too and would
    // otherwise start closed.
    for (const QString& path : folderPaths())
        if (!isReadOnlyFolder(path) || path == folderPath::standardLibrary)
            out.insert(path);
    return out;
}

QStringList ActionsPaneModel::childFolders(const QString& parent) const
{
    return Outline<Action>::childFolders(parent, m_state.actions(), m_state.actionFolders());
}

// First in stored order, which need not be the top row of the tree. The empty check must come
// first, as front() on an empty vector is undefined.
std::optional<QUuid> ActionsPaneModel::firstItem() const
{
    if (m_state.actions().empty())
        return std::nullopt;
    return m_state.actions().front().id;
}

// The optional separates an unknown id, which gives nullopt, from an action at the top level,
// whose folder is an empty string.
std::optional<QString> ActionsPaneModel::itemFolder(const QUuid& id) const
{
    if (const auto action = m_state.library().action(id))
        return action->folder;
    return std::nullopt;
}

// Returns false without an edit when the action is unknown or built in, already lies in that
// folder, or the target is read-only. Paths are compared with folderPath::same and not ==, so the
// path rules stay in one place.
bool ActionsPaneModel::fileItem(const QUuid& id, const QString& folder)
{
    const auto action = m_state.library().action(id);
    if (!action || action->isBuiltIn || folderPath::same(action->folder, folder) || isReadOnlyFolder(folder))
        return false;
    edit([&](std::vector<Action>& actions, QStringList&) { actionLibrary::move(id, folder, actions); });
    return true;
}

std::optional<QString> ActionsPaneModel::moveFolderData(const QString& folder, const QString& into)
{
    return m_state.library().moveActionFolder(folder, into);
}

// Passes both lists because the actions and subfolders inside have to move up in the same edit
// that removes the folder.
void ActionsPaneModel::removeFolderData(const QString& folder)
{
    edit([&](std::vector<Action>& actions, QStringList& folders) { actionLibrary::removeFolder(folder, actions, folders); });
}

std::optional<QString> ActionsPaneModel::renameFolderData(const QString& folder, const QString& name)
{
    return edit([&](std::vector<Action>& actions, QStringList& folders) {
        return actionLibrary::renameFolder(folder, name, actions, folders);
    });
}

// "New Folder" is only the requested name, so callers should go on with the returned string.
QString ActionsPaneModel::addFolderData(const QString& parent)
{
    return edit([&](std::vector<Action>& actions, QStringList& folders) {
        return actionLibrary::addFolder(QStringLiteral("New Folder"), parent, actions, folders);
    });
}

// Unlike addItem(), this leaves selection and query alone and ignores the selected neighbour; the
// caller gets the id and decides what to do next.
QUuid ActionsPaneModel::addItemData(const QString& folder)
{
    const Action added = newAction(folder);
    insert(added, actionLibrary::userActionCount(m_state.actions()));
    return added.id;
}

void ActionsPaneModel::removeItemData(const QUuid& id)
{
    edit([&](std::vector<Action>& actions, QStringList&) { actionLibrary::remove(id, actions); });
}

bool ActionsPaneModel::canMoveFolderBy(const QString& folder, int step) const
{
    return m_state.library().canMoveActionFolder(folder, step);
}

void ActionsPaneModel::moveFolderBy(const QString& folder, int step)
{
    m_state.library().moveActionFolder(folder, step);
}

// Asks for a neighbour in the given direction, so it is false at the end of the range and the
// matching button can be disabled. moveItemBy() does not repeat this question but passes the same
// id and step on to the library's move.
bool ActionsPaneModel::canMoveItemBy(const std::optional<QUuid>& id, int step) const
{
    return actionLibrary::neighbour(id, step, m_state.actions()).has_value();
}

void ActionsPaneModel::moveItemBy(const std::optional<QUuid>& id, int step)
{
    edit([&](std::vector<Action>& actions, QStringList&) { actionLibrary::move(id, step, actions); });
}

} // namespace qb
