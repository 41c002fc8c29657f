#include "engine/EngineError.h"
#include "engine/PipelineKinds.h"
#include "engine/PipelineScan.h"
#include "util/DateValue.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

// The kinds that read a date from the text and write it again, moved or in another zone.

namespace qb::pipeline::kinds {

namespace {

using Instant = DateValue::Instant;

DateValue::Reading readDate(const QString& text)
{
    auto reading = DateValue::read(text);
    if (!reading)
        throw EngineError::notADate(text);
    return *reading;
}

/// The zone's offset from GMT at a moment given in whole seconds.
qint64 offsetAt(qint64 seconds, const QTimeZone& zone)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
}

Application strftime(const Step& step)
{
    QString pattern = joined(step.arguments);
    if (pattern.isEmpty())
        pattern = step.action.dateFormat;
    const DateValue::Reading reading = readDate(step.text);
    auto written = DateValue::format(reading.date, pattern, reading.zone.value_or(QTimeZone::systemTimeZone()));
    if (!written)
        throw EngineError::dateFormatFailed(pattern);
    return withText(std::move(*written));
}

Application now(const Step& step)
{
    const QTimeZone zone = pipeline::zone(step.arguments, step.action);
    return withText(DateValue::iso8601(Instant::fromDateTime(step.context.now), zone, true));
}

Application addTimeZone(const Step& step)
{
    const DateValue::Reading reading = readDate(step.text);
    if (reading.isAbsolute)
        throw EngineError::dateAlreadyHasAZone(step.text);
    const QTimeZone zone = pipeline::zone(step.arguments, step.action);
    // A zoneless reading is its clock time taken in the machine's zone: write that clock time
    // as if it were GMT, then find the instant that shows it in the chosen zone. The second
    // look at the offset corrects a first guess that fell across a daylight-saving change.
    const auto instant = qint64(std::floor(reading.date.seconds));
    const qint64 wall = instant + offsetAt(instant, QTimeZone::systemTimeZone());
    const qint64 guess = wall - offsetAt(wall, zone);
    const qint64 moved = wall - offsetAt(guess, zone);
    return withText(DateValue::iso8601(Instant{double(moved)}, zone, true));
}

Application toTimeZone(const Step& step)
{
    const DateValue::Reading reading = readDate(step.text);
    const QTimeZone zone = pipeline::zone(step.arguments, step.action);
    return withText(DateValue::iso8601(reading.date, zone, true));
}

/// A count as the int the calendar takes; nothing beyond it.
std::optional<int> asInt(qint64 count)
{
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(count);
}

/// The moment moved by the shift on the calendar of its own zone; nothing past the calendar's ends.
std::optional<QDateTime> shifted(QDateTime date, const DateValue::Shift& shift)
{
    const auto years = asInt(shift.year.value_or(0));
    const auto months = asInt(shift.month.value_or(0));
    qint64 days = 0;
    qint64 seconds = 0;
    if (!years || !months || __builtin_mul_overflow(shift.weekOfYear.value_or(0), 7, &days)
        || __builtin_add_overflow(days, shift.day.value_or(0), &days))
        return std::nullopt;
    for (const auto& [count, unit] : {std::pair{shift.hour, 3600}, {shift.minute, 60}, {shift.second, 1}}) {
        qint64 part = 0;
        if (__builtin_mul_overflow(count.value_or(0), unit, &part) || __builtin_add_overflow(seconds, part, &seconds))
            return std::nullopt;
    }
    date = date.addYears(*years).addMonths(*months).addDays(days).addSecs(seconds);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

Application dateAdd(const Step& step)
{
    const DateValue::Reading reading = readDate(step.text);
    QString durationText = scan::trim(joined(step.arguments));
    if (durationText.isEmpty())
        durationText = step.action.dateOffset;
    const auto shift = DateValue::Shift::read(durationText);
    if (!shift)
        throw EngineError::notADuration(durationText);
    const QTimeZone zone = reading.zone.value_or(QTimeZone::systemTimeZone());
    const auto start = reading.date.toDateTime();
    const auto moved = start ? shifted(start->toTimeZone(zone), *shift) : std::nullopt;
    if (!moved)
        throw EngineError::notADuration(durationText);
    return withText(DateValue::iso8601(Instant::fromDateTime(*moved), zone, reading.isAbsolute));
}

} // namespace

Application dateKind(const Step& step)
{
    switch (step.action.kind) {
    case ActionKind::strftime:
        return strftime(step);
    case ActionKind::now:
        return now(step);
    case ActionKind::addTimeZone:
        return addTimeZone(step);
    case ActionKind::toTimeZone:
        return toTimeZone(step);
    case ActionKind::dateAdd:
    default:
        return dateAdd(step);
    }
}

} // namespace qb::pipeline::kinds
