/*
 * Holds the picker's state (current keyword, browsed folder, query, highlighted index) and
 * computes the list from it on demand. rows() reads AppState afresh on each call and nothing is
 * cached, so passing on the state's change signals is enough to keep a listener up to date. The
 * highlight is only an index into that list: opening a folder or typing sets it back to 0, and the
 * key handlers check it against the rows of the moment. Fields are changed before a signal goes
 * out, so a slot that reads the model back sees the finished state.
 */
#include "ui/preferences/triggers/ActionPickerModel.h"

#include "models/FolderPath.h"
#include "models/OutlineSearch.h"
#include "store/AppState.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <algorithm>

namespace qb {

QString ActionPickerModel::Row::id() const
{
    // The prefix keeps a folder and an action of the same name apart: "folder:x" and "action:x".
    return isFolder() ? QStringLiteral("folder:") + folder().path : QStringLiteral("action:") + action().name;
}

QString ActionPickerModel::Row::folderName() const
{
    return isFolder() ? folderPath::name(folder().path) : QString();
}

int ActionPickerModel::Row::count() const
{
    return isFolder() ? int(folder().items().size()) : 0;
}

ActionPickerModel::ActionPickerModel(AppState& state, QString current, QObject* parent)
    : QObject(parent), m_state(state), m_current(std::move(current))
{
    connect(&m_state, &AppState::actionsChanged, this, &ActionPickerModel::changed);
    connect(&m_state, &AppState::actionFoldersChanged, this, &ActionPickerModel::changed);
}

void ActionPickerModel::setCurrent(const QString& keyword)
{
    if (m_current == keyword)
        return;
    // Emits changed but not chosen, so a caller that sets the keyword is not told of it as a
    // choice.
    m_current = keyword;
    Q_EMIT changed();
}

QString ActionPickerModel::label() const
{
    if (const Action* action = Action::named(m_state.actions(), m_current))
        return action->description.isEmpty() ? action->name : action->name + QStringLiteral(" — ") + action->description;
    return m_current.isEmpty() ? QStringLiteral("Choose an action…") : m_current;
}

bool ActionPickerModel::isMissing() const
{
    return Action::named(m_state.actions(), m_current) == nullptr;
}

void ActionPickerModel::openPopup()
{
    m_query.clear();
    const Action* action = Action::named(m_state.actions(), m_current);
    m_folder = action ? folderPath::tidied(action->folder) : QString();
    const std::vector<Row> shown = rows(m_folder, m_query);
    // Folders come before actions in the list, so with two folders the second action has index 3.
    // A keyword that matches no row falls back to 0.
    const QString wanted = QStringLiteral("action:") + m_current;
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const Row& row) { return row.id() == wanted; });
    m_highlight = found == shown.end() ? 0 : int(found - shown.begin());
    m_isOpen = true;
    Q_EMIT changed();
    Q_EMIT focusSearch();
}

void ActionPickerModel::closePopup()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Q_EMIT changed();
}

void ActionPickerModel::setQuery(const QString& query)
{
    m_query = query;
    // The browsed folder is left alone, so clearing the query returns to where browsing stood.
    m_highlight = 0;
    Q_EMIT changed();
}

void ActionPickerModel::setHighlight(int index)
{
    if (m_highlight == index)
        return;
    m_highlight = index;
    Q_EMIT changed();
}

QString ActionPickerModel::breadcrumb() const
{
    return folderPath::displayed(m_folder);
}

QString ActionPickerModel::emptyText() const
{
    if (m_query.isEmpty())
        return QStringLiteral("Nothing in here.");
    return QStringLiteral("No action matches ") + text::quotedName(m_query) + QStringLiteral(".");
}

std::vector<ActionPickerModel::Row> ActionPickerModel::rows(const QString& folder, const QString& query) const
{
    const std::vector<Action>& actions = m_state.actions();
    std::vector<Row> out;
    if (!text::trimmedSpaces(query).isEmpty()) {
        // Every action, in any folder and whether switched on or off; never a folder.
        for (Action& action : Outline<Action>::search(query, actions)) {
            // Copied before the move: reading action.folder after std::move(action) would find a
            // moved-from string.
            QString path = action.folder;
            out.push_back(Row{std::move(action), std::move(path)});
        }
        return out;
    }
    std::vector<Outline<Action>::Node> level;
    if (folderPath::components(folder).isEmpty()) {
        level = Outline<Action>::nodes(actions, m_state.actionFolders());
    } else if (auto node = Outline<Action>::folder(folder, actions, m_state.actionFolders())) {
        level = std::move(node->children);
    }
    // The tree lists a level's actions before its subfolders; the list shows the folders first.
    for (const auto& node : level)
        if (node.isFolder())
            out.push_back(Row{node.folder(), QString()});
    for (const auto& node : level)
        if (!node.isFolder())
            out.push_back(Row{node.item(), node.item().folder});
    return out;
}

void ActionPickerModel::choose(const Row& row)
{
    if (row.isFolder()) {
        open(row.folder().path);
        return;
    }
    m_current = row.action().name;
    m_isOpen = false;
    Q_EMIT changed();
    Q_EMIT chosen(row.action().name);
}

void ActionPickerModel::open(const QString& path)
{
    m_folder = path;
    m_highlight = 0;
    Q_EMIT changed();
    Q_EMIT focusSearch();
}

void ActionPickerModel::goUp()
{
    open(folderPath::parent(m_folder));
}

bool ActionPickerModel::move(int delta)
{
    const qsizetype count = qsizetype(rows().size());
    if (count == 0)
        return false;
    // With 3 rows, index 2 and delta 1 give 3, clamped to 2. The index may also be stale after
    // rows went away: 7 with delta -1 gives 6, and lands on 2 as well.
    setHighlight(int(std::clamp<qsizetype>(qsizetype(m_highlight) + delta, 0, count - 1)));
    return true;
}

void ActionPickerModel::chooseHighlighted()
{
    // This local list keeps the chosen row alive while choose() emits its signals.
    const std::vector<Row> shown = rows();
    if (m_highlight >= 0 && m_highlight < int(shown.size()))
        choose(shown[std::size_t(m_highlight)]);
}

bool ActionPickerModel::left()
{
    if (!m_query.isEmpty() || m_folder.isEmpty())
        return false;
    goUp();
    return true;
}

} // namespace qb
