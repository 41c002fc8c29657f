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
    if (positions.empty())
        return removed;
    removed.reserve(positions.size());
    // One pass that closes the gaps as it goes: taking the entries out one at a time would move
    // every entry behind each of them, which over a long history holds the main thread.
    auto next = positions.begin();
    auto kept = m_entries.begin() + positions.front();
    for (auto at = kept; at != m_entries.end(); ++at) {
        if (next != positions.end() && at - m_entries.begin() == *next) {
            m_index.remove(at->id);
            removed.push_back(std::move(*at));
            ++next;
        } else {
            if (kept != at)
                *kept = std::move(*at);
            ++kept;
        }
    }
    m_entries.erase(kept, m_entries.end());
    return removed;
}

} // namespace qb
