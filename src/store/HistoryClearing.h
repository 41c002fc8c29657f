#pragma once

#include "models/Retention.h"

#include <QDateTime>
#include <QUuid>

namespace qb {

class AppState;

/// Takes entries out of the history at the user's request, and the image files they leave unused.
class HistoryClearing {
public:
    explicit HistoryClearing(AppState& state)
        : m_state(state)
    {
    }

    /// Removes the entry, pinned or not.
    void forget(const QUuid& id);
    /// Removes every unpinned entry.
    void clearHistory();
    /// Removes the unpinned entries whose newest value is older than the period, whatever
    /// their kind; answers how many went.
    qsizetype clearHistory(RetentionPeriod olderThan, const QDateTime& now);
    /// Removes every entry, pins included.
    void clearHistoryAndPins();

private:
    AppState& m_state;
};

} // namespace qb
