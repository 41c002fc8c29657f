/*
 * Removes entries from the app state's history, one by its id or many by pin and age. Each way
 * changes the history first, then emits historyChanged if anything went, and last has retention
 * collect image files when an image may have lost its entry, so both see the history as it now
 * stands. The bulk removals hand the old entries to freedMemory::freeAway.
 */
#include "store/HistoryClearing.h"

#include "store/AppState.h"
#include "util/FreedMemory.h"

#include <algorithm>

namespace qb {

namespace {

bool anyVersionHoldsImage(const Entry& entry)
{
    return std::any_of(entry.versions.begin(), entry.versions.end(),
                       [](const EntryVersion& version) { return version.image.has_value(); });
}

} // namespace

void HistoryClearing::forget(const QUuid& id)
{
    IndexedHistory& history = m_state.m_history;
    const qsizetype position = history.indexOf(id);
    if (position < 0)
        return;
    // Kept past its removal, because its versions are still searched for images below.
    const Entry forgotten = history.takeAt(position);
    Q_EMIT m_state.historyChanged();
    if (anyVersionHoldsImage(forgotten))
        m_state.retention().collectImageFiles();
}

void HistoryClearing::clearHistory()
{
    IndexedHistory& history = m_state.m_history;
    History kept;
    bool imageWent = false;
    for (const Entry& entry : history.entries()) {
        if (entry.isPinned())
            kept.push_back(entry);
        else
            imageWent = imageWent || entry.isImage();
    }
    // Compared before the exchange below empties the history.
    const bool changed = kept.size() != history.entries().size();
    // A long history takes a while to free: not here.
    freedMemory::freeAway(std::exchange(history, IndexedHistory()));
    history.replace(std::move(kept));
    if (changed)
        Q_EMIT m_state.historyChanged();
    if (imageWent)
        m_state.retention().collectImageFiles();
}

qsizetype HistoryClearing::clearHistory(RetentionPeriod olderThan, const QDateTime& now)
{
    const auto cut = cutoff(olderThan, now, m_state.m_environment.timeZone);
    // Without a cutoff for this period nothing counts as old.
    if (!cut)
        return 0;
    IndexedHistory& history = m_state.m_history;
    std::vector<qsizetype> old;
    for (std::size_t position = 0; position < history.entries().size(); ++position) {
        const Entry& entry = history.entries()[position];
        // An entry dated exactly at the cutoff stays; only earlier ones go.
        if (!entry.isPinned() && entry.current().date < *cut)
            old.push_back(qsizetype(position));
    }
    if (old.empty())
        return 0;
    std::vector<Entry> removed = history.removeAll(old);
    Q_EMIT m_state.historyChanged();
    if (std::any_of(removed.begin(), removed.end(), [](const Entry& entry) { return entry.isImage(); }))
        m_state.retention().collectImageFiles();
    // Counted before the move below, after which the vector's size can no longer be relied on.
    const qsizetype count = qsizetype(removed.size());
    freedMemory::freeAway(std::move(removed));
    return count;
}

void HistoryClearing::clearHistoryAndPins()
{
    IndexedHistory& history = m_state.m_history;
    if (history.entries().empty())
        return;
    // Asked while the entries are still here; after the exchange there is nothing left to search.
    const bool heldImage = std::any_of(history.entries().begin(), history.entries().end(),
                                       [](const Entry& entry) { return entry.isImage(); });
    freedMemory::freeAway(std::exchange(history, IndexedHistory()));
    Q_EMIT m_state.historyChanged();
    if (heldImage)
        m_state.retention().collectImageFiles();
}

} // namespace qb
