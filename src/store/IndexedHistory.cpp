#include "store/IndexedHistory.h"

#include <algorithm>

namespace qb {

void IndexedHistory::replace(History entries)
{
    m_entries = std::move(entries);
    m_index.rebuild(m_entries);
}

Entry IndexedHistory::takeAt(qsizetype position)
{
    const auto at = m_entries.begin() + position;
    Entry entry = std::move(*at);
    m_entries.erase(at);
    m_index.remove(entry.id);
    return entry;
}

void IndexedHistory::putOnTop(Entry entry, const TextKey* known)
{
    m_entries.push_front(std::move(entry));
    m_index.addOnTop(m_entries.front(), known);
}

void IndexedHistory::moveToTop(qsizetype position)
{
    if (position > 0) {
        const auto at = m_entries.begin() + position;
        Entry entry = std::move(*at);
        m_entries.erase(at);
        m_entries.push_front(std::move(entry));
    }
    m_index.moveToTop(m_entries.front().id);
}

std::vector<Entry> IndexedHistory::removeAll(const std::vector<qsizetype>& positions)
{
    std::vector<Entry> removed;
    removed.reserve(positions.size());
    // From the bottom up, so the positions still to come stay valid.
    for (auto position = positions.rbegin(); position != positions.rend(); ++position)
        removed.push_back(takeAt(*position));
    std::reverse(removed.begin(), removed.end());
    return removed;
}

} // namespace qb
