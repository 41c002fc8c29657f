#pragma once

#include "models/Entry.h"
#include "models/OverlayFilter.h"
#include "store/HistoryIndex.h"
#include "util/Boxed.h"
#include "util/Fuzzy.h"

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qb {

/// The history side of the overlay's search, made for a keystroke that must fit in a frame over a
/// long history. Each entry's search text is prepared once and kept by entry id until its current
/// version changes; a query that extends the one before only retests what that one matched; and a
/// long pass is split over a fixed pool of threads, joined before answering, so the answer is
/// ready when the call returns and lists positions in history order.
///
/// Used on the main thread only; the pool's threads read the prepared texts, which nothing changes
/// while a pass runs.
class OverlaySearch {
public:
    /// How many threads help the main thread with a long pass.
    static constexpr int helperThreads = 3;
    /// A long pass is cut into parts of this many entries, taken in turn by whichever thread is
    /// free, so a helper the system is slow to wake costs at most one part.
    static constexpr int partSize = 4096;

    OverlaySearch();
    ~OverlaySearch();
    OverlaySearch(const OverlaySearch&) = delete;
    OverlaySearch& operator=(const OverlaySearch&) = delete;

    /// What the overlay searches in an entry: nothing for a secret; an image's label, then its
    /// recognised text on a line of its own when there is some; else the current value.
    [[nodiscard]] static QString searchText(const Entry& entry);

    /// Brings the prepared texts in step with the history, keeping those of entries whose current
    /// version has not changed.
    void update(const History& history);

    /// The positions in the history, ascending, of the entries whose kind passes the filter and
    /// whose search text holds the query by `fuzzy::matchContent`. The query is used as given.
    [[nodiscard]] const std::vector<int>& matches(const QString& query, std::optional<OverlayFilter> filter);
    /// How many entries of each kind (text, link, image, files) hold the query, in one pass.
    [[nodiscard]] std::array<int, 4> kindCounts(const QString& query);

    /// Whether the last `matches` call only retested the matches of the call before (for tests).
    [[nodiscard]] bool lastPassNarrowed() const { return m_narrowed; }

private:
    struct Prepared {
        QUuid id;
        fuzzy::PreparedText text;
        /// The image the text was made from; for any other entry the text is the value itself.
        Boxed<StoredImage> image;
        OverlayFilter kind = OverlayFilter::text;
        bool secret = false;
    };
    [[nodiscard]] static bool isCurrent(const Prepared& prepared, const Entry& entry);
    [[nodiscard]] static Prepared prepare(const Entry& entry);

    /// Calls `test(first, end, part)` for each part of `count` items, on this thread and the
    /// pool's, and returns once every part is done; answers how many parts there were.
    int split(int count, const std::function<void(int first, int end, int part)>& test);

    std::vector<Prepared> m_entries;
    QThreadPool m_pool;
    /// Bumped whenever the prepared texts change, which ends narrowing.
    quint64 m_generation = 0;

    // The last pass, which a query that extends it narrows.
    std::vector<int> m_matches;
    std::vector<QStringList> m_lastWords;
    std::optional<OverlayFilter> m_lastFilter;
    quint64 m_lastGeneration = 0;
    bool m_hasLast = false;
    bool m_narrowed = false;
};

} // namespace qb
