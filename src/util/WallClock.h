#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace qb {

/// The moment a wall-clock time names in a zone. A time the change to summer time skips is read
/// with the offset in force before the change, so it lands as far past the gap as it was into it
/// (02:30 on a night the clocks go from 02:00 to 03:00 is 03:30). Invalid only for an invalid
/// date, time or zone.
[[nodiscard]] QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone);

} // namespace qb
