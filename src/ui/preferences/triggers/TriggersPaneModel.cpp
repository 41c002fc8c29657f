/*
 * Supplies the shared outline with the state's triggers and folders and carries out its commands
 * on them. It keeps no copy of either list: questions are answered from the state, changes go
 * through `triggerEdits()` or the library, and the state's two signals come back as `changed`.
 * Tree and search rows are both built by `itemRow`, so a trigger looks the same in either. The
 * order of the list is the firing order, so moving a trigger or a folder changes behaviour and not
 * just the display.
 */
#include "ui/preferences/triggers/TriggersPaneModel.h"

#include "models/OutlineSearch.h"
#include "models/TriggerLibrary.h"
#include "store/AppState.h"

namespace qb {

TriggersPaneModel::TriggersPaneModel(AppState& state, QObject* parent)
    : OutlinePaneModel(parent)
    , m_state(state)
{
    connect(&state, &AppState::triggersChanged, this, &TriggersPaneModel::changed);
    connect(&state, &AppState::triggerFoldersChanged, this, &TriggersPaneModel::changed);
}

// Passes on whatever `change` returns: a folder path, the copy of a trigger, or nothing. Since the
// return type is deduced, this definition has to stand above the calls in this file.
template <class Edit> auto TriggersPaneModel::edit(Edit&& change)
{
    return m_state.triggerEdits().reshape(std::forward<Edit>(change));
}

QString TriggersPaneModel::subtitle(const Trigger& trigger)
{
    // Only 1 takes the singular: 1 gives "1 action", 0 gives "0 actions".
    const auto plural = [](qsizetype n, const char* noun) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(noun), n == 1 ? QString() : QStringLiteral("s"));
    };
    const QString actions = plural(trigger.actionNames.size(), "action");
    // Returns early, so a trigger without conditions does not mention stopping the run even when
    // that switch is set.
    if (trigger.conditions.empty())
        return QStringLiteral("Never fires · ") + actions;
    QString out = plural(qsizetype(trigger.conditions.size()), "condition") + QStringLiteral(" · ") + actions;
    if (trigger.stopsEvaluation)
        out += QStringLiteral(" · stops the run");
    return out;
}

std::optional<Trigger> TriggersPaneModel::selectedTrigger() const
{
    return m_state.library().trigger(selectedItemId());
}

QString TriggersPaneModel::folderForNewTriggers() const
{
    if (const auto folder = selectedFolder())
        return *folder;
    if (const auto trigger = selectedTrigger())
        return trigger->folder;
    return {};
}

void TriggersPaneModel::addItem()
{
    // The selected trigger's id is passed along so that the new one lands after it; with a folder
    // selected, the folder alone decides.
    const Trigger added = m_state.library().addTrigger(QStringLiteral("New Trigger"), folderForNewTriggers(), selectedItemId());
    // A search still in force could leave the new trigger out of the rows, so it is cleared before
    // the selection moves there.
    setQuery({});
    setSelection(OutlineSelection::item(added.id));
}

void TriggersPaneModel::duplicate()
{
    const auto id = selectedItemId();
    if (!id)
        return;
    const auto copy = edit([&](std::vector<Trigger>& triggers, QStringList&) { return triggerLibrary::duplicate(*id, triggers); });
    // The selection follows the copy only if one was made. Unlike `addItem`, this leaves the
    // search as it is.
    if (copy)
        setSelection(OutlineSelection::item(copy->id));
}

QString TriggersPaneModel::removeHelp() const
{
    // With nothing selected the wording for a trigger is used.
    return selectedFolder() ? QStringLiteral("Remove the selected folder — everything inside it moves up")
                            : QStringLiteral("Remove the selected trigger");
}

void TriggersPaneModel::setItemEnabled(const QUuid& id, bool enabled)
{
    // Conditions are not looked at here; holding back the switch of a trigger that has none is
    // left to `switchEnabled` in `itemRow`.
    m_state.triggerEdits().edit(id, [&](Trigger& trigger) { trigger.enabled = enabled; });
}

int TriggersPaneModel::count(const QString& folder) const
{
    return countIn(folder, m_state.triggers(), m_state.triggerFolders());
}

QString TriggersPaneModel::introText() const
{
    return QStringLiteral("Triggers run top to bottom when something is copied. The first one that matches wins — "
                          "folders and all.");
}

QStringList TriggersPaneModel::folderEditorLines(int count) const
{
    // These lines promise what moving and deleting a folder do, so they must be kept in step with
    // `moveFolderData` and `removeFolderData`.
    return {QStringLiteral("%1 trigger%2 inside, counting the subfolders.").arg(count).arg(count == 1 ? "" : "s"),
            QStringLiteral("They are consulted where the folder sits, so moving it moves all of them in the order."),
            QStringLiteral("Deleting the folder keeps them: they move up into whatever was holding it.")};
}

QString TriggersPaneModel::insideHelp() const
{
    return QStringLiteral("A folder is consulted where it sits, so carrying one moves every trigger in it in the firing "
                          "order.");
}

OutlineRowInfo TriggersPaneModel::itemRow(const Trigger& trigger) const
{
    OutlineRowInfo info;
    info.selection = OutlineSelection::item(trigger.id);
    info.title = trigger.name;
    info.itemFolder = trigger.folder;
    info.subtitle = subtitle(trigger);
    info.enabled = trigger.enabled;
    // A trigger without conditions never fires, so its switch is locked and the help says what to
    // add first.
    info.switchEnabled = !trigger.conditions.empty();
    info.switchHelp = info.switchEnabled ? QStringLiteral("Consult this trigger on every copy")
                                         : QStringLiteral("Add a condition before this trigger can fire.");
    return info;
}

