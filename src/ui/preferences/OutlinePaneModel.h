#pragma once

#include "models/Outline.h"
#include "models/OutlineSelection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

/// One line of an outline pane's list, as the view draws it.
struct OutlineRowInfo {
    OutlineSelection selection = OutlineSelection::folder({});
    int depth = 0;
    /// A folder's name, or an item's title line.
    QString title;
    /// An item's second line.
    QString subtitle;
    /// An item's folder, where a drop on its row goes.
    QString itemFolder;
    /// In search results: the item's folder, its names joined by " ▸ "; else empty.
    QString folderLine;
    /// A folder's number of items, subfolders included.
    int count = 0;
    bool expanded = false;
    /// A folder of the shipped library: a books symbol, no drag, no drop, no commands.
    bool library = false;
    /// A shipped item: a lock after its title, no drag.
    bool locked = false;
    bool draggable = true;
    /// An item's switch.
    bool enabled = true;
    bool switchEnabled = true;
    QString switchHelp;
    /// Keywords are drawn in a fixed-width face.
    bool monospacedTitle = false;

    [[nodiscard]] bool isFolder() const { return selection.isFolder(); }
    [[nodiscard]] QString path() const { return selection.folderPath(); }
    bool operator==(const OutlineRowInfo&) const = default;
};

/// The view state and commands shared by the outline panes (triggers, actions): the selection,
/// the open folders, the search, the folder rename, drops, the folder menu and the folder
/// editor's moves. The item type's own data and rules come from the subclass. Main thread only.
class OutlinePaneModel : public QObject {
    Q_OBJECT
public:
    struct Label {
        QString text;
        QString symbol;
        bool operator==(const Label&) const = default;
    };

    using QObject::QObject;

    // --- view state ---
    [[nodiscard]] const std::optional<OutlineSelection>& selection() const { return m_selection; }
    void setSelection(const std::optional<OutlineSelection>& selection);
    [[nodiscard]] const QSet<QString>& expanded() const { return m_expanded; }
    void setExpanded(const QSet<QString>& expanded);
    [[nodiscard]] bool isExpanded(const QString& path) const { return m_expanded.contains(path); }
    /// The disclosure button: closes an open folder, opens a closed one.
    void toggle(const QString& path);
    [[nodiscard]] const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    /// Something other than spaces and tabs is typed.
    [[nodiscard]] bool searching() const;
    [[nodiscard]] std::optional<QString> selectedFolder() const;
    [[nodiscard]] std::optional<QUuid> selectedItemId() const;

    /// Run each time the pane comes on screen: selects the first item when nothing is, and
    /// opens the starting folders the first time.
    void appear();

    // --- the list ---
    /// The outline's rows, or the search results while searching.
    [[nodiscard]] std::vector<OutlineRowInfo> rows() const;
    /// The text over an empty result list, or empty.
    [[nodiscard]] QString noMatchText() const;

    // --- drops ---
    /// The selections the dropped texts name, in order; other texts are left out.
    [[nodiscard]] static std::vector<OutlineSelection> readDropped(const QStringList& texts);
    /// A drop on a row: everything named moves into `folder`. True when anything moved.
    bool take(const QStringList& texts, const QString& folder);
    /// A drop on the list outside any row: everything named moves to the top level.
    bool dropOnTopLevel(const QStringList& texts);
    [[nodiscard]] virtual bool refusesDrops(const QString& folder) const { return isReadOnlyFolder(folder); }

    // --- folders ---
    /// Moves the folder from its menu; the moved folder ends up open and selected.
    bool move(const QString& folder, const QString& into);
    /// Where the folder's "Move Into" menu and its editor's "Inside" menu can take it.
    [[nodiscard]] QStringList destinations(const QString& folder) const;
    /// Open folders and a selected folder follow a folder to its new path.
    void folderMoved(const QString& from, const QString& to);
    [[nodiscard]] virtual bool isReadOnlyFolder(const QString&) const { return false; }
    [[nodiscard]] virtual int count(const QString& folder) const = 0;
    /// "Top Level" with "tray", or the parent's names with "folder".
    [[nodiscard]] static Label insideLabel(const QString& folder);
    /// The path's names joined by " ▸ ".
    [[nodiscard]] static QString displayPath(const QString& path);

    // The folder menu.
    void newItemHere(const QString& folder);
    void newFolderHere(const QString& folder);
    [[nodiscard]] bool canMoveToTopLevel(const QString& folder) const;
    /// Removes the folder, its contents moving up, and drops a selection of it.
    void deleteFolder(const QString& folder);
    /// The folder editor's "Inside" menu; true when the folder moved.
    bool moveFromEditor(const QString& folder, const QString& into);

    // --- the rename alert ---
    void beginRename(const QString& folder);
    [[nodiscard]] const std::optional<QString>& renamingFolder() const { return m_renamingFolder; }
    [[nodiscard]] const QString& folderName() const { return m_folderName; }
    void setFolderName(const QString& name) { m_folderName = name; }
    void commitRename();
    void cancelRename();

    // --- the command bar ---
    virtual void addItem() = 0;
    void addFolder();
    [[nodiscard]] bool canDuplicate() const { return selectedItemId().has_value(); }
    virtual void duplicate() = 0;
    [[nodiscard]] virtual QString duplicateHelp() const = 0;
    [[nodiscard]] virtual bool canRemove() const { return m_selection.has_value(); }
    [[nodiscard]] virtual QString removeHelp() const = 0;
    void remove();
    [[nodiscard]] bool canMove(int step) const;
    void moveBy(int step);
    [[nodiscard]] QString arrowHelp() const;

