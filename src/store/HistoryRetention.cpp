#include "store/HistoryRetention.h"

#include "store/AppState.h"
#include "util/FreedMemory.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>

namespace qb {

namespace {

constexpr std::array<EntryKind, 3> kinds{EntryKind::text, EntryKind::image, EntryKind::files};

bool anyImage(const std::vector<Entry>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.isImage(); });
}

void keepImageFiles(const Entry& entry, QSet<QString>& files)
{
    for (const EntryVersion& version : entry.versions)
        if (version.image)
            files.insert(version.image->file);
}

} // namespace

std::vector<qsizetype> HistoryRetention::expired(const History& entries, const Retention& retention,
                                                const QDateTime& now, const QTimeZone& zone)
{
    std::array<std::optional<QDateTime>, 3> cutoffs;
    bool anyCutoff = false;
    for (const EntryKind kind : kinds) {
        cutoffs[std::size_t(kind)] = cutoff(retention.period(kind), now, zone);
        anyCutoff = anyCutoff || cutoffs[std::size_t(kind)].has_value();
    }
    std::vector<qsizetype> positions;
    if (!anyCutoff)
        return positions;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const Entry& entry = entries[position];
        if (entry.isPinned())
            continue;
        const auto& cut = cutoffs[std::size_t(entry.kind())];
        if (cut && entry.current().date < *cut)
            positions.push_back(qsizetype(position));
    }
    return positions;
}

std::vector<qsizetype> HistoryRetention::overflowingImages(const History& entries)
{
    std::vector<qsizetype> positions;
    qsizetype count = 0;
    qint64 bytes = 0;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const Entry& entry = entries[position];
        if (!entry.isImage() || entry.isPinned())
            continue;
        ++count;
        bytes += entry.current().image->byteCount;
        if (count > maxUnpinnedImages || bytes > maxUnpinnedImageBytes)
            positions.push_back(qsizetype(position));
    }
    return positions;
}

bool HistoryRetention::mayHaveExpired(const Retention& retention, const QDateTime& now) const
{
    for (const EntryKind kind : kinds) {
        const auto oldest = m_state.m_history.index().oldestUnpinned(kind);
        if (!oldest)
            continue;
        const auto cut = cutoff(retention.period(kind), now, m_state.m_environment.timeZone);
        if (cut && *oldest < cut->toMSecsSinceEpoch())
            return true;
    }
    return false;
}

std::vector<Entry> HistoryRetention::removeExpired(const QDateTime& now)
{
    // Nothing ages out under a period before the user has seen what it would remove.
    const Retention retention = m_state.settings().retentionInForce();
    if (!mayHaveExpired(retention, now))
        return {};
    IndexedHistory& history = m_state.m_history;
    return history.removeAll(expired(history.entries(), retention, now, m_state.m_environment.timeZone));
}

std::vector<Entry> HistoryRetention::pruneImages()
{
    IndexedHistory& history = m_state.m_history;
    if (history.index().unpinnedImageCount() <= maxUnpinnedImages
        && history.index().unpinnedImageBytes() <= maxUnpinnedImageBytes)
        return {};
    return history.removeAll(overflowingImages(history.entries()));
}

void HistoryRetention::prune(const QDateTime& now)
{
    std::vector<Entry> expiredEntries = removeExpired(now);
    std::vector<Entry> surplusImages = pruneImages();
    if (expiredEntries.empty() && surplusImages.empty())
        return;
    Q_EMIT m_state.historyChanged();
    if (anyImage(expiredEntries) || anyImage(surplusImages))
        collectImageFiles();
    freedMemory::freeAway(std::move(expiredEntries));
}

qsizetype HistoryRetention::expire(const QDateTime& now)
{
    std::vector<Entry> removed = removeExpired(now);
    if (removed.empty())
        return 0;
    Q_EMIT m_state.historyChanged();
    if (anyImage(removed))
        collectImageFiles();
    const qsizetype count = qsizetype(removed.size());
    // Thousands of entries, when a period was shortened, take a while to free: not here.
    freedMemory::freeAway(std::move(removed));
    return count;
}

void HistoryRetention::collectImageFiles()
{
    if (m_state.files().keepsImageFiles())
        return;
    // The files must stop referring to an image before the image goes: otherwise a crash
    // in between leaves entries whose pictures are gone. The history is written on its own
    // thread, which may be busy with a long history for seconds: the sweep waits for it
    // there, never here.
    m_state.files().whenHistoryWritten([this](const QList<Entry>& written) { sweepImageFiles(written); });
}

void HistoryRetention::sweepImageFiles(const QList<Entry>& written)
{
    if (m_state.files().keepsImageFiles())
        return;
    // What the file holds, and what the state holds now: an image copied since is kept too.
    QSet<QString> referenced;
    for (const Entry& entry : written)
        keepImageFiles(entry, referenced);
    for (const Entry& entry : m_state.history())
        keepImageFiles(entry, referenced);
    // The variables are written here and now, so the file names none but these.
    m_state.files().saveConfig();
    for (const Entry& variable : m_state.variables())
        keepImageFiles(variable, referenced);
    m_state.imageStore().collectGarbage(referenced);
}

void HistoryRetention::startExpirySweep()
{
    delete m_expiryTimer;
    m_expiryTimer = new QTimer(&m_state);
    m_expiryTimer->setInterval(sweepIntervalSeconds * 1000);
    // Coarse: the sweep may be late by a few seconds, which lets the system batch wake-ups.
    m_expiryTimer->setTimerType(Qt::CoarseTimer);
    QObject::connect(m_expiryTimer, &QTimer::timeout, &m_state, [this] { expire(m_state.now()); });
    m_expiryTimer->start();
}

} // namespace qb
