#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace qb {

/// Finds the first date or time written in English prose: "August 6, 2026", "6th of Aug",
/// "Wed, 06 Aug 2026 15:04:05 +0000", "2026-08-06 15:04", "8/6/2026", "tomorrow at 3pm",
/// "next Friday", "at noon", "15:30 UTC". A date named without a time is given at noon;
/// a time without a date is taken on the day of `now`.
class DateRecognizer {
public:
    struct Match {
        QDateTime date;
        /// The zone the text named, when it named one.
        std::optional<QTimeZone> zone;
        /// The part of the text matched, in UTF-16 code units.
        qsizetype start = 0;
        qsizetype length = 0;
    };

    /// The first date or time in the text, read in `zone` unless the text names its own.
    [[nodiscard]] static std::optional<Match> firstDate(const QString& text, const QTimeZone& zone, const QDateTime& now);
};

} // namespace qb
