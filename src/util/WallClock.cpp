/*
 * Reads a wall-clock time in a zone directly, and where the zone rejects it, converts it with the
 * offset of 24 hours earlier.
 */
#include "util/WallClock.h"

namespace qb {

QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return {};
    const QDateTime exact(date, time, zone);
    if (exact.isValid())
        return exact;
    const QDateTime naive(date, time, Qt::UTC);
    const int offsetBefore = zone.offsetFromUtc(naive.addDays(-1));
    return naive.addSecs(-offsetBefore).toTimeZone(zone);
}

} // namespace qb
