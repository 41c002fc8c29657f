#pragma once

#include "items/ItemChecklist.h"
#include "ui/windows/TreeKeys.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace qb {

class SerialQueue;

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

    /// Every line of a listing with the rows they point into, the groups' counts, for each ref
    /// the groups whose counts it is in, and the search and folding it was listed with. Made
    /// whole, away from the main thread for a long file, and taken in with one reset.
    class Listing {
    public:
        [[nodiscard]] const std::vector<Line>& lines() const { return m_lines; }
        /// Whether it lists what a search found.
        [[nodiscard]] bool isSearching() const { return m_searching; }
        [[nodiscard]] bool isFolded(const QString& key) const { return m_folded.contains(key); }
        /// Brings the counts, made with the ticks `countedWith`, up to the ticks `isOn` tells:
        /// `changed` holds every ref whose tick may have moved since.
        void catchUp(const ItemRefs& changed, const ItemRefs& countedWith, const ItemChecklist::IsOn& isOn);

    private:
        friend class ItemChecklistLines;
        /// One ref's place in one group's count, chained to the ref's next one.
        struct Link {
            int line = 0;
            int next = -1;
        };
        /// Moves the ticked count of every group that holds the ref.
        void move(const ItemRef& ref, int step);

        std::vector<Line> m_lines;
        /// The header lines, which between them cover every row shown once.
        std::vector<int> m_headers;
        /// The rows a search found, which the lines point into; a deque keeps each list where
        /// it is as more are added.
        std::deque<std::vector<ItemChecklist::Row>> m_rows;
        /// The sections listed, whose rows the lines point into when no search copied them.
        ItemChecklist::SharedSections m_sections;
        QHash<ItemRef, int> m_firstLink;
        std::vector<Link> m_links;
        bool m_searching = false;
        QSet<QString> m_folded;
    };

    explicit ItemChecklistLines(ItemChecklist& checklist, QObject* parent = nullptr);

    /// Lists the lines of the checklist's sections, search and folding, and counts each
    /// group's ticks once. Reads the checklist only: callable on any thread that owns it. Once
    /// `stopped` says so it leaves off, and what it answers is to be thrown away.
    [[nodiscard]] static Listing list(const ItemChecklist& checklist, const ItemChecklist::Stopped& stopped = {});
    /// Takes a listing in place of the lines shown; answers the lines it replaced. A listing
    /// counted with the ticks `countedWith` catches up with what was ticked since `awaitListing`.
    Listing adopt(Listing listing, const std::optional<ItemRefs>& countedWith = std::nullopt);
    /// Starts remembering the refs whose tick changes, for the listing that will be counted with
    /// the ticks of now.
    void awaitListing();
    /// Hands the lines over, leaving none.
    [[nodiscard]] Listing release();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A tick or untick of an item line goes to the checklist's host.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] const Line& line(int row) const { return m_listing.m_lines[std::size_t(row)]; }
    /// Whether the lines shown list what a search found.
    [[nodiscard]] bool isSearching() const { return m_listing.m_searching; }
    /// Whether the group of a header or folder line shows its lines.
    [[nodiscard]] bool isOpen(const QString& foldKey) const { return !m_listing.m_folded.contains(foldKey); }
    /// Lists the lines again from the checklist's sections, search and folding, here and now.
    void rebuild();
    /// Ticks or unticks the refs of a scope through the checklist's host, then brings the
    /// counts up to date once.
    void tickAll(const std::vector<ItemRef>& refs, bool on);
    /// Ticks or unticks every row shown: what a search found, or else every row of the
    /// sections, which the host is asked for whole and whose counts are then all or none.
    void tickShown(bool on);
    /// Whether `rows` are a group's that holds every row shown: the one section of a file of
    /// one kind, with no search.
    [[nodiscard]] bool isEveryRow(const std::vector<ItemChecklist::Row>& rows) const;
    /// The ticks of every row shown: the sum of the section headers' counts.
    [[nodiscard]] ItemChecklist::Count shownCount() const;
    /// The refs of the selectable rows shown, in order.
    [[nodiscard]] std::vector<ItemRef> shownRefs() const;

Q_SIGNALS:
    /// A tick changed, and every count with it.
    void ticked();

