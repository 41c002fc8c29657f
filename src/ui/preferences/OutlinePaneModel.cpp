/*
 * Keeps the selection, open folders, query and pending rename of an outline list, and turns user
 * commands into calls on the subclass's data hooks. A command usually changes the data first, then
 * adjusts the selection and open folders to the path or id the hook returned, and last emits
 * changed so that views read rows() again. Folders are known by path, so a move or rename must
 * rewrite the stored paths; items are known by id and need no such step. An empty path stands for
 * the top level.
 */
#include "ui/preferences/OutlinePaneModel.h"

#include "models/FolderPath.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

namespace qb {

void OutlinePaneModel::setSelection(const std::optional<OutlineSelection>& selection)
{
    // An equal value emits nothing, so a view that writes back what it has just read does not set
    // off another round of changed. The setters for the open folders and the query do the same.
    if (m_selection == selection)
        return;
    m_selection = selection;
    notify();
}

void OutlinePaneModel::setExpanded(const QSet<QString>& expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    notify();
}

void OutlinePaneModel::toggle(const QString& path)
{
    // remove() reports whether the path was there: an open folder is closed by the test itself,
    // and a closed one falls through to the insert.
    if (!m_expanded.remove(path))
        m_expanded.insert(path);
    notify();
}

void OutlinePaneModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    notify();
}

bool OutlinePaneModel::searching() const
{
    return !text::trimmedSpaces(m_query).isEmpty();
}

std::optional<QString> OutlinePaneModel::selectedFolder() const
{
    if (m_selection && m_selection->isFolder())
        return m_selection->folderPath();
    return std::nullopt;
}

std::optional<QUuid> OutlinePaneModel::selectedItemId() const
{
    if (m_selection && m_selection->isItem())
        return m_selection->itemId();
    return std::nullopt;
}

void OutlinePaneModel::appear()
{
    // An existing selection is kept. With no items there is nothing to select, and the selection
    // stays empty.
    if (!m_selection) {
        if (const auto first = firstItem())
            m_selection = OutlineSelection::item(*first);
    }
    // The flag makes this happen once, so folders the user has closed stay closed when the pane is
    // shown again. Whatever setExpanded stored before the first call is replaced.
    if (!m_hasExpanded) {
        m_hasExpanded = true;
        m_expanded = startingExpansion();
    }
    notify();
}

std::vector<OutlineRowInfo> OutlinePaneModel::rows() const
{
    return searching() ? searchRows() : treeRows();
}

QString OutlinePaneModel::noMatchText() const
{
    // This runs the search a second time, apart from the one rows() makes.
    if (!searching() || !searchRows().empty())
        return {};
    return QStringLiteral("No %1 matches %2.").arg(noun(), text::quotedName(m_query));
}

std::vector<OutlineSelection> OutlinePaneModel::readDropped(const QStringList& texts)
{
    // Accepted texts are "item:" followed by a UUID and "folder:" followed by a path. A malformed
    // UUID parses to a null id and is left out, as is a path that is empty after tidying.
    // Duplicates are kept.
    std::vector<OutlineSelection> out;
    for (const QString& text : texts) {
        static const QString itemPrefix = QStringLiteral("item:");
        static const QString folderPrefix = QStringLiteral("folder:");
        if (text.startsWith(itemPrefix)) {
            const QUuid id = QUuid::fromString(QStringView(text).mid(itemPrefix.size()));
            if (!id.isNull())
                out.push_back(OutlineSelection::item(id));
        } else if (text.startsWith(folderPrefix)) {
            const QString path = folderPath::tidied(QStringView(text).mid(folderPrefix.size()));
            if (!path.isEmpty())
                out.push_back(OutlineSelection::folder(path));
        }
    }
    return out;
}