std::vector<OutlineRowInfo> TriggersPaneModel::treeRows() const
{
    return outlineRows<Trigger>(m_state.triggers(), m_state.triggerFolders(),
                                [this](const Trigger& trigger) { return itemRow(trigger); });
}

std::vector<OutlineRowInfo> TriggersPaneModel::searchRows() const
{
    std::vector<OutlineRowInfo> out;
    // Only triggers are searched, so the result is a flat list without folder rows; `folderLine`
    // tells where each hit is filed.
    for (const Trigger& trigger : Outline<Trigger>::search(query(), m_state.triggers())) {
        OutlineRowInfo info = itemRow(trigger);
        info.folderLine = displayPath(trigger.folder);
        out.push_back(std::move(info));
    }
    return out;
}

QStringList TriggersPaneModel::folderPaths() const
{
    return m_state.library().allTriggerFolderPaths();
}

QSet<QString> TriggersPaneModel::startingExpansion() const
{
    // Every folder starts open. The list is held in a local because both iterators must come from
    // the same object, which two calls would not give.
    const QStringList paths = folderPaths();
    return {paths.cbegin(), paths.cend()};
}

QStringList TriggersPaneModel::childFolders(const QString& parent) const
{
    return Outline<Trigger>::childFolders(parent, m_state.triggers(), m_state.triggerFolders());
}

std::optional<QUuid> TriggersPaneModel::firstItem() const
{
    // Checked because `front()` on an empty list is undefined.
    if (m_state.triggers().empty())
        return std::nullopt;
    return m_state.triggers().front().id;
}

bool TriggersPaneModel::itemExists(const QUuid& id) const
{
    return m_state.library().indexOfTrigger(id).has_value();
}

std::optional<QString> TriggersPaneModel::itemFolder(const QUuid& id) const
{
    // Nothing means there is no such trigger, whereas an empty path means one at the top level;
    // callers must keep the two apart.
    if (const auto trigger = m_state.library().trigger(id))
        return trigger->folder;
    return std::nullopt;
}

bool TriggersPaneModel::fileItem(const QUuid& id, const QString& folder)
{
    const auto current = itemFolder(id);
    // False tells the caller that nothing was moved, either because the trigger is gone or because
    // it is in that folder already. Neither case starts an edit.
    if (!current || folderPath::same(*current, folder))
        return false;
    edit([&](std::vector<Trigger>& triggers, QStringList&) { triggerLibrary::move(id, folder, triggers); });
    return true;
}

std::optional<QString> TriggersPaneModel::moveFolderData(const QString& folder, const QString& into)
{
    // The library has two moves of this name: this one takes a destination folder, the one in
    // `moveFolderBy` a number of steps.
    return m_state.library().moveTriggerFolder(folder, into);
}

void TriggersPaneModel::removeFolderData(const QString& folder)
{
    edit([&](std::vector<Trigger>& triggers, QStringList& folders) { triggerLibrary::removeFolder(folder, triggers, folders); });
}

std::optional<QString> TriggersPaneModel::renameFolderData(const QString& folder, const QString& name)
{
    return edit([&](std::vector<Trigger>& triggers, QStringList& folders) {
        return triggerLibrary::renameFolder(folder, name, triggers, folders);
    });
}

QString TriggersPaneModel::addFolderData(const QString& parent)
{
    return edit([&](std::vector<Trigger>& triggers, QStringList& folders) {
        return triggerLibrary::addFolder(QStringLiteral("New Folder"), parent, triggers, folders);
    });
}

QUuid TriggersPaneModel::addItemData(const QString& folder)
{
    // Names no trigger to add after, unlike `addItem`, and leaves search and selection to the
    // caller, who gets the id.
    return m_state.library().addTrigger(QStringLiteral("New Trigger"), folder).id;
}

void TriggersPaneModel::removeItemData(const QUuid& id)
{
    edit([&](std::vector<Trigger>& triggers, QStringList&) {
        // Matches by id, so an id that is no longer in the list removes nothing.
        std::erase_if(triggers, [&](const Trigger& trigger) { return trigger.id == id; });
    });
}

bool TriggersPaneModel::canMoveFolderBy(const QString& folder, int step) const
{
    return m_state.library().canMoveTriggerFolder(folder, step);
}

void TriggersPaneModel::moveFolderBy(const QString& folder, int step)
{
    m_state.library().moveTriggerFolder(folder, step);
}

bool TriggersPaneModel::canMoveItemBy(const std::optional<QUuid>& id, int step) const
{
    // Asks for the neighbour `step` places away; `moveItemBy` takes the same id and step, so the
    // two should keep agreeing on what can move.
    return triggerLibrary::neighbour(id, step, m_state.triggers()).has_value();
}

void TriggersPaneModel::moveItemBy(const std::optional<QUuid>& id, int step)
{
    // The integer picks the overload that shifts a trigger in the order; `fileItem` passes a path
    // and gets the one that files it in a folder.
    edit([&](std::vector<Trigger>& triggers, QStringList&) { triggerLibrary::move(id, step, triggers); });
}

} // namespace qb
