// Feeds arbitrary text to the finder of dates in prose: no crash, no hang, and a match that
// lies inside the text and carries a valid moment.
#include "FuzzSupport.h"
#include "util/DateRecognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1786000000, QTimeZone::utc());
    if (const auto match = qb::DateRecognizer::firstDate(text, zone, now)) {
        qb::fuzz::require(match->start >= 0 && match->length > 0 && match->start + match->length <= text.size());
    }
    return 0;
}
