/*
 * Looks up actions and triggers and rearranges the folders that hold them. An edit copies the item
 * list and the folder list out of `AppState`, lets `OutlineMoves` or `LibraryEdits` work on the
 * copies, and hands them back through the setters, so a refused move leaves the state untouched.
 * The action half guards the standard library on top of that, and the trigger half sorts its list
 * into outline order before publishing. Nothing is cached here: each call reads the state afresh.
 */
#include "store/LibraryFolders.h"

#include "models/ActionLibrary.h"
#include "models/LibraryEdits.h"
#include "models/OutlineMoves.h"
#include "models/TriggerLibrary.h"
#include "store/AppState.h"
#include "util/Text.h"

namespace qb {

namespace {

// One change per collection, and none for a list the edit left as it was.
template <class List>
void publishChanged(AppState& state, const List& current, List updated, void (AppState::*set)(List))
{
    // The comparison has to come before the move, since `updated` is given away by it. Each list
    // is judged by itself, so a move that touches only the folder list leaves the item setter
    // uncalled.
    if (updated != current)
        (state.*set)(std::move(updated));
}

} // namespace

bool LibraryFolders::isStandardLibraryPath(QStringView path)
{
    return actionLibrary::isStandardLibraryPath(path);
}

// --- actions ------------------------------------------------------------------------------

std::optional<std::size_t> LibraryFolders::indexOfAction(const QUuid& id) const
{
    return LibraryEdits<Action>::indexOf(m_state.actions(), id);
}

std::optional<Action> LibraryFolders::action(const std::optional<QUuid>& id) const
{
    return LibraryEdits<Action>::find(m_state.actions(), id);
}

QStringList LibraryFolders::allActionFolderPaths() const
{
    return Outline<Action>::paths(m_state.actions(), m_state.actionFolders());
}

QStringList LibraryFolders::writableActionFolderPaths() const
{
    QStringList paths = allActionFolderPaths();
    // Filters the full tree list in place, so the paths that stay keep their tree order.
    paths.removeIf([](const QString& path) { return isStandardLibraryPath(path); });
    return paths;
}

// Refuses when either end lies in the standard library, then lets `moveFolder` rewrite both copies
// together. An empty result means nothing was published.
std::optional<QString> LibraryFolders::moveActionFolder(const QString& folder, const QString& target)
{
    if (isStandardLibraryPath(folder) || isStandardLibraryPath(target))
        return std::nullopt;
    std::vector<Action> actions = m_state.actions();
    QStringList folders = m_state.actionFolders();
    const std::optional<QString> moved = OutlineMoves<Action>::moveFolder(folder, target, actions, folders);
    if (moved) {
        // Two separate setters: until the second one runs, the state holds the moved actions
        // beside the old folder list.
        publishChanged(m_state, m_state.actions(), std::move(actions), &AppState::setActions);
        publishChanged(m_state, m_state.actionFolders(), std::move(folders), &AppState::setActionFolders);
    }
    return moved;
}

bool LibraryFolders::canMoveActionFolder(const QString& folder, int step) const
{
    if (isStandardLibraryPath(folder))
        return false;
    // The neighbour is checked as well as the folder itself: a swap moves both, so a user folder
    // next to the library would otherwise push the library out of its place.
    const std::optional<QString> neighbour =
        OutlineMoves<Action>::neighbourFolder(folder, step, m_state.actions(), m_state.actionFolders());
    return neighbour && !isStandardLibraryPath(*neighbour);
}

void LibraryFolders::moveActionFolder(const QString& folder, int step)
{
    // This check carries the library rule, which `moveFolder` is not told about; without it a step
    // could trade places with the library.
    if (!canMoveActionFolder(folder, step))
        return;
    std::vector<Action> actions = m_state.actions();
    QStringList folders = m_state.actionFolders();
    if (!OutlineMoves<Action>::moveFolder(folder, step, actions, folders))
        return;
    publishChanged(m_state, m_state.actions(), std::move(actions), &AppState::setActions);
    publishChanged(m_state, m_state.actionFolders(), std::move(folders), &AppState::setActionFolders);
}

// --- triggers -----------------------------------------------------------------------------

std::optional<std::size_t> LibraryFolders::indexOfTrigger(const QUuid& id) const
{
    return LibraryEdits<Trigger>::indexOf(m_state.triggers(), id);
}

std::optional<Trigger> LibraryFolders::trigger(const std::optional<QUuid>& id) const
{
    return LibraryEdits<Trigger>::find(m_state.triggers(), id);
}

QStringList LibraryFolders::allTriggerFolderPaths() const
{
    return Outline<Trigger>::paths(m_state.triggers(), m_state.triggerFolders());
}

// Builds the trigger, picks a raw list position for it and leaves the final placing to the outline
// sort.
Trigger LibraryFolders::addTrigger(const QString& name, const QString& folder, const std::optional<QUuid>& after)
{
    Trigger trigger;
    trigger.name = name;
    trigger.enabled = true;
    // Tidied before the comparison below, which sets it against the folder of the trigger `after`.
    trigger.folder = folderPath::tidied(folder);
    trigger.matchMode = MatchMode::all;
    trigger.conditions = {TriggerCondition{.id = QUuid::createUuid(), .kind = ConditionKind::regexMatch, .source = {}}};
    trigger.actionNames.clear();
    trigger.stopsEvaluation = false;

    std::vector<Trigger> triggers = m_state.triggers();
    // The end of the list is the fallback. For A and B in one folder and C in another, adding to
    // the first folder after A gives index 0 and so position 1: A, new, B, C. After C the folders
    // differ, so the position stays 3 and the sort brings the new trigger to its folder.
    std::size_t at = triggers.size();
    if (const std::optional<std::size_t> index = LibraryEdits<Trigger>::indexOf(triggers, after);
        index && text::canonicallyEqual(triggers[*index].folder, trigger.folder))
        at = *index + 1;
    triggers.insert(triggers.begin() + std::ptrdiff_t(at), trigger);
    triggerLibrary::putInOutlineOrder(triggers);
    // Set without comparing, since the list has always grown by one.
    m_state.setTriggers(std::move(triggers));
    return trigger;
}

std::optional<QString> LibraryFolders::moveTriggerFolder(const QString& folder, const QString& target)
{
    std::vector<Trigger> triggers = m_state.triggers();
    QStringList folders = m_state.triggerFolders();
    const std::optional<QString> moved = OutlineMoves<Trigger>::moveFolder(folder, target, triggers, folders);
    if (moved) {
        // Sorted before either list is published, and by the moved folder list, so the state is
        // not handed triggers in the old outline's order.
        triggerLibrary::putInOutlineOrder(triggers, folders);
        publishChanged(m_state, m_state.triggers(), std::move(triggers), &AppState::setTriggers);
        publishChanged(m_state, m_state.triggerFolders(), std::move(folders), &AppState::setTriggerFolders);
    }
    return moved;
}

bool LibraryFolders::canMoveTriggerFolder(const QString& folder, int step) const
{
    return OutlineMoves<Trigger>::neighbourFolder(folder, step, m_state.triggers(), m_state.triggerFolders())
        .has_value();
}

void LibraryFolders::moveTriggerFolder(const QString& folder, int step)
{
    std::vector<Trigger> triggers = m_state.triggers();
    QStringList folders = m_state.triggerFolders();
    // No separate `canMoveTriggerFolder` call is needed: with no library rule to apply, the result
    // of `moveFolder` alone decides.
    if (!OutlineMoves<Trigger>::moveFolder(folder, step, triggers, folders))
        return;
    triggerLibrary::putInOutlineOrder(triggers, folders);
    publishChanged(m_state, m_state.triggers(), std::move(triggers), &AppState::setTriggers);
    publishChanged(m_state, m_state.triggerFolders(), std::move(folders), &AppState::setTriggerFolders);
}

} // namespace qb