bool OutlinePaneModel::take(const QStringList& texts, const QString& folder)
{
    if (refusesDrops(folder))
        return false;
    bool moved = false;
    for (const OutlineSelection& selection : readDropped(texts)) {
        // The call stands left of the ||, so it runs even when something has already moved; the
        // other way round, every entry after the first success would be skipped. move() also
        // selects the folder, so the last folder moved ends up selected.
        if (selection.isFolder())
            moved = move(selection.folderPath(), folder) || moved;
        else
            moved = fileItem(selection.itemId(), folder) || moved;
    }
    if (moved)
        notify();
    return moved;
}

bool OutlinePaneModel::dropOnTopLevel(const QStringList& texts)
{
    bool moved = false;
    for (const OutlineSelection& selection : readDropped(texts)) {
        if (selection.isFolder()) {
            const QString from = selection.folderPath();
            // This goes through folderMoved instead of move(), so the selection is not switched to
            // the dropped folder and changes only if it was a folder whose path is rewritten.
            if (const auto to = moveFolderData(from, {})) {
                folderMoved(from, *to);
                moved = true;
            }
        } else {
            moved = fileItem(selection.itemId(), {}) || moved;
        }
    }
    if (moved)
        notify();
    return moved;
}

bool OutlinePaneModel::move(const QString& folder, const QString& into)
{
    const auto moved = moveFolderData(folder, into);
    if (!moved)
        return false;
    // A new set is filled because the old one cannot be changed while it is being walked. The
    // moved folder is then added, so it ends up open even if it was closed before.
    QSet<QString> rewritten;
    for (const QString& path : std::as_const(m_expanded))
        rewritten.insert(folderPath::rewriting(path, folder, *moved));
    rewritten.insert(*moved);
    m_expanded = rewritten;
    m_selection = OutlineSelection::folder(*moved);
    notify();
    return true;
}

QStringList OutlinePaneModel::destinations(const QString& folder) const
{
    if (folderPath::components(folder).isEmpty())
        return {};
    const QString parent = folderPath::parent(folder);
    QStringList out;
    // A folder cannot go beneath itself, and moving it into its present parent would change
    // nothing, so both kinds of candidate are left out.
    for (const QString& candidate : writableFolderPaths())
        if (!folderPath::isDescendant(candidate, folder) && !folderPath::same(candidate, parent))
            out.append(candidate);
    return out;
}

void OutlinePaneModel::folderMoved(const QString& from, const QString& to)
{
    QSet<QString> rewritten;
    for (const QString& path : std::as_const(m_expanded))
        rewritten.insert(folderPath::rewriting(path, from, to));
    rewritten.insert(to);
    m_expanded = rewritten;
    if (m_selection && m_selection->isFolder())
        m_selection = OutlineSelection::folder(folderPath::rewriting(m_selection->folderPath(), from, to));
    notify();
}

OutlinePaneModel::Label OutlinePaneModel::insideLabel(const QString& folder)
{
    const QString parent = folderPath::parent(folder);
    if (parent.isEmpty())
        return {QStringLiteral("Top Level"), QStringLiteral("tray")};
    return {displayPath(parent), QStringLiteral("folder")};
}

QString OutlinePaneModel::displayPath(const QString& path)
{
    return folderPath::components(path).join(QStringLiteral(" ▸ "));
}

void OutlinePaneModel::newItemHere(const QString& folder)
{
    const QUuid id = addItemData(writable(folder));
    m_selection = OutlineSelection::item(id);
    m_expanded.insert(folder);
    notify();
}

void OutlinePaneModel::newFolderHere(const QString& folder)
{
    const QString path = addFolderData(writable(folder));
    m_expanded.insert(folder);
    m_expanded.insert(path);
    m_selection = OutlineSelection::folder(path);
    // The rows are announced before the rename starts, so a view can already show the new folder
    // when renamingChanged arrives.
    notify();
    beginRename(path);
}

bool OutlinePaneModel::canMoveToTopLevel(const QString& folder) const
{
    return !folderPath::parent(folder).isEmpty();
}

void OutlinePaneModel::deleteFolder(const QString& folder)
{
    removeFolderData(folder);
    // Also from the folder editor, so that no editor stays on a folder that is gone.
    if (m_selection == OutlineSelection::folder(folder))
        m_selection.reset();
    notify();
}

