/*
 * Pins, unpins and removes entries of the history, one by one, by age or all at once. Each change
 * goes the same way: find positions, change m_history, emit historyChanged, and only then prune or
 * collect image files, so that both work on the history as it now stands. A position holds only
 * until the next change, which is why callers pass ids.
 */
#include "store/AppState.h"

#include <algorithm>

namespace qb {

namespace {

// Looks through the older versions too: an entry whose newest version is text may still hold an
// image further back.
bool anyVersionHoldsImage(const Entry& entry)
{
    return std::any_of(entry.versions.begin(), entry.versions.end(),
                       [](const EntryVersion& version) { return version.image.has_value(); });
}

} // namespace

AppState::PinResult AppState::pin(const QUuid& id)
{
    const qsizetype position = m_history.indexOf(id);
    if (position < 0)
        return PinResult::full;
    if (m_history.at(position).isPinned()) {
        m_history.changeAt(position, [](Entry& entry) { entry.pinnedAt.reset(); });
        Q_EMIT historyChanged();
        // Unpinned, an old entry may have expired already, or an image be one too many.
        prune(now());
        return PinResult::unpinned;
    }
    // Checked only after the unpinning branch, so an entry can still be unpinned when all maxPins
    // places are taken.
    if (m_history.index().pinned().size() >= maxPins)
        return PinResult::full;
    m_history.changeAt(position, [&](Entry& entry) { entry.pinnedAt = now(); });
    Q_EMIT historyChanged();
    return PinResult::pinned;
}

std::vector<Entry> AppState::pinnedEntries() const
{
    std::vector<qsizetype> positions;
    positions.reserve(std::size_t(m_history.index().pinned().size()));
    for (const QUuid& id : m_history.index().pinned())
        positions.push_back(m_history.indexOf(id));
    // History order first, so that the stable sort by pin date can fall back on it: pins at
    // positions 5 and 2 with equal dates come out as 2, 5. An id without a position gives -1 and
    // is skipped below.
    std::sort(positions.begin(), positions.end());
    std::vector<Entry> pinned;
    pinned.reserve(positions.size());
    for (const qsizetype position : positions)
        if (position >= 0)
            pinned.push_back(m_history.at(position));
    // Stable, so entries pinned at the same instant keep their history order.
    std::stable_sort(pinned.begin(), pinned.end(),
                     [](const Entry& a, const Entry& b) { return *a.pinnedAt < *b.pinnedAt; });
    return pinned;
}

void AppState::forget(const QUuid& id)
{
    const qsizetype position = m_history.indexOf(id);
    if (position < 0)
        return;
    // Taken out rather than just erased, because its versions are still needed to tell whether an
    // image went with it.
    const Entry forgotten = m_history.takeAt(position);
    Q_EMIT historyChanged();
    if (anyVersionHoldsImage(forgotten))
        collectImageFiles();
}

void AppState::clearHistory()
{
    History kept;
    bool imageWent = false;
    for (const Entry& entry : m_history.entries()) {
        if (entry.isPinned())
            kept.push_back(entry);
        else
            imageWent = imageWent || entry.isImage();
    }
    // The kept entries are a subset in unchanged order, so equal sizes mean nothing was removed.
    // This has to be compared before the list is moved away.
    const bool changed = kept.size() != m_history.entries().size();
    m_history.replace(std::move(kept));
    if (changed)
        Q_EMIT historyChanged();
    if (imageWent)
        collectImageFiles();
}

qsizetype AppState::clearHistory(RetentionPeriod olderThan, const QDateTime& now)
{
    const auto cut = cutoff(olderThan, now, m_environment.timeZone);
    if (!cut)
        return 0;
    std::vector<qsizetype> old;
    for (std::size_t position = 0; position < m_history.entries().size(); ++position) {
        const Entry& entry = m_history.entries()[position];
        // The newest version's date decides, and an entry dated exactly at the cutoff stays.
        if (!entry.isPinned() && entry.current().date < *cut)
            old.push_back(qsizetype(position));
    }
    if (old.empty())
        return 0;
    const std::vector<Entry> removed = m_history.removeAll(old);
    Q_EMIT historyChanged();
    if (std::any_of(removed.begin(), removed.end(), [](const Entry& entry) { return entry.isImage(); }))
        collectImageFiles();
    return qsizetype(removed.size());
}

void AppState::clearHistoryAndPins()
{
    if (m_history.entries().empty())
        return;
    // Has to be found out before the history is emptied.
    const bool heldImage =
        std::any_of(m_history.entries().begin(), m_history.entries().end(), [](const Entry& entry) { return entry.isImage(); });
    m_history.replace({});
    Q_EMIT historyChanged();
    if (heldImage)
        collectImageFiles();
}

} // namespace qb
