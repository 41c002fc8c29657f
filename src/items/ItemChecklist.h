#pragma once

#include "items/ItemBundle.h"
#include "util/FoldedQuery.h"
#include "util/FuzzyQuery.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

/// What the checklist of both item windows shows and does, without drawing: the sections
/// filtered by the search, the folder outline of each, folding, counts and tick-all/none.
/// The ticks are the host's: read through `isOn`, changed through `setOn`. Reads nothing but
/// what it holds, so a copy may list, search and count on any thread.
class ItemChecklist {
public:
    struct Row {
        ItemRef ref;
        QString title;
        /// Secondary text beside the title, may be empty.
        QString detail;
        /// A warning on a row that can be ticked, the reason on one that cannot.
        std::optional<QString> note = std::nullopt;
        bool isSelectable = true;
        /// "/" path; empty at the top level.
        QString folder;
        /// The ref's text form; rows are filed in folder trees by it.
        QString id = ref.key();

        bool operator==(const Row&) const = default;
    };

    struct Section {
        ItemCategory category = ItemCategory::actions;
        std::vector<Row> rows;
        std::optional<QString> footnote = std::nullopt;

        bool operator==(const Section&) const = default;
    };

    /// One displayed line of a section: a folder with every row of its subtree, or a row.
    struct Line {
        bool isFolder = false;
        QString path;
        int depth = 0;
        /// A folder's whole subtree, in outline order.
        std::vector<Row> rows;
        /// An item line's row.
        std::optional<Row> row = std::nullopt;

        [[nodiscard]] QString id() const;
        bool operator==(const Line&) const = default;
    };

    /// How many selectable rows of a group are ticked.
    struct Count {
        qsizetype ticked = 0;
        qsizetype total = 0;

        [[nodiscard]] bool canTickAll() const { return ticked != total; }
        [[nodiscard]] bool canTickNone() const { return ticked != 0; }
        bool operator==(const Count&) const = default;
    };

    /// Sections shared, never changed: a long file's rows are held once however many listings
    /// and threads read them.
    using SharedSections = std::shared_ptr<const std::vector<Section>>;
    using IsOn = std::function<bool(const ItemRef&)>;
    /// Ticks or unticks the refs, as if one after another in their order, by the host's rules;
    /// answers the refs whose tick changed: the rules may tick or untick others too.
    using SetOn = std::function<ItemRefs(const std::vector<ItemRef>&, bool)>;
    /// Ticks or unticks every selectable row of the sections, as `SetOn` with their refs would;
    /// answers the refs whose tick changed. A host that can do it without the refs listed.
    using SetEveryOn = std::function<ItemRefs(bool)>;
    /// Whether the work under way was given up; a long walk asks now and then.
    using Stopped = std::function<bool()>;

    /// A (trimmed, non-empty) query prepared once for every row it is tested on.
    class Search {
    public:
        explicit Search(const QString& query);
        /// Whether the row stays in the search: its title by fuzzy match, else its detail or
        /// its folder path by containment, letter case and diacritics aside.
        [[nodiscard]] bool matches(const Row& row) const;

    private:
        QString m_query;
        FuzzyQuery m_fuzzy;
        FoldedQuery m_folded;
    };

    static inline const QString pathSeparator = QStringLiteral(" ▸ ");

    ItemChecklist(std::vector<Section> sections, IsOn isOn, SetOn setOn, SetEveryOn setEveryOn = {});
    ItemChecklist(SharedSections sections, IsOn isOn, SetOn setOn, SetEveryOn setEveryOn = {});

    [[nodiscard]] const std::vector<Section>& sections() const { return *m_sections; }
    [[nodiscard]] const SharedSections& sharedSections() const { return m_sections; }
    void setSections(SharedSections sections);
    /// Hands the sections over, leaving none.
    [[nodiscard]] SharedSections releaseSections();
    [[nodiscard]] bool isOn(const ItemRef& ref) const { return m_isOn(ref); }
    ItemRefs setOn(const ItemRef& ref, bool on) { return m_setOn({ref}, on); }
    /// Ticks or unticks the refs, in order, with one call of the host.
    ItemRefs setOn(const std::vector<ItemRef>& refs, bool on) { return refs.empty() ? ItemRefs() : m_setOn(refs, on); }
    /// Ticks or unticks every selectable row of the sections, search or none, with one call of
    /// the host.
    ItemRefs setEveryOn(bool on);

    [[nodiscard]] const QString& query() const { return m_query; }
    void setQuery(const QString& query) { m_query = query; }
    /// The query without spaces and tabs at its ends.
    [[nodiscard]] QString trimmedQuery() const;
    [[nodiscard]] bool isSearching() const { return !trimmedQuery().isEmpty(); }

    /// "actions", or "actions:" and a folder path.
    [[nodiscard]] static QString foldKey(ItemCategory category, const QString& folder = QString());
    [[nodiscard]] bool isFolded(const QString& key) const { return m_folded.contains(key); }
    [[nodiscard]] const QSet<QString>& folded() const { return m_folded; }
    void setFolded(QSet<QString> folded) { m_folded = std::move(folded); }
    /// Folds or unfolds the group; nothing while searching.
    void fold(const QString& key);
    /// Whether the section's lines show: not folded, or any search.
    [[nodiscard]] bool isOpen(ItemCategory category) const;

    /// The sections with rows, filtered by the search; nothing once `stopped` says so.
    [[nodiscard]] std::vector<Section> shown(const Stopped& stopped = {}) const;
    /// The selectable rows of `shown`, in order.
    [[nodiscard]] std::vector<Row> shownRows() const;
    [[nodiscard]] qsizetype tickedCount() const { return count(shownRows()).ticked; }
    /// The section's lines: flat while searching, its folder outline otherwise.
    [[nodiscard]] std::vector<Line> lines(const Section& section) const;

    [[nodiscard]] Count count(const std::vector<Row>& rows) const;
    /// "3 of 7", with " found" while searching.
    [[nodiscard]] QString countText(const Count& count) const { return countText(count, isSearching()); }
    [[nodiscard]] static QString countText(const Count& count, bool searching);
    /// Ticks (or unticks) every selectable row of the scope, in order, with one call of the
    /// host; answers the refs whose tick changed.
    ItemRefs tickAll(const std::vector<Row>& rows, bool on);
    /// The refs of the selectable rows, in order.
    [[nodiscard]] static std::vector<ItemRef> selectableRefs(const std::vector<Row>& rows);
    /// What the list shows when there is nothing to show.
    [[nodiscard]] QString emptyText() const;
    /// A folder path as its names joined by " ▸ ".
    [[nodiscard]] static QString pathText(const QString& folder);

private:
    SharedSections m_sections;
    IsOn m_isOn;
    SetOn m_setOn;
    SetEveryOn m_setEveryOn;
    QString m_query;
    QSet<QString> m_folded;
};

/// "Nothing ticked." or "3 items to export.".
[[nodiscard]] QString tickedSummary(qsizetype count, const QString& verb);
/// The line an abbreviation's row shows under its typed text.
[[nodiscard]] QString abbreviationDetail(const Abbreviation& abbreviation);
/// A trigger's action keywords joined by " → ".
[[nodiscard]] QString triggerDetail(const Trigger& trigger);

} // namespace qb
