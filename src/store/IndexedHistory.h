#pragma once

#include "models/Entry.h"
#include "store/HistoryIndex.h"

#include <QUuid>

#include <vector>

namespace qb {

/// The history together with its index. Every change goes through here, so the index never
/// falls out of step with the entries; announcing the change is the caller's part.
class IndexedHistory {
public:
    [[nodiscard]] const History& entries() const { return m_entries; }
    [[nodiscard]] const HistoryIndex& index() const { return m_index; }

    /// Puts a whole new history in place and indexes it afresh.
    void replace(History entries);

    /// Where the entry stands, or -1 when it is not in the history.
    [[nodiscard]] qsizetype indexOf(const QUuid& id) const { return m_index.position(id, m_entries); }
    [[nodiscard]] const Entry& at(qsizetype position) const { return m_entries[std::size_t(position)]; }

    Entry takeAt(qsizetype position);
    /// `known`, when given, is the key of the entry's newest value (see `HistoryIndex::addOnTop`).
    void putOnTop(Entry entry, const TextKey* known = nullptr);
    void moveToTop(qsizetype position);
    /// Changes the entry in place, filing it afresh under what the change made of it.
    template <class Change> void changeAt(qsizetype position, Change&& change, const TextKey* known = nullptr)
    {
        Entry& entry = m_entries[std::size_t(position)];
        m_index.unkey(entry.id);
        change(entry);
        m_index.rekey(entry, known);
    }
    /// Takes out the entries at the ascending positions; answers them in history order.
    std::vector<Entry> removeAll(const std::vector<qsizetype>& positions);

private:
    History m_entries;
    HistoryIndex m_index;
};

} // namespace qb
