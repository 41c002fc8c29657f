/*
 * Checks how far back each retention period reaches, and how periods are worded, stored and read.
 * The helpers build Berlin wall-clock times and convert each cutoff back to Berlin, so expected
 * values can be written as local times. Days and weeks are counted in seconds, months by the
 * calendar of the zone passed in. The JSON cases show that each kind of entry falls back to its
 * default by itself.
 */
#include "models/Retention.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace qb;

namespace {

// Needs the system's time zone data; without it the zone is invalid, which the first test asserts
// against.
const QTimeZone berlin("Europe/Berlin");

QDateTime local(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), berlin);
}

QDateTime cut(RetentionPeriod p, const QDateTime& from)
{
    // ASSERT cannot be used in a function that returns a value, so a missing cutoff is recorded as
    // a failure and an invalid date is passed on. Do not call this with the forever period, which
    // has no cutoff.
    const auto c = cutoff(p, from, berlin);
    EXPECT_TRUE(c.has_value());
    return c.value_or(QDateTime()).toTimeZone(berlin);
}

} // namespace

TEST(Retention, DaysAndWeeksAreFixedSecondsAcrossDaylightSaving)
{
    ASSERT_TRUE(berlin.isValid());
    // Clocks went forward at 02:00 on 29 March 2026: a day back from noon shows 11:00.
    const QDateTime noon = local(2026, 3, 29, 12);
    const QDateTime day = cut(RetentionPeriod::day, noon);
    // Noon is 10:00 UTC in summer time; 86400 seconds earlier is 10:00 UTC the day before, still
    // winter time, hence 11:00.
    EXPECT_EQ(noon.toSecsSinceEpoch() - day.toSecsSinceEpoch(), 86400);
    EXPECT_EQ(day, local(2026, 3, 28, 11));
    // And back at 03:00 on 25 October: a day back from noon shows 13:00.
    EXPECT_EQ(cut(RetentionPeriod::day, local(2026, 10, 25, 12)), local(2026, 10, 24, 13));
    EXPECT_EQ(noon.toSecsSinceEpoch() - cut(RetentionPeriod::week, noon).toSecsSinceEpoch(), 604800);
}

TEST(Retention, MonthsAreCalendarMonthsClampedToTheMonthsEnd)
{
    // A day the target month lacks becomes its last day: 31 March goes back to 28 February, or to
    // the 29th in the leap year 2028. A quarter steps three months at once, so 31 May also lands
    // at the end of February.
    struct Case {
        RetentionPeriod period;
        QDateTime from;
        QDateTime expected;
    } cases[] = {
        {RetentionPeriod::month, local(2026, 3, 31, 12, 30), local(2026, 2, 28, 12, 30)},
        {RetentionPeriod::month, local(2028, 3, 31, 8), local(2028, 2, 29, 8)},
        {RetentionPeriod::quarter, local(2026, 5, 31, 9), local(2026, 2, 28, 9)},
        {RetentionPeriod::quarter, local(2028, 5, 31, 9), local(2028, 2, 29, 9)},
        {RetentionPeriod::month, local(2026, 1, 15, 10), local(2025, 12, 15, 10)},
        // The wall-clock time stays across a change of offset.
        {RetentionPeriod::month, local(2026, 4, 15, 12), local(2026, 3, 15, 12)},
        {RetentionPeriod::quarter, local(2026, 12, 1, 0, 15), local(2026, 9, 1, 0, 15)},
        // 02:30 did not exist on 29 March: the cutoff lands as far past the gap, at 03:30.
        {RetentionPeriod::month, local(2026, 4, 29, 2, 30), local(2026, 3, 29, 3, 30)},
    };
    for (const Case& c : cases) {
        const QDateTime got = cut(c.period, c.from);
        EXPECT_EQ(got, c.expected) << c.from.toString(Qt::ISODate).toStdString() << " gave "
                                   << got.toString(Qt::ISODate).toStdString();
        // QDateTime equality compares instants whatever their zones, so the wall-clock time is
        // checked too.
        EXPECT_EQ(got.time(), c.expected.time());
    }
}

