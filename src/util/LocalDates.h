#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

/// Dates as the user's locale writes them, through ICU's styles.
namespace qb::localDates {

/// The day in the locale's medium style ("May 1, 2024").
[[nodiscard]] QString mediumDate(const QDate& day);
/// The moment in the user's time zone: medium date, short time ("May 1, 2024, 3:05 PM").
[[nodiscard]] QString mediumDateShortTime(const QDateTime& moment);

} // namespace qb::localDates
