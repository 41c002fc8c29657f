#pragma once

#include "items/ItemChecklist.h"

#include <QAbstractListModel>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace qb {

/// The checklist's lines as a list model: a section's header, a folder, an item, a section's
/// footnote, or the text shown when nothing is listed. The view draws only the lines in
/// sight, so a file of hundreds of thousands of items costs its rows, not a widget each.
class ItemChecklistLines : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { header, folder, item, footnote, empty };
    enum Role {
        kindRole = Qt::UserRole + 1,
        depthRole,
        detailRole,
        noteRole,
        selectableRole,
        countRole,
        openRole,
        categoryRole,
        pathRole,
        canTickAllRole,
        canTickNoneRole,
    };

    /// One line; a header's or folder's `rows` are the rows its All and None tick. Lines point
    /// into rows the model keeps, so a long list holds each row once.
    struct Line {
        Kind kind = Kind::item;
        ItemCategory category = ItemCategory::actions;
        QString text = {};
        QString foldKey = {};
        int depth = 0;
        const std::vector<ItemChecklist::Row>* rows = nullptr;
        const ItemChecklist::Row* row = nullptr;
        ItemChecklist::Count count = {};
    };

    explicit ItemChecklistLines(ItemChecklist& checklist, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A tick or untick of an item line goes to the checklist's host.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] const Line& line(int row) const { return m_lines[std::size_t(row)]; }
    /// Lists the lines again from the checklist's sections, search and folding.
    void rebuild();
    /// Counts every group's ticks again.
    void recount();
    /// The ticks of every row shown, from the last count.
    [[nodiscard]] ItemChecklist::Count shownCount() const;

private:
    ItemChecklist& m_checklist;
    std::vector<Line> m_lines;
    /// The rows the lines point into; a deque keeps each list where it is as more are added.
    std::deque<std::vector<ItemChecklist::Row>> m_rows;
};

/// The sectioned, searchable, foldable checklist of the two item windows, drawn from an
/// `ItemChecklist`. The host calls `refresh` whenever its ticks change.
class ItemChecklistView : public QWidget {
    Q_OBJECT
public:
    using Sections = std::function<std::vector<ItemChecklist::Section>()>;

    ItemChecklistView(Sections sections, ItemChecklist::IsOn isOn, ItemChecklist::SetOn setOn, QWidget* parent = nullptr);

    /// Shows the current ticks, counts and enabled buttons.
    void refresh();
    [[nodiscard]] ItemChecklist& checklist() { return m_checklist; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] ItemChecklistLines* lines() const { return m_lines; }
    [[nodiscard]] QTreeView* list() const { return m_list; }
    /// Whether an "All" or "None" is ticking its rows one by one: the host need not redraw
    /// for each, `ticked` follows at the end.
    [[nodiscard]] bool isTickingAll() const { return m_tickingAll; }
    /// Folds or unfolds the group of a header or folder line.
    void fold(const QString& key);
    /// Ticks or unticks the rows of a scope, then says so once.
    void tickAll(const std::vector<ItemChecklist::Row>& rows, bool on);

Q_SIGNALS:
    /// An "All" or "None" has ticked its rows.
    void ticked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Lists every line again from the sections, the search and the folding.
    void rebuild();
    /// `rebuild` once the click that asked for it is over.
    void rebuildLater();

    Sections m_sections;
    ItemChecklist m_checklist;
    ItemChecklistLines* m_lines = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QTreeView* m_list = nullptr;
    bool m_rebuildPending = false;
    bool m_tickingAll = false;
};

} // namespace qb