TEST(Retention, MonthsUseTheGivenZoneNotTheDatesOwn)
{
    // 23:30 UTC on 31 March is already 1 April in Berlin: one month back is 1 March there.
    const QDateTime utc(QDate(2026, 3, 31), QTime(23, 30), Qt::UTC);
    // Counting in UTC would clamp to 28 February 23:30, which is 00:30 on 1 March in Berlin. The
    // date would match, and only the time of 01:30 tells the two apart.
    EXPECT_EQ(cut(RetentionPeriod::month, utc), local(2026, 3, 1, 1, 30));
}

TEST(Retention, ForeverHasNoCutoffAndFallbacksNeverFail)
{
    EXPECT_FALSE(cutoff(RetentionPeriod::forever, local(2026, 1, 1, 0), berlin));
    // A zone the calendar cannot work in falls back to fixed days.
    const QDateTime from = local(2026, 3, 31, 12);
    // The fixed lengths are 30 days (30 × 86400 = 2592000 seconds) and 90 days (7776000).
    EXPECT_EQ(cutoff(RetentionPeriod::month, from, QTimeZone()), from.addSecs(-2592000));
    EXPECT_EQ(cutoff(RetentionPeriod::quarter, from, QTimeZone()), from.addSecs(-7776000));
}

TEST(Retention, PhrasesAndRawValues)
{
    // The order of this table matters as well: it is compared below with the order in which
    // allCases lists the periods.
    const std::vector<std::pair<RetentionPeriod, const char*>> phrases{
        {RetentionPeriod::day, "24 hours"},  {RetentionPeriod::week, "7 days"},
        {RetentionPeriod::month, "1 month"}, {RetentionPeriod::quarter, "3 months"},
        {RetentionPeriod::forever, "unlimited"},
    };
    std::vector<RetentionPeriod> order;
    for (const auto& [period, text] : phrases) {
        EXPECT_EQ(phrase(period), QString::fromUtf8(text));
        EXPECT_EQ(json::fromRawValue<RetentionPeriod>(json::rawValue(period)), period);
        order.push_back(period);
    }
    EXPECT_EQ(json::allCases<RetentionPeriod>(), order);
    // Raw values are case-sensitive, so a capital letter makes a known period unknown.
    EXPECT_FALSE(json::fromRawValue<RetentionPeriod>(u"Week"));
    EXPECT_THROW((void)json::decode<RetentionPeriod>(json::parse(std::string_view(R"("year")"))), JsonError);
}

TEST(Retention, JsonReadsEachKeyOnItsOwn)
{
    const auto read = [](std::string_view text) { return Retention::fromJson(json::parse(text)); };
    const Retention defaults;
    EXPECT_EQ(read("{}"), defaults);
    EXPECT_EQ(read(R"({"text":"day"})"),
              (Retention{RetentionPeriod::day, RetentionPeriod::week, RetentionPeriod::quarter}));
    EXPECT_EQ(read(R"({"text":"forever","image":"fortnight","files":"month"})"),
              (Retention{RetentionPeriod::forever, RetentionPeriod::week, RetentionPeriod::month}));
    // Null, a number and an array each fall back like a missing key, but a value that is no object
    // at all throws.
    EXPECT_EQ(read(R"({"text":null,"image":7,"files":["day"]})"), defaults);
    EXPECT_THROW((void)read(R"("day")"), JsonError);

    // Three different periods, so that swapping two keys or two kinds would show.
    const Retention r{RetentionPeriod::month, RetentionPeriod::forever, RetentionPeriod::day};
    EXPECT_EQ(json::writeCompact(r.toJson(), true), QByteArray(R"({"files":"day","image":"forever","text":"month"})"));
    EXPECT_EQ(Retention::fromJson(r.toJson()), r);
    EXPECT_EQ(json::asObject(defaults.toJson()).size(), 3u);

    EXPECT_EQ(r.period(EntryKind::text), RetentionPeriod::month);
    EXPECT_EQ(r.period(EntryKind::image), RetentionPeriod::forever);
    EXPECT_EQ(r.period(EntryKind::files), RetentionPeriod::day);
}
