/*
 * Works out a save deadline from the first unsaved change and the latest one.
 */
#include "store/SaveSchedule.h"

#include <algorithm>

namespace qb {

qint64 SaveSchedule::changed(qint64 now)
{
    if (!m_firstUnsaved)
        m_firstUnsaved = now;
    m_lastChange = now;
    return std::max<qint64>(0, *due() - now);
}

std::optional<qint64> SaveSchedule::due() const
{
    if (!m_firstUnsaved)
        return std::nullopt;
    // With a quiet time of 500 and a longest wait of 3000, changes at 0 and 2800 give min(3300,
    // 3000) = 3000.
    return std::min(m_lastChange + m_quiet, *m_firstUnsaved + m_longestWait);
}

} // namespace qb
