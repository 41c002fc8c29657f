#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace qb {

/// Reads moments from the texts users copy (ISO 8601, log and mail dates, Unix times, dates
/// written in words), writes them with strftime patterns, reads durations and finds zones.
/// Names of days and months are English whatever the user's language. Nothing here throws:
/// a failure is an absent answer. Safe on any thread.
class DateValue {
public:
    /// A point in time as seconds since 1970-01-01 00:00:00 UTC, with fractions. It may lie
    /// beyond every calendar (a Unix time of hundreds of digits): such an instant reads but
    /// cannot be written.
    struct Instant {
        double seconds = 0;

        [[nodiscard]] static Instant fromDateTime(const QDateTime& date);
        [[nodiscard]] static Instant now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }
        /// The instant in UTC to the millisecond; absent beyond what QDateTime holds.
        [[nodiscard]] std::optional<QDateTime> toDateTime() const;
        bool operator==(const Instant&) const = default;
    };

    /// What reading a text gives.
    struct Reading {
        Instant date;
        /// The zone or offset the text named, when it named one.
        std::optional<QTimeZone> zone;
        /// Whether the text fixed the instant on its own: a Unix time, or a zone, offset or "Z".
        bool isAbsolute = false;
        bool operator==(const Reading&) const = default;
    };

    /// A duration to add to a date: each component absent or a signed count.
    struct Shift {
        std::optional<qint64> second;
        std::optional<qint64> minute;
        std::optional<qint64> hour;
        std::optional<qint64> day;
        std::optional<qint64> weekOfYear;
        std::optional<qint64> month;
        std::optional<qint64> year;

        /// Reads "+1d 2h", "-30min", "1h30m"; absent when the text is no duration.
        [[nodiscard]] static std::optional<Shift> read(const QString& text);
        bool operator==(const Shift&) const = default;

    private:
        static std::optional<std::optional<qint64> Shift::*> unit(const QString& word);
    };

    /// The moment the text names, or nothing.
    [[nodiscard]] static std::optional<Reading> read(const QString& text);
    /// The instant written with a strftime pattern in the zone, or nothing when it cannot be
    /// written (an empty pattern gives the empty text).
    [[nodiscard]] static std::optional<QString> format(Instant date, const QString& pattern, const QTimeZone& timeZone);
    /// "YYYY-MM-DDTHH:MM:SS" in the zone, with "Z" or "±HH:MM" after it when `sayingWhere`.
    [[nodiscard]] static QString iso8601(Instant date, const QTimeZone& timeZone, bool sayingWhere);
    /// The zone a user's word names: an abbreviation, an identifier (in any letter case) or
    /// an offset such as "+05:30"; nothing otherwise.
    [[nodiscard]] static std::optional<QTimeZone> zone(const QString& name);

private:
    static std::optional<Instant> unixTime(const QString& text);
    static Reading written(Instant date, const QString& text);
    static std::optional<QTimeZone> trailingZone(const QString& text);
    static std::optional<int> trailingOffset(const QString& text);
    static std::optional<int> offset(QChar sign, const QString& digits);
    static std::optional<int> namedOffset(const QString& name);
    static std::optional<QTimeZone> abbreviated(const QString& abbreviation);
    static QString expandingZoneAndEpoch(const QString& pattern, Instant date, int offsetSeconds);
    static int offsetAt(Instant date, const QTimeZone& timeZone);
};

} // namespace qb