    [[nodiscard]] virtual bool itemExists(const QUuid& id) const = 0;

    // --- the item's switch ---
    /// Writes the switch of the item with the id; nothing when it is gone.
    virtual void setItemEnabled(const QUuid& id, bool enabled) = 0;

    // --- texts of the item type ---
    [[nodiscard]] virtual QString introText() const = 0;
    [[nodiscard]] virtual QString searchPlaceholder() const = 0;
    /// What the list is called to assistive technology: "Actions", "Triggers".
    [[nodiscard]] virtual QString listName() const = 0;
    [[nodiscard]] virtual QString addItemHelp() const = 0;
    [[nodiscard]] virtual QString newItemHereTitle() const = 0;
    [[nodiscard]] virtual QString placeholderSymbol() const = 0;
    [[nodiscard]] virtual QString placeholderText() const = 0;
    /// The folder editor's explanation, one paragraph a line.
    [[nodiscard]] virtual QStringList folderEditorLines(int count) const = 0;
    [[nodiscard]] virtual QString insideHelp() const { return {}; }

Q_SIGNALS:
    /// The items, the folders or the view state changed.
    void changed();
    /// `renamingFolder` was set or cleared.
    void renamingChanged();

protected:
    // The item type's data.
    [[nodiscard]] virtual std::vector<OutlineRowInfo> treeRows() const = 0;
    [[nodiscard]] virtual std::vector<OutlineRowInfo> searchRows() const = 0;
    /// Every folder path in tree order.
    [[nodiscard]] virtual QStringList folderPaths() const = 0;
    /// The folders anything can be moved into.
    [[nodiscard]] virtual QStringList writableFolderPaths() const { return folderPaths(); }
    [[nodiscard]] virtual QSet<QString> startingExpansion() const = 0;
    [[nodiscard]] virtual QStringList childFolders(const QString& parent) const = 0;
    [[nodiscard]] virtual std::optional<QUuid> firstItem() const = 0;
    /// The folder of the item, when it exists.
    [[nodiscard]] virtual std::optional<QString> itemFolder(const QUuid& id) const = 0;
    /// Files the item in the folder unless it is gone, not movable or there already.
    virtual bool fileItem(const QUuid& id, const QString& folder) = 0;
    virtual std::optional<QString> moveFolderData(const QString& folder, const QString& into) = 0;
    virtual void removeFolderData(const QString& folder) = 0;
    virtual std::optional<QString> renameFolderData(const QString& folder, const QString& name) = 0;
    /// Adds "New Folder" (numbered) under the parent; its path.
    virtual QString addFolderData(const QString& parent) = 0;
    /// Adds a new item in the folder; its id.
    virtual QUuid addItemData(const QString& folder) = 0;
    /// Removes the item with the id.
    virtual void removeItemData(const QUuid& id) = 0;
    [[nodiscard]] virtual bool canMoveFolderBy(const QString& folder, int step) const = 0;
    virtual void moveFolderBy(const QString& folder, int step) = 0;
    [[nodiscard]] virtual bool canMoveItemBy(const std::optional<QUuid>& id, int step) const = 0;
    virtual void moveItemBy(const std::optional<QUuid>& id, int step) = 0;
    /// "trigger" or "action", for the texts that name the item type.
    [[nodiscard]] virtual QString noun() const = 0;
    /// Where the commands create what they create: the top level in place of a read-only folder.
    [[nodiscard]] QString writable(const QString& folder) const;

    /// The rows of an outline of `T`, each item's line made by `item`.
    template <Filed T>
    [[nodiscard]] std::vector<OutlineRowInfo> outlineRows(const std::vector<T>& items, const QStringList& folders,
                                                          const std::function<OutlineRowInfo(const T&)>& item) const
    {
        std::vector<OutlineRowInfo> out;
        for (const auto& row : Outline<T>::rows(Outline<T>::nodes(items, folders), m_expanded)) {
            OutlineRowInfo info;
            if (row.node.isFolder()) {
                const auto& folder = row.node.folder();
                info.selection = OutlineSelection::folder(folder.path);
                info.title = folderPath::name(folder.path);
                info.count = int(folder.items().size());
                info.expanded = m_expanded.contains(folder.path);
                info.library = isReadOnlyFolder(folder.path);
                info.draggable = !info.library;
            } else {
                info = item(row.node.item());
            }
            info.depth = row.depth;
            out.push_back(std::move(info));
        }
        return out;
    }

    /// The number of items in the folder and beneath it.
    template <Filed T>
    [[nodiscard]] static int countIn(const QString& folder, const std::vector<T>& items, const QStringList& folders)
    {
        const auto found = Outline<T>::folder(folder, items, folders);
        return found ? int(found->items().size()) : 0;
    }

    void notify() { Q_EMIT changed(); }

private:
    std::optional<OutlineSelection> m_selection;
    QSet<QString> m_expanded;
    bool m_hasExpanded = false;
    QString m_query;
    std::optional<QString> m_renamingFolder;
    QString m_folderName;
};

} // namespace qb