bool OutlinePaneModel::moveFromEditor(const QString& folder, const QString& into)
{
    const auto moved = moveFolderData(folder, into);
    if (!moved)
        return false;
    folderMoved(folder, *moved);
    return true;
}

void OutlinePaneModel::beginRename(const QString& folder)
{
    if (isReadOnlyFolder(folder))
        return;
    // The name is filled in before the signal, so a listener that reads folderName() gets the
    // folder's current name.
    m_folderName = folderPath::name(folder);
    m_renamingFolder = folder;
    Q_EMIT renamingChanged();
}

void OutlinePaneModel::commitRename()
{
    if (m_renamingFolder) {
        // A copy, because folderMoved emits changed while the rename is still pending, and a
        // listener that cancelled it would destroy the original.
        const QString from = *m_renamingFolder;
        if (const auto to = renameFolderData(from, m_folderName))
            folderMoved(from, *to);
    }
    // The rename ends here whether or not the new name was accepted; on a refusal the folder keeps
    // its path.
    cancelRename();
}

void OutlinePaneModel::cancelRename()
{
    if (!m_renamingFolder)
        return;
    m_renamingFolder.reset();
    Q_EMIT renamingChanged();
    notify();
}

QString OutlinePaneModel::writable(const QString& folder) const
{
    return isReadOnlyFolder(folder) ? QString() : folder;
}

void OutlinePaneModel::addFolder()
{
    // The new folder lands beside the selected folder, not in it, or in the selected item's
    // folder. With nothing selected it goes to the top level.
    QString parent;
    if (const auto folder = selectedFolder())
        parent = folderPath::parent(*folder);
    else if (const auto id = selectedItemId())
        parent = itemFolder(*id).value_or(QString());
    const QString path = addFolderData(writable(parent));
    // While a search is on, rows() gives results instead of the tree, so the query is cleared to
    // bring the new folder into view.
    m_query.clear();
    m_expanded.insert(folderPath::parent(path));
    m_expanded.insert(path);
    m_selection = OutlineSelection::folder(path);
    notify();
    beginRename(path);
}

void OutlinePaneModel::remove()
{
    if (const auto folder = selectedFolder()) {
        removeFolderData(*folder);
        m_selection.reset();
    } else if (const auto id = selectedItemId()) {
        removeItemData(*id);
        // Asked after the removal, so the removed item cannot be chosen again. Removing a folder
        // leaves nothing selected instead.
        const auto first = firstItem();
        m_selection = first ? std::optional(OutlineSelection::item(*first)) : std::nullopt;
    }
    notify();
}

bool OutlinePaneModel::canMove(int step) const
{
    // Search results are not the outline's own order, so moving is off while searching; moveBy
    // makes the same test.
    if (searching())
        return false;
    if (const auto folder = selectedFolder())
        return canMoveFolderBy(*folder, step);
    return canMoveItemBy(selectedItemId(), step);
}

void OutlinePaneModel::moveBy(int step)
{
    if (searching())
        return;
    if (const auto folder = selectedFolder())
        moveFolderBy(*folder, step);
    else
        moveItemBy(selectedItemId(), step);
    notify();
}

QString OutlinePaneModel::arrowHelp() const
{
    if (searching())
        return QStringLiteral("Clear the search to reorder %1s").arg(noun());
    const auto folder = selectedFolder();
    // An explanation is due only for a writable folder that can move neither up nor down.
    if (!folder || isReadOnlyFolder(*folder) || canMoveFolderBy(*folder, -1) || canMoveFolderBy(*folder, 1))
        return {};
    // The parent's child folders include this one, so a count of 2 means it has at least one
    // sibling to be ordered against. An only child gets no text.
    if (childFolders(folderPath::parent(*folder)).size() >= 2)
        return QStringLiteral("A folder is ordered by what is in it, so an empty one sits after the folders that hold "
                              "something.");
    return {};
}

} // namespace qb
