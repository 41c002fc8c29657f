// Feeds arbitrary text to the date reader, the duration reader and the zone finder, and writes
// what they read back out: no crash, no hang, and a reading that writes in its own zone.
#include "FuzzSupport.h"
#include "util/DateValue.h"

using qb::DateValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    if (const auto reading = DateValue::read(text)) {
        const QTimeZone zone = reading->zone.value_or(QTimeZone::utc());
        (void)DateValue::iso8601(reading->date, zone, true);
        (void)DateValue::format(reading->date, QStringLiteral("%a %e %b %Y %H:%M:%S %z %Z %s"), zone);
    }
    (void)DateValue::Shift::read(text);
    (void)DateValue::zone(text);
    // The text as a strftime pattern, written for a fixed moment.
    (void)DateValue::format(DateValue::Instant{1786000000.25}, text, QTimeZone::utc());
    return 0;
}