private:
    /// What a screen reader calls the line: a group's title and count, an item's title.
    [[nodiscard]] QString accessibleName(const Line& l) const;
    /// What it adds: an item's detail and note, whether a group is folded.
    [[nodiscard]] QString accessibleDescription(const Line& l) const;
    /// Moves the counts of the groups that hold the refs whose tick changed, all ticked (`on`)
    /// or all unticked: a tick costs the groups of what it changed, not a count of every row.
    void counted(const ItemRefs& changed, bool on);
    /// Keeps the refs whose tick changed for the listing awaited, if any.
    void remember(const ItemRefs& changed);

    ItemChecklist& m_checklist;
    Listing m_listing;
    /// The refs whose tick changed since `awaitListing`, while a listing is awaited.
    std::optional<ItemRefs> m_changedSince;
};

/// The sectioned, searchable, foldable checklist of the two item windows, drawn from an
/// `ItemChecklist`. The host calls `refresh` whenever its ticks change.
///
/// A search or a fold lists the lines again on a serial queue, over the sections as they are
/// shared and a copy of the ticks, and hands them back with the number of the request they
/// answer: a listing that a later request has overtaken is dropped, and the work on it stops.
/// Until the lines asked for arrive, the list shows the ones before with their ticks.
class ItemChecklistView : public QWidget {
    Q_OBJECT
public:
    using Sections = std::function<ItemChecklist::SharedSections()>;
    /// The host's ticks as they stand; a copy shares them until either side changes.
    using Ticks = std::function<const ItemRefs&()>;

    /// `listed`, when given, is what the lines start as, listed beforehand from the same
    /// sections and ticks with no search and nothing folded; otherwise they are listed now.
    ItemChecklistView(Sections sections, Ticks ticks, ItemChecklist::SetOn setOn, ItemChecklist::SetEveryOn setEveryOn = {},
                      std::optional<ItemChecklistLines::Listing> listed = std::nullopt, QWidget* parent = nullptr);
    ~ItemChecklistView() override;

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
    /// Whether lines asked for by a search or a fold are still being listed.
    [[nodiscard]] bool isListing() const { return m_awaited != 0; }
    /// Where every checklist lists its lines and frees the ones it let go.
    [[nodiscard]] static SerialQueue& listingQueue();

Q_SIGNALS:
    /// A row was ticked or unticked, or an "All" or "None" ticked its rows: the counts are
    /// up to date.
    void ticked();
    /// The lines asked for last are shown.
    void listed();

protected:
    void showEvent(QShowEvent* event) override;
    /// The keys of the search field and the list: ↓ from the search into the list, ↑ from its
    /// first line back; Space ticks a row, or a group's rows; ← and → fold and unfold.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Space on a line: an item's tick turns over; a group ticks all its rows, or none once
    /// every one is ticked.
    void toggle(int row);
    /// The lines as ← and → see them.
    [[nodiscard]] treeKeys::Lines keyLines() const;
    /// Does what ← or → asked on line `row`.
    void step(int row, const treeKeys::Step& step);
    /// Tells a screen reader that the line's tick or count changed.
    void announce(int row, bool checkedChanged);
    /// The line the list's keyboard is on, or -1.
    [[nodiscard]] int currentLine() const;
    /// Asks for every line to be listed again from the sections, the search and the folding.
    void rebuild();
    /// Shows the lines of request `request`, unless a later one overtook it.
    void arrived(quint64 request, ItemChecklistLines::Listing listing, const ItemRefs& countedWith);
    /// Shows what the lines shown were listed with.
    void showListing();

    Sections m_sections;
    Ticks m_ticks;
    ItemChecklist m_checklist;
    ItemChecklistLines* m_lines = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QTreeView* m_list = nullptr;
    /// The number of the last request; the queue reads it to see that its work was overtaken.
    std::shared_ptr<std::atomic<quint64>> m_requests = std::make_shared<std::atomic<quint64>>(0);
    /// The request whose lines are awaited, or 0.
    quint64 m_awaited = 0;
    /// The fold key of the group the keyboard folded or unfolded, to stay on once relisted.
    QString m_keptGroup;
};

} // namespace qb
