#pragma once

#include "ui/preferences/OutlinePaneModel.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <optional>
#include <utility>

class QLabel;
class QMenu;

namespace qb {

/// The rows of an outline pane as a flat list: the pane's open folders decide which rows there
/// are, so the tree view never expands anything of its own. Rows drag their plain drag text and
/// take drops of such texts, one a line.
class OutlineItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OutlineItemModel(OutlinePaneModel& pane, QObject* parent = nullptr);

    /// Takes the pane's rows afresh.
    void refresh();
    [[nodiscard]] const std::vector<OutlineRowInfo>& rows() const { return m_rows; }
    [[nodiscard]] const OutlineRowInfo& info(int row) const { return m_rows[std::size_t(row)]; }
    /// The row of the selection, or -1.
    [[nodiscard]] int rowOf(const std::optional<OutlineSelection>& selection) const;
    /// The folder a drop on the row goes into.
    [[nodiscard]] QString dropFolder(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    [[nodiscard]] Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    [[nodiscard]] Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    /// The keyboard's line on the selected row, or on none.
    void placeKeyboardLine(bool onSelection);

    OutlinePaneModel& m_pane;
    std::vector<OutlineRowInfo> m_rows;
};

/// Draws a folder row (chevron, folder, name, count) or an item row (switch, title, lock,
/// subtitle, folder line) and takes the clicks on the chevron and the switch.
class OutlineRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Geometry {
        QRect chevron;
        QRect check;
        QRect icon;
        QRect text;
    };

    explicit OutlineRowDelegate(OutlinePaneModel& pane, QObject* parent = nullptr);

    [[nodiscard]] static Geometry geometry(const QRect& rect, const OutlineRowInfo& info);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    /// The keyboard's line on the selected row, or on none.
    void placeKeyboardLine(bool onSelection);

    OutlinePaneModel& m_pane;
};

/// The outline's list: a tree view over `OutlineItemModel` whose selection is the pane's and
/// whose folder rows carry the folder menu.
class OutlineListView : public QTreeView {
    Q_OBJECT
public:
    explicit OutlineListView(OutlinePaneModel& pane, QWidget* parent = nullptr);

    [[nodiscard]] OutlineItemModel* outlineModel() const { return m_model; }
    /// Takes the pane's rows and selection afresh.
    void refresh();
    /// The menu of a folder row.
    [[nodiscard]] QMenu* folderMenu(const QString& path, QWidget* parent);
    /// The rectangle of the row showing the selection, in viewport coordinates.
    [[nodiscard]] QRect rowRect(const OutlineSelection& selection) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// → and ← open and shut folders and go in and out of them; Space turns a row's switch.
    void keyPressEvent(QKeyEvent* event) override;
    /// The keyboard's line is the selected row, kept only while the list has the keyboard: a
    /// screen reader is told a line is focused only while the keyboard is in the list.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    /// A folder travels as its name beside a folder; an item as its row.
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The keyboard's line on the selected row, or on none.
    void placeKeyboardLine(bool onSelection);

    OutlinePaneModel& m_pane;
    OutlineItemModel* m_model;
    QLabel* m_noMatch;
    bool m_syncing = false;
    /// A row whose states the keys changed, to be told once the rows are rebuilt.
    std::optional<std::pair<OutlineSelection, QAccessible::State>> m_toTell;
};

} // namespace qb
