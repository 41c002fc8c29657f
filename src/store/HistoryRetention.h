#pragma once

#include "models/Entry.h"
#include "models/Retention.h"
#include "store/HistoryIndex.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <vector>

class QTimer;

namespace qb {

class AppState;

/// Keeps the history within the user's retention periods and the limits on unpinned images,
/// and deletes the image files nothing refers to any more.
class HistoryRetention {
public:
    /// Unpinned images beyond the newest this many go.
    static constexpr qsizetype maxUnpinnedImages = 50;
    /// Unpinned images beyond this many bytes in all (200 MiB), newest first, go.
    static constexpr qint64 maxUnpinnedImageBytes = 209715200;
    /// How often expired entries are swept out.
    static constexpr int sweepIntervalSeconds = 300;

    explicit HistoryRetention(AppState& state)
        : m_state(state)
    {
    }

    /// Removes the entries their kind's period has outlived; answers how many went.
    qsizetype expire(const QDateTime& now);
    /// Removes expired entries, then the unpinned images beyond the limits.
    void prune(const QDateTime& now);
    /// Removes the expired entries (none until retention was reviewed); answers them.
    std::vector<Entry> removeExpired(const QDateTime& now);
    /// Removes the unpinned images beyond the limits; answers them.
    std::vector<Entry> pruneImages();
    /// Positions, ascending, of the unpinned entries whose newest version is older than
    /// their kind's period, counted back from `now` in the zone's calendar.
    [[nodiscard]] static std::vector<qsizetype> expired(const History& entries, const Retention& retention,
                                                        const QDateTime& now, const QTimeZone& zone);
    /// Positions, ascending, of the unpinned image entries past the newest 50 or 200 MiB.
    [[nodiscard]] static std::vector<qsizetype> overflowingImages(const History& entries);
    /// Deletes the image files that no history entry or variable refers to, once the files
    /// say so too; none in a run whose configuration or history file could not be read whole.
    /// Returns at once: the history's write runs on its own thread.
    void collectImageFiles();
    /// Starts expiring every five minutes.
    void startExpirySweep();
    [[nodiscard]] const QTimer* expiryTimer() const { return m_expiryTimer; }

private:
    /// Deletes what neither the state nor the history file as `written` refers to.
    void sweepImageFiles(const QList<Entry>& written);
    /// False only when no unpinned entry can have outlived its kind's period.
    [[nodiscard]] bool mayHaveExpired(const Retention& retention, const QDateTime& now) const;

    AppState& m_state;
    QTimer* m_expiryTimer = nullptr;
};

} // namespace qb
