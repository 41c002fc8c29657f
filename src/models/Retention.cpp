/*
 * Turns retention periods into message words and cutoff moments, and keeps one period per entry
 * kind, with its JSON form. period() picks the choice for a kind, and cutoff() turns such a choice
 * into a moment, or into nothing when there is no limit.
 */
#include "models/Retention.h"

#include "util/WallClock.h"

namespace qb {

QString phrase(RetentionPeriod period)
{
    switch (period) {
    case RetentionPeriod::day:
        return QStringLiteral("24 hours");
    case RetentionPeriod::week:
        return QStringLiteral("7 days");
    case RetentionPeriod::month:
        return QStringLiteral("1 month");
    case RetentionPeriod::quarter:
        return QStringLiteral("3 months");
    case RetentionPeriod::forever:
        break;
    }
    return QStringLiteral("unlimited");
}

namespace {

/// `months` calendar months before `from` in `zone`, or an invalid date-time when the
/// calendar has no such day.
QDateTime monthsBefore(const QDateTime& from, int months, const QTimeZone& zone)
{
    if (!from.isValid() || !zone.isValid())
        return {};
    // The month is stepped on the local date, as one instant can fall on different days: 31 March
    // 23:30 UTC is already 1 April an hour further east, so a month back is 1 March there, not the
    // end of February.
    const QDateTime local = from.toTimeZone(zone);
    const QDate date = local.date().addMonths(-months); // clamps to the shorter month's last day
    if (!date.isValid())
        return {};
    return wallClock(date, local.time(), zone);
}

} // namespace

std::optional<QDateTime> cutoff(RetentionPeriod period, const QDateTime& from, const QTimeZone& zone)
{
    switch (period) {
    case RetentionPeriod::day:
        // Elapsed seconds, not calendar days, so across a daylight-saving change the local time of
        // day shifts.
        return from.addSecs(-86400);
    case RetentionPeriod::week:
        return from.addSecs(-604800);
    case RetentionPeriod::month:
        if (QDateTime d = monthsBefore(from, 1, zone); d.isValid())
            return d;
        // Thirty days of 86400 seconds, used when the calendar gives no valid moment, as with an
        // invalid zone.
        return from.addSecs(-2592000);
    case RetentionPeriod::quarter:
        if (QDateTime d = monthsBefore(from, 3, zone); d.isValid())
            return d;
        // The same fallback with ninety days: 90 × 86400 = 7776000.
        return from.addSecs(-7776000);
    case RetentionPeriod::forever:
        break;
    }
    return std::nullopt;
}

RetentionPeriod Retention::period(EntryKind kind) const
{
    switch (kind) {
    case EntryKind::image:
        return image;
    case EntryKind::files:
        return files;
    case EntryKind::text:
        break;
    }
    return text;
}

void Retention::setPeriod(EntryKind kind, RetentionPeriod period)
{
    switch (kind) {
    case EntryKind::text: text = period; break;
    case EntryKind::image: image = period; break;
    case EntryKind::files: files = period; break;
    }
}

Retention Retention::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    Retention r;
    // The defaults already in r serve as fallbacks, so an empty object gives quarter, week and
    // quarter.
    r.text = json::value(object, "text", r.text);
    r.image = json::value(object, "image", r.image);
    r.files = json::value(object, "files", r.files);
    return r;
}

json::Value Retention::toJson() const
{
    // The keys must match those in fromJson(), or saved choices would come back as defaults.
    json::Object object;
    json::put(object, "text", text);
    json::put(object, "image", image);
    json::put(object, "files", files);
    return object;
}

} // namespace qb
