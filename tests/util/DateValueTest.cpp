/*
 * Checks how dates, zones and durations are read from text and written back, against expected
 * values built with Qt's own calendar. The fixture pins the machine zone to Paris, and texts
 * without a zone are expected in that zone, so the expectations hold on any machine. Most tests
 * walk a table of cases: text goes through a reader, and the resulting instant, in seconds since
 * 1970, is compared with one from the utc or inParis helpers. The recognizer is also tested
 * directly with a fixed present moment, since relative days need one. Later tests turn instants
 * back into text and cover refused input and clock changes.
 */
#include "util/DateRecognizer.h"
#include "util/DateValue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace qb;

namespace {

// Every test here reads in one machine zone, pinned before the readers are first built.
class DateValueTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. A zone cached by an earlier reader would not
    // follow a later change, so a new test that depends on the zone belongs in this fixture.
    static void SetUpTestSuite()
    {
        // The final 1 overwrites a TZ already set in the environment; with 0 the caller's zone
        // would win and the Paris expectations would fail.
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
};

// Takes whole seconds; a case with a fraction adds it to the result, as the one with .250 does.
double utc(int y, int mo, int d, int h, int mi, int s)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

QTimeZone paris()
{
    return QTimeZone(QByteArrayLiteral("Europe/Paris"));
}

// The zone supplies the offset in force on that date: 6 August 2026 15:04:05 is summer time,
// +02:00, and so gives 13:04:05 UTC.
double inParis(int y, int mo, int d, int h, int mi, int s = 0)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), paris()).toSecsSinceEpoch());
}

} // namespace

// Fails with a plain reason when the pin did not take, instead of leaving the other tests to fail
// by an hour or two.
TEST_F(DateValueTest, MachineZoneIsPinned)
{
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Paris");
}

