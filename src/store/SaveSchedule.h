#pragma once

#include <QtGlobal>

#include <optional>

namespace qb {

/// When a debounced save is due: a quiet interval after the last change, but never later than
/// a longest wait after the first change not yet written, so that a steady stream of changes
/// (a copy every few tenths of a second) is still saved every few seconds. Times are
/// milliseconds on any steady clock; the schedule keeps no timer of its own.
class SaveSchedule {
public:
    SaveSchedule(qint64 quietMs, qint64 longestWaitMs) : m_quiet(quietMs), m_longestWait(longestWaitMs) {}

    /// A change at `now`; answers how long from now until the save is due.
    qint64 changed(qint64 now);
    /// A save was written: changes after it wait anew.
    void saved() { m_firstUnsaved.reset(); }
    /// When the save is due, or nothing when every change is written.
    [[nodiscard]] std::optional<qint64> due() const;

private:
    qint64 m_quiet;
    qint64 m_longestWait;
    std::optional<qint64> m_firstUnsaved;
    qint64 m_lastChange = 0;
};

} // namespace qb
