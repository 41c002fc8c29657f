#pragma once

#include "models/Entry.h"
#include "store/HistoryIndex.h"
#include "util/Boxed.h"
#include "util/FoldedQuery.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace qb {

/// Each history entry's search text in the form a search without regard to letter case and
/// diacritics compares, kept from one search to the next and made again only for the entries
/// whose current value changed; so a search folds the query, not every text.
///
/// A text of plain ASCII is its own folded form but for letter case, so it is kept as it is and
/// compared ignoring ASCII case; only other texts keep a folded copy. Main thread only.
class HistorySearchForms {
public:
    /// A query, folded once.
    using Query = FoldedQuery;

    /// What is searched in an entry: nothing for a secret; an image's label, then its recognised
    /// text on a line of its own when there is some; else the current value.
    [[nodiscard]] static QString searchText(const Entry& entry);

    /// Brings the forms in step with the history, keeping those of unchanged entries. A
    /// revision the forms were last brought in step with skips the walk altogether.
    void update(const History& history, quint64 revision);
    /// Whether the search text of the entry at `position` of the history last given to `update`
    /// is not empty and holds the query, letter case and diacritics aside: the same answer as
    /// `text::containsIgnoringCaseAndDiacritics` on that text.
    [[nodiscard]] bool contains(size_t position, const Query& query) const;
    /// `contains` for each of the positions, in their order; a long list is split over a few
    /// short-lived threads, which only read the forms.
    [[nodiscard]] std::vector<char> containing(const std::vector<size_t>& positions, const Query& query) const;

private:
    struct Form {
        QUuid id;
        /// Shares the value's buffer while the value is unchanged.
        QString value;
        Boxed<StoredImage> image;
        bool secret = false;
        bool empty = true;
        bool ascii = true;
        /// The folded search text where it is not plain ASCII; else the ASCII text itself.
        QString searched = {};
    };
    [[nodiscard]] static bool isCurrent(const Form& form, const Entry& entry);
    [[nodiscard]] static Form formOf(const Entry& entry);

    std::vector<Form> m_forms;
    std::optional<quint64> m_revision;
};

} // namespace qb