TEST_F(DateValueTest, ReadsTheFixedForms)
{
    struct Case {
        const char* text;
        double seconds;
        // Empty when the text names no zone, which also holds for plain numbers of seconds
        // although they fix a moment.
        std::optional<QTimeZone> zone;
        // True when the text alone fixes the moment, by an offset, a zone name or a count since
        // 1970; false when the machine zone had to be assumed.
        bool isAbsolute;
    };
    // Thirteen digits count as milliseconds, so 1786000000123 gives 1786000000.123, while the
    // twelve digits of 178600000012 stay seconds. The date is a Thursday, yet the lines that say
    // Wed are accepted too: the weekday is not held against the date.
    const Case cases[] = {
        {"2026-08-06T15:04:05Z", utc(2026, 8, 6, 15, 4, 5), QTimeZone("UTC"), true},
        {"2026-08-06T15:04:05.250+02:00", utc(2026, 8, 6, 13, 4, 5) + 0.25, QTimeZone(7200), true},
        {"  2026-08-06T15:04:05-0800\n", utc(2026, 8, 6, 23, 4, 5), QTimeZone(-28800), true},
        {"2026-08-06T15:04:05", inParis(2026, 8, 6, 15, 4, 5), std::nullopt, false},
        {"2026-08-06 15:04:05", inParis(2026, 8, 6, 15, 4, 5), std::nullopt, false},
        {"2026-08-06 15:04", inParis(2026, 8, 6, 15, 4), std::nullopt, false},
        {"2026/08/06 15:04:05", inParis(2026, 8, 6, 15, 4, 5), std::nullopt, false},
        {"2026-08-06", inParis(2026, 8, 6, 0, 0), std::nullopt, false},
        {"2026/08/06", inParis(2026, 8, 6, 0, 0), std::nullopt, false},
        {"Wed, 06 Aug 2026 15:04:05 +0000", utc(2026, 8, 6, 15, 4, 5), QTimeZone(0), true},
        {"Thu, 06 Aug 2026 15:04:05 -0800", utc(2026, 8, 6, 23, 4, 5), QTimeZone(-28800), true},
        {"Wed, 06 Aug 2026 15:04:05 GMT", utc(2026, 8, 6, 15, 4, 5), QTimeZone("GMT"), true},
        {"123456789", utc(1973, 11, 29, 21, 33, 9), std::nullopt, true},
        {"1786000000", 1786000000, std::nullopt, true},
        {"1786000000123", 1786000000.123, std::nullopt, true},
        {"178600000012", 178600000012, std::nullopt, true},
        {"-123456789", -123456789, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const auto reading = DateValue::read(QString::fromUtf8(c.text));
        // Stops the test here, because the next lines dereference the reading.
        ASSERT_TRUE(reading) << c.text;
        // Allows a few units in the last place, since a value such as 1786000000.123 has no exact
        // double.
        EXPECT_DOUBLE_EQ(reading->date.seconds, c.seconds) << c.text;
        EXPECT_EQ(reading->zone, c.zone) << c.text;
        EXPECT_EQ(reading->isAbsolute, c.isAbsolute) << c.text;
    }
    // The zone must keep the name from the text; a bare offset of zero would have the right time
    // but another abbreviation.
    EXPECT_EQ(DateValue::read("Wed, 06 Aug 2026 15:04:05 GMT")->zone->abbreviation(QDateTime::currentDateTimeUtc()), "GMT");
}

// The near misses mark the borders: eight digits are too few for a timestamp where nine are
// enough, a leading plus makes it no number, and 30 February is refused rather than moved into
// March.
TEST_F(DateValueTest, TextsThatNameNoMoment)
{
    for (const char* text : {"", "   \t ", "\n\n\r\n", "12345678", "+1786000000", "no date in here",
                             "version 1.2.3", "February 30, 2026"})
        EXPECT_FALSE(DateValue::read(QString::fromUtf8(text))) << text;
}

// A date in prose without a time is expected at midnight, though the recognizer itself answers
// noon for such a date, as its own test below shows. The cases with noon, 12:00 and 12pm make sure
// that a noon the text does state is kept and not turned into midnight as well.
TEST_F(DateValueTest, DatesInProseAndTheNoonRule)
{
    struct Case {
        const char* text;
        double seconds;
        bool isAbsolute;
    };
    // In 8/6/2026 the month comes first. PDT is seven hours behind UTC, so 3:04 PM becomes 22:04
    // UTC and counts as absolute.
    const Case cases[] = {
        {"Let's meet on August 6, 2026 to talk", inParis(2026, 8, 6, 0, 0), false},
        {"Let's meet on August 6, 2026 at noon", inParis(2026, 8, 6, 12, 0), false},
        {"Let's meet on August 6, 2026 at 12:00", inParis(2026, 8, 6, 12, 0), false},
        {"Let's meet on August 6, 2026 at 12pm", inParis(2026, 8, 6, 12, 0), false},
        {"due the 6th of August 2026, sharp", inParis(2026, 8, 6, 0, 0), false},
        {"the deploy at 2026-08-06 15:04 UTC broke it", utc(2026, 8, 6, 15, 4, 0), true},
        {"[2026-08-06 15:04:05] ERROR disk full", inParis(2026, 8, 6, 15, 4, 5), false},
        {"built 2026-08-06T15:04:05Z on ci", utc(2026, 8, 6, 15, 4, 5), true},
        {"Date: Thu, 6 Aug 2026 3:04 PM PDT", utc(2026, 8, 6, 22, 4, 0), true},
        {"3pm on Aug 6, 2026", inParis(2026, 8, 6, 15, 0), false},
        {"shipped 8/6/2026", inParis(2026, 8, 6, 0, 0), false},
    };
    for (const Case& c : cases) {
        const auto reading = DateValue::read(QString::fromUtf8(c.text));
        ASSERT_TRUE(reading) << c.text;
        EXPECT_DOUBLE_EQ(reading->date.seconds, c.seconds) << c.text << " read as "
            << reading->date.toDateTime()->toString(Qt::ISODate).toStdString();
        EXPECT_EQ(reading->isAbsolute, c.isAbsolute) << c.text;
    }
}

TEST_F(DateValueTest, RecognizerReadsRelativeDaysAndTimes)
{
    // Passed in as the present, so that words like tomorrow give the same answer whatever day the
    // test runs.
    const QDateTime now(QDate(2026, 8, 6), QTime(10, 0), paris()); // a Thursday
    struct Case {
        const char* text;
        QDateTime expected;
        // The exact part of the text that the reported start and length must cover, without the
        // words around it.
        const char* matched;
    };
    const auto at = [](int mo, int d, int h, int mi, const QTimeZone& zone = paris()) {
        return QDateTime(QDate(2026, mo, d), QTime(h, mi), zone);
    };
    // Counted from Thursday the 6th, next Friday is the very next day, while next Thursday is a
    // week away and never today. A date without a time lands on noon. With slashes, 25 cannot be a
    // month and is taken as the day; with dots the day comes first, so 6.8.2026 is 6 August.
    const Case cases[] = {
        {"see you tomorrow at 3pm then", at(8, 7, 15, 0), "tomorrow at 3pm"},
        {"next Friday works", at(8, 7, 12, 0), "next Friday"},
        {"next Thursday works", at(8, 13, 12, 0), "next Thursday"},
        {"since last Monday", at(8, 3, 12, 0), "last Monday"},
        {"yesterday", at(8, 5, 12, 0), "yesterday"},
        {"call at 15:30 UTC please", at(8, 6, 15, 30, QTimeZone("UTC")), "15:30 UTC"},
        {"call at 9:15 a.m.", at(8, 6, 9, 15), "9:15 a.m."},
        {"at midnight", at(8, 6, 0, 0), "midnight"},
        {"by 25/12/2026", at(12, 25, 12, 0), "25/12/2026"},
        {"by 6.8.2026", at(8, 6, 12, 0), "6.8.2026"},
        {"on Dec 25", at(12, 25, 12, 0), "Dec 25"},
        {"Wed, 06 Aug 2026 15:04:05 +0000 (sent)", at(8, 6, 15, 4, QTimeZone(0)).addSecs(5),
         "Wed, 06 Aug 2026 15:04:05 +0000"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto found = DateRecognizer::firstDate(text, paris(), now);
        ASSERT_TRUE(found) << c.text;
        // Compares instants, so the zone object the recognizer chose may differ as long as the
        // moment is the same.
        EXPECT_EQ(found->date.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch())
            << c.text << " read as " << found->date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(text.mid(found->start, found->length), QString::fromUtf8(c.matched)) << c.text;
    }
}

TEST_F(DateValueTest, WritesStrftimePatterns)
{
    const DateValue::Instant moment{1786000000}; // 2026-08-06 07:06:40 UTC
    const QTimeZone utcZone("UTC");
    struct Case {
        const char* pattern;
        QTimeZone zone;
        const char* text;
    };
    // %s gives the same number in any zone, while at -0800 the clock shows 23:06 of the day
    // before. %e pads a one-digit day with a space, hence the two spaces in the August case. A
    // lone percent sign at the end stays as it is, and text outside ASCII passes through.
    const Case cases[] = {
        {"%A", utcZone, "Thursday"},
        {"%B %e, %Y", utcZone, "August  6, 2026"},
        {"%s", utcZone, "1786000000"},
        {"%s", QTimeZone(19800), "1786000000"},
        {"%FT%T%z", utcZone, "2026-08-06T07:06:40+0000"},
        {"%z", QTimeZone(19800), "+0530"},
        {"%z %H:%M", QTimeZone(-28800), "-0800 23:06"},
        {"%H:%M %Z", paris(), "09:06 CEST"},
        {"%%s and %%z", utcZone, "%s and %z"},
        {"100%", utcZone, "100%"},
        {"le %d/%m — %a", paris(), "le 06/08 — Thu"},
        {"", utcZone, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateValue::format(moment, QString::fromUtf8(c.pattern), c.zone), QString::fromUtf8(c.text)) << c.pattern;
    // Fractions of a second go towards the past, before 1970 too.
    EXPECT_EQ(DateValue::format({-0.5}, "%Y-%m-%d %H:%M:%S", utcZone), "1969-12-31 23:59:59");
    // The fraction is cut, not rounded: 40.999 seconds are still written as 40.
    EXPECT_EQ(DateValue::format({1786000000.999}, "%S", utcZone), "40");
    // Over 8191 bytes of result is a failure, as is an instant beyond every calendar.
    EXPECT_EQ(DateValue::format(moment, QString(9000, QLatin1Char('x')), utcZone), std::nullopt);
    // A long result under the limit must come back whole, which shows that the failure above is
    // due to length alone.
    EXPECT_EQ(DateValue::format(moment, QString(8000, QLatin1Char('x')), utcZone), QString(8000, QLatin1Char('x')));
    // Three hundred nines still fit a double, which reaches about 1.8e308, so reading succeeds and
    // the failure has to be handled when writing.
    const auto huge = DateValue::read(QString(300, QLatin1Char('9')));
    ASSERT_TRUE(huge);
    EXPECT_EQ(DateValue::format(huge->date, "%Y", utcZone), std::nullopt);
    // Unlike format, this writer returns plain text: the date part is left empty and the zone mark
    // still follows when asked for.
    EXPECT_EQ(DateValue::iso8601(huge->date, utcZone, true), "Z");
    EXPECT_EQ(DateValue::iso8601(huge->date, utcZone, false), "");
}

// The last argument decides whether the zone is written after the time. The clock time is
// converted in either case, so leaving the zone out loses which moment was meant.
TEST_F(DateValueTest, WritesIso8601)
{
    const auto reading = DateValue::read("2026-08-06T15:04:05Z");
    ASSERT_TRUE(reading);
    EXPECT_EQ(DateValue::iso8601(reading->date, *reading->zone, true), "2026-08-06T15:04:05Z");
    EXPECT_EQ(DateValue::iso8601(reading->date, paris(), true), "2026-08-06T17:04:05+02:00");
    EXPECT_EQ(DateValue::iso8601(reading->date, paris(), false), "2026-08-06T17:04:05");
    // The minus sign must survive although the hour part is zero.
    EXPECT_EQ(DateValue::iso8601(reading->date, QTimeZone(-1800), true), "2026-08-06T14:34:05-00:30");
    EXPECT_EQ(DateValue::iso8601(reading->date, QTimeZone(19800), true), "2026-08-06T20:34:05+05:30");
}

TEST_F(DateValueTest, FindsZonesByName)
{
    // Gives the offset on a fixed winter day, so that the answer for a zone with summer time would
    // not change over the year; an unknown name gives an empty result.
    const auto offsetOf = [](const char* name) -> std::optional<int> {
        const auto zone = DateValue::zone(QString::fromUtf8(name));
        if (!zone)
            return std::nullopt;
        return zone->offsetFromUtc(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    };
    EXPECT_EQ(offsetOf("+5:30"), 19800);
    EXPECT_EQ(offsetOf("+0530"), 19800);
    // With three digits the first is the hour: 5 hours and 30 minutes make 18000 + 1800 = 19800
    // seconds.
    EXPECT_EQ(offsetOf("+530"), 19800);
    EXPECT_EQ(offsetOf("-8"), -28800);
    EXPECT_EQ(offsetOf("+14"), 50400);
    // Offsets past fourteen hours, up to 14:59, are still zones that can be written in.
    EXPECT_EQ(offsetOf("+14:30"), 52200);
    EXPECT_EQ(offsetOf("-1459"), -53940);
    const auto far = DateValue::zone("+14:30");
    ASSERT_TRUE(far && far->isValid());
    EXPECT_EQ(DateValue::iso8601({1786000000}, *far, true), "2026-08-06T21:36:40+14:30");
    EXPECT_EQ(DateValue::format({1786000000}, "%H:%M %z", *far), "21:36 +1430");
    const auto reading = DateValue::read("2026-08-06T21:36:40-14:45");
    ASSERT_TRUE(reading && reading->zone && reading->zone->isValid());
    // Asking at the current time is harmless here, as a fixed offset is the same at any date:
    // 14:45 is 50400 + 2700 = 53100 seconds.
    EXPECT_EQ(reading->zone->offsetFromUtc(QDateTime::currentDateTimeUtc()), -53100);
    // These cover an offset that is too large, sixty minutes, a missing sign, five digits, blank
    // text, an unknown place and a sign without a number.
    for (const char* none : {"+15", "+0560", "5:30", "+05300", "", "   ", "Nowhere/City", "+"})
        EXPECT_EQ(offsetOf(none), std::nullopt) << none;
    // Spaces around the name and its case are ignored, and the id comes back in its standard
    // spelling. An abbreviation such as pst yields a regional zone, not a fixed offset.
    EXPECT_EQ(DateValue::zone("  utc  ")->id(), "UTC");
    EXPECT_EQ(DateValue::zone("pst")->id(), "America/Los_Angeles");
    EXPECT_EQ(DateValue::zone("Europe/Paris")->id(), "Europe/Paris");
    EXPECT_EQ(DateValue::zone("europe/paris")->id(), "Europe/Paris");
    EXPECT_EQ(DateValue::zone("america/new_york")->id(), "America/New_York");
}

TEST_F(DateValueTest, ReadsDurations)
{
    using Shift = DateValue::Shift;
    // Builds the expected value from pairs of a member pointer and a number. Fields not listed
    // stay as a new Shift has them, so a unit given as zero can be told from one not given.
    const auto shift = [](std::initializer_list<std::pair<std::optional<qint64> Shift::*, qint64>> parts) {
        Shift s;
        for (const auto& [member, value] : parts)
            s.*member = value;
        return s;
    };
    EXPECT_EQ(Shift::read("+1d 2h"), shift({{&Shift::day, 1}, {&Shift::hour, 2}}));
    EXPECT_EQ(Shift::read("1d2h"), shift({{&Shift::day, 1}, {&Shift::hour, 2}}));
    // The leading sign covers the parts after it, so the hours turn negative too; a second sign
    // further on, as in 1d -2h, is refused below.
    EXPECT_EQ(Shift::read("-1d 2h"), shift({{&Shift::day, -1}, {&Shift::hour, -2}}));
    EXPECT_EQ(Shift::read(" 0d "), shift({{&Shift::day, 0}}));
    EXPECT_EQ(Shift::read("-30min"), shift({{&Shift::minute, -30}}));
    EXPECT_EQ(Shift::read("1h30m"), shift({{&Shift::hour, 1}, {&Shift::minute, 30}}));
    // Units may be spelled in several ways and cases and be split from their number by a line
    // break.
    EXPECT_EQ(Shift::read("2 Mo 3 MIN 1\nw 4 yrs 5 secs"),
              shift({{&Shift::month, 2}, {&Shift::minute, 3}, {&Shift::weekOfYear, 1}, {&Shift::year, 4}, {&Shift::second, 5}}));
    // A unit may appear once, even under two spellings: 1 min 2 m names minutes twice. A capital M
    // alone is refused, although m means minutes. The long number is one above the largest qint64
    // and must be refused, not wrapped round; the largest itself is accepted below.
    for (const char* none : {"", "  ", "-", "+-1d", "1d 1day", "3M", "1.5h", "1 day and 2 hours", "2 hours,",
                             "1 min 2 m", "d", "1", "1d -2h", "9223372036854775808s", "1x"})
        EXPECT_EQ(Shift::read(QString::fromUtf8(none)), std::nullopt) << none;
    EXPECT_EQ(Shift::read("9223372036854775807s"), shift({{&Shift::second, 9223372036854775807LL}}));
}

TEST_F(DateValueTest, WallTimesTheClocksSkipLandPastTheGap)
{
    // Paris went from 02:00 to 03:00 on 29 March 2026: 02:30 is read as 03:30 summer time.
    const double expected = utc(2026, 3, 29, 1, 30, 0);
    // One text for each route, the two fixed forms and prose, since they must agree on the gap.
    // Taken with the winter offset of +01:00, 02:30 is 01:30 UTC, which the clocks show as 03:30.
    for (const char* text : {"2026-03-29 02:30", "2026-03-29T02:30:00", "on March 29, 2026 at 2:30am"}) {
        const auto reading = DateValue::read(QString::fromUtf8(text));
        ASSERT_TRUE(reading) << text;
        EXPECT_EQ(reading->date.seconds, expected) << text;
    }
}
