/*
 * Toggles the pin date of an entry in the history held by `AppState`, and lists the pinned entries
 * by that date. Both methods start from ids and ask the history for the position each one stands
 * at now.
 */
#include "store/HistoryPins.h"

#include "store/AppState.h"

#include <algorithm>

namespace qb {

PinResult HistoryPins::pin(const QUuid& id)
{
    IndexedHistory& history = m_state.m_history;
    const qsizetype position = history.indexOf(id);
    // An unknown id gets the same answer as a full set of pins, so callers cannot tell the two
    // apart.
    if (position < 0)
        return PinResult::full;
    if (history.at(position).isPinned()) {
        history.changeAt(position, [](Entry& entry) { entry.pinnedAt.reset(); });
        Q_EMIT m_state.historyChanged();
        // Unpinned, an old entry may have expired already, or an image be one too many.
        m_state.retention().prune(m_state.now());
        return PinResult::unpinned;
    }
    // Checked only after the unpin branch: with six pinned, a seventh is refused, yet each of the
    // six can still be unpinned.
    if (history.index().pinned().size() >= maxPins)
        return PinResult::full;
    history.changeAt(position, [&](Entry& entry) { entry.pinnedAt = m_state.now(); });
    Q_EMIT m_state.historyChanged();
    return PinResult::pinned;
}

std::vector<Entry> HistoryPins::pinnedEntries() const
{
    const IndexedHistory& history = m_state.m_history;
    std::vector<qsizetype> positions;
    positions.reserve(std::size_t(history.index().pinned().size()));
    for (const QUuid& id : history.index().pinned())
        positions.push_back(history.indexOf(id));
    // Puts the entries in history order, which the stable sort below keeps for equal pin dates.
    std::sort(positions.begin(), positions.end());
    std::vector<Entry> pinned;
    pinned.reserve(positions.size());
    for (const qsizetype position : positions)
        if (position >= 0)
            pinned.push_back(history.at(position));
    // Stable, so entries pinned at the same instant keep their history order.
    std::stable_sort(pinned.begin(), pinned.end(),
                     [](const Entry& a, const Entry& b) { return *a.pinnedAt < *b.pinnedAt; });
    return pinned;
}

} // namespace qb
