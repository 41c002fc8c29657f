#pragma once

#include "models/Entry.h"

#include <QUuid>

#include <vector>

namespace qb {

class AppState;

/// The answer to a pin request.
enum class PinResult { pinned, unpinned, full };

/// Pins history entries, which keeps them through clearing and expiry, and lists them.
class HistoryPins {
public:
    /// At most this many history entries are pinned at a time.
    static constexpr qsizetype maxPins = 6;

    explicit HistoryPins(AppState& state)
        : m_state(state)
    {
    }

    /// Pins, or unpins a pinned entry; `full` when six are pinned or there is no such entry.
    PinResult pin(const QUuid& id);
    /// The pinned history entries, the one pinned first at the top.
    [[nodiscard]] std::vector<Entry> pinnedEntries() const;

private:
    AppState& m_state;
};

} // namespace qb
