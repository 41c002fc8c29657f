#pragma once

#include "items/ItemChecklist.h"

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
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

    /// Every line of a listing with the rows they point into, the groups' counts, and for
    /// each ref the groups whose counts it is in. Made whole, away from the main thread for a
    /// long file, and taken in with one reset.
    class Listing {
    public:
        [[nodiscard]] const std::vector<Line>& lines() const { return m_lines; }

    private:
        friend class ItemChecklistLines;
        /// One ref's place in one group's count, chained to the ref's next one.
        struct Link {
            int line = 0;
            int next = -1;
        };
        std::vector<Line> m_lines;
        /// The rows the lines point into; a deque keeps each list where it is as more are added.
        std::deque<std::vector<ItemChecklist::Row>> m_rows;
        QHash<ItemRef, int> m_firstLink;
        std::vector<Link> m_links;
    };

    explicit ItemChecklistLines(ItemChecklist& checklist, QObject* parent = nullptr);

    /// Lists the lines of the checklist's sections, search and folding, and counts each
    /// group's ticks once. Reads the checklist only: callable on any thread that owns it.
    [[nodiscard]] static Listing list(const ItemChecklist& checklist);
    /// Takes a listing in place of the lines shown.
    void adopt(Listing listing);
    /// Hands the lines over, leaving none.
    [[nodiscard]] Listing release();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A tick or untick of an item line goes to the checklist's host.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] const Line& line(int row) const { return m_listing.m_lines[std::size_t(row)]; }
    /// Lists the lines again from the checklist's sections, search and folding.
    void rebuild();
    /// Ticks or unticks the rows of a scope through the checklist's host, then brings the
    /// counts up to date once.
    void tickAll(const std::vector<ItemChecklist::Row>& rows, bool on);
    /// The ticks of every row shown: the sum of the section headers' counts.
    [[nodiscard]] ItemChecklist::Count shownCount() const;

Q_SIGNALS:
    /// A tick changed, and every count with it.
    void ticked();

private:
    /// Moves the counts of the groups that hold the refs whose tick changed: a tick costs
    /// the groups of what it changed, not a count of every row.
    void counted(const ItemRefs& changed);

    ItemChecklist& m_checklist;
    Listing m_listing;
};

/// The sectioned, searchable, foldable checklist of the two item windows, drawn from an
/// `ItemChecklist`. The host calls `refresh` whenever its ticks change.
class ItemChecklistView : public QWidget {
    Q_OBJECT
public:
    using Sections = std::function<std::vector<ItemChecklist::Section>()>;

    /// `listed`, when given, is what the lines start as, listed beforehand from the same
    /// sections and ticks with no search and nothing folded; otherwise they are listed now.
    ItemChecklistView(Sections sections, ItemChecklist::IsOn isOn, ItemChecklist::SetOn setOn,
                      std::optional<ItemChecklistLines::Listing> listed = std::nullopt, QWidget* parent = nullptr);

    /// Shows the current ticks, counts and enabled buttons; counts nothing.
    void refresh();
    [[nodiscard]] ItemChecklist& checklist() { return m_checklist; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] ItemChecklistLines* lines() const { return m_lines; }
    [[nodiscard]] QTreeView* list() const { return m_list; }
    /// Folds or unfolds the group of a header or folder line.
    void fold(const QString& key);
    /// Ticks or unticks the rows of a scope, then says so once.
    void tickAll(const std::vector<ItemChecklist::Row>& rows, bool on);

Q_SIGNALS:
    /// A row was ticked or unticked, or an "All" or "None" ticked its rows: the counts are
    /// up to date.
    void ticked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Lists every line again from the sections, the search and the folding.
    void rebuild();
    /// The rows of the sections shown, in order.
    [[nodiscard]] std::vector<ItemChecklist::Row> shownRows() const;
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
};

} // namespace qb
