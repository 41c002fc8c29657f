#include "store/HistoryMerging.h"

#include "store/AppState.h"
#include "util/AppIdentity.h"
#include "util/FreedMemory.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <limits>

namespace qb {

std::optional<Entry> HistoryMerging::appending(const QString& text, History& entries, const QDateTime& date)
{
    if (text.isEmpty())
        return std::nullopt;
    // The copy may already be on top as an entry of its own: it is not its own target.
    const auto target = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return !entry.isImage() && !entry.value().isEmpty() && !text::canonicallyEqual(entry.value(), text);
    });
    if (target == entries.end())
        return std::nullopt;
    const QUuid id = target->id;
    target->addVersion(EntryVersion{
        .value = target->value() + QLatin1Char('\n') + text, .date = date, .source = appendedSource});
    HistoryRecording::absorbingTwins(id, entries);
    const auto joined = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.id == id; });
    Entry entry = std::move(*joined);
    entries.erase(joined);
    entries.push_front(entry);
    return entry;
}

std::optional<Entry> HistoryMerging::append(const QString& text)
{
    History history = m_state.history();
    std::optional<Entry> joined = appending(text, history, m_state.now());
    if (joined)
        m_state.setHistory(std::move(history));
    return joined;
}

History HistoryMerging::merging(const History& existing, const std::vector<Entry>& imported)
{
    QSet<QString> seen;
    seen.reserve(qsizetype(existing.size() + imported.size()));
    for (const Entry& entry : existing)
        seen.insert(text::canonical(entry.value()));
    // Existing entries first, then each imported text the first time it is seen.
    std::vector<const Entry*> kept;
    kept.reserve(existing.size() + imported.size());
    for (const Entry& entry : existing)
        kept.push_back(&entry);
    for (const Entry& entry : imported) {
        const qsizetype before = seen.size();
        seen.insert(text::canonical(entry.value()));
        if (seen.size() != before)
            kept.push_back(&entry);
    }
    // Sorted by each entry's moment read once, later first; an invalid date sorts as the
    // earliest, as QDateTime orders it. Stable, so an existing entry stays ahead of an imported
    // one of the same moment.
    std::vector<std::pair<qint64, std::size_t>> order;
    order.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const QDateTime& date = kept[i]->current().date;
        order.emplace_back(date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    History merged;
    for (const auto& [moment, i] : order)
        merged.push_back(*kept[i]);
    return merged;
}

qsizetype HistoryMerging::importIntoHistory(const std::vector<Entry>& entries)
{
    const qsizetype before = qsizetype(m_state.history().size());
    m_state.setHistory(merging(m_state.history(), entries));
    m_state.retention().prune(m_state.now());
    return qsizetype(m_state.history().size()) - before;
}

namespace {

/// Where imports are merged, one at a time.
SerialQueue& mergeQueue()
{
    static SerialQueue queue(identity::qualified(u".history-merge"));
    return queue;
}

/// How often a merge is made again for a history that changed while it was made, before the
/// main thread merges it itself.
constexpr int mergeAttempts = 3;

} // namespace

void HistoryMerging::importIntoHistoryAway(std::vector<Entry> entries, std::function<bool()> wanted,
                                           std::function<void(qsizetype)> done)
{
    mergeAway(std::make_shared<const std::vector<Entry>>(std::move(entries)), std::move(wanted), std::move(done),
              mergeAttempts);
}

void HistoryMerging::mergeAway(std::shared_ptr<const std::vector<Entry>> entries, std::function<bool()> wanted,
                               std::function<void(qsizetype)> done, int attempts)
{
    if (!wanted())
        return;
    if (attempts == 0) {
        done(importIntoHistory(*entries));
        return;
    }
    const quint64 revision = m_state.historyRevision();
    // Shared, not copied: the queue reads the history as it is now, whatever the state does next.
    const QList<Entry> existing = m_state.historySnapshot();
    QPointer<AppState> state(&m_state);
    mergeQueue().post([state, entries, wanted, done, attempts, revision, existing] {
        auto merged = std::make_shared<Merged>();
        merged->history.replace(merging(History(existing.begin(), existing.end()), *entries));
        // What the next save writes from, made here too rather than on the main thread.
        merged->snapshot = QList<Entry>(merged->history.entries().begin(), merged->history.entries().end());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, entries, wanted, done, attempts, revision, merged] {
                if (!state || !wanted())
                    return;
                HistoryMerging& self = state->merging();
                if (state->historyRevision() != revision)
                    self.mergeAway(entries, wanted, done, attempts - 1);
                else
                    done(self.adopt(std::move(*merged)));
            },
            Qt::QueuedConnection);
    });
}

qsizetype HistoryMerging::adopt(Merged merged)
{
    const qsizetype before = qsizetype(m_state.history().size());
    freedMemory::freeAway(std::exchange(m_state.m_history, std::move(merged.history)));
    Q_EMIT m_state.historyChanged();
    m_state.m_historySnapshot = std::move(merged.snapshot);
    m_state.retention().prune(m_state.now());
    return qsizetype(m_state.history().size()) - before;
}

} // namespace qb
