#include "util/DateRecognizer.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace qb;

namespace {

// Sentences of the kinds people copy (mail, chat, shell output, commit logs, notices), each
// with the moment it names, read in New York on Thursday 6 August 2026 at 10:00. A moment
// written with an offset means the text named its own zone; one without, the reading zone.
struct Sentence {
    const char* text;
    const char* moment; ///< "yyyy-MM-ddTHH:mm:ss" and an offset when the text names a zone; nullptr: none
    bool namesZone = false;
};

const Sentence corpus[] = {
    // Days and times on their own and together.
    {"Lunch tomorrow at 12:30?", "2026-08-07T12:30:00"},
    {"The release is on 2026-09-01.", "2026-09-01T12:00:00"},
    {"Deadline: 9/15/2026 5pm", "2026-09-15T17:00:00"},
    {"see you next Friday", "2026-08-07T12:00:00"},
    {"Meeting at 15:30 UTC", "2026-08-06T15:30:00Z", true},
    {"the call is at 9:15 a.m.", "2026-08-06T09:15:00"},
    {"due by Dec 25", "2026-12-25T12:00:00"},
    {"on the 3rd of March, 2027", "2027-03-03T12:00:00"},
    {"Wed, 06 Aug 2026 15:04:05 +0000", "2026-08-06T15:04:05+00:00", true},
    {"locked at midnight", "2026-08-06T00:00:00"},
    {"sent yesterday at 7pm", "2026-08-05T19:00:00"},
    {"no date in this sentence", nullptr},
    {"version 1.2.3 released", nullptr},
    // A weekday followed by the date it falls on: the written date decides.
    {"On Friday, August 14 at 3pm", "2026-08-14T15:00:00"},
    {"on Monday, Aug 17, 2026", "2026-08-17T12:00:00"},
    {"Tuesday 18 August works for me", "2026-08-18T12:00:00"},
    {"next Tuesday, September 1st at 10am", "2026-09-01T10:00:00"},
    {"on Sunday the 16th of August at noon", "2026-08-16T12:00:00"},
    {"Friday 8/21/2026 9:00", "2026-08-21T09:00:00"},
    {"3pm on Friday, August 14", "2026-08-14T15:00:00"},
    {"Wednesday, 2026-09-02 at 08:00", "2026-09-02T08:00:00"},
    // Shell and log stamps keep their own year and zone.
    {"Thu Aug  6 15:04:05 CEST 2025", "2025-08-06T15:04:05+02:00", true},
    {"Wed Jan  7 09:00:00 UTC 2015", "2015-01-07T09:00:00Z", true},
    {"Tue Mar  3 18:20:11 2020", "2020-03-03T18:20:11"},
    {"Date:   Mon Jul 6 11:22:33 2020 +0200", "2020-07-06T11:22:33+02:00", true},
    {"commit 4f2a\nAuthor: A <a@b>\nDate:   Fri Dec 1 23:59:59 2023 -0800\n\n    Fix", "2023-12-01T23:59:59-08:00", true},
    {"Sat Feb 29 12:00:00 PST 2020", "2020-02-29T12:00:00-08:00", true},
    {"Mon Jan 5 10:00:00 EST 2026", "2026-01-05T10:00:00-05:00", true},
    {"built Sun Nov  1 08:30:00 2026 by ci", "2026-11-01T08:30:00"},
    // The part of the day a time is said in.
    {"8:30 tonight", "2026-08-06T20:30:00"},
    {"tonight at 9:45", "2026-08-06T21:45:00"},
    {"at 11:15 this evening", "2026-08-06T23:15:00"},
    {"6:45 in the evening", "2026-08-06T18:45:00"},
    {"10pm tonight", "2026-08-06T22:00:00"},
    {"2:15 this afternoon", "2026-08-06T14:15:00"},
    {"7:00 this morning", "2026-08-06T07:00:00"},
    {"tomorrow at 4:30 in the afternoon", "2026-08-07T16:30:00"},
    // A zone written after a range of times applies to its start.
    {"Open 8am to 5pm UTC", "2026-08-06T08:00:00Z", true},
    {"Support: 9:00-17:00 CET", "2026-08-06T09:00:00+02:00", true},
    {"tomorrow 10am–2pm PDT", "2026-08-07T10:00:00-07:00", true},
    {"Office hours 9am - 5pm (EST)", "2026-08-06T09:00:00-04:00", true},
    {"8am to 5pm on Friday", "2026-08-07T08:00:00"},
    {"from 1pm until 3pm GMT on Aug 20", "2026-08-20T13:00:00+00:00", true},
    {"logged 2026-08-06T15:04:05-05:00 by cron", "2026-08-06T15:04:05-05:00", true},
    // More of each kind, in other words.
    {"Sat, Aug 15 at 9:30pm works", "2026-08-15T21:30:00"},
    {"see you on Thursday, the 20th of August", "2026-08-20T12:00:00"},
    {"last Monday, July 27 was fine", "2026-07-27T12:00:00"},
    {"Fri Sep 18 07:45:12 BST 2020", "2020-09-18T07:45:12+01:00", true},
    {"    Date:   Tue Feb 29 00:00:01 2028 +0530", "2028-02-29T00:00:01+05:30", true},
    {"the backup ran Wed Dec 31 23:59:59 1997", "1997-12-31T23:59:59"},
    {"9:15 tonight then", "2026-08-06T21:15:00"},
    {"call me at 5:45 in the afternoon", "2026-08-06T17:45:00"},
    {"12:15 in the morning", "2026-08-06T00:15:00"},
    {"11:00 in the morning", "2026-08-06T11:00:00"},
    {"Mon, Aug 10 9:00 – 12:30 BST", "2026-08-10T09:00:00+01:00", true},
    {"window 22:00-23:30 UTC tomorrow", "2026-08-07T22:00:00Z", true},
    {"noon to 1pm PST", "2026-08-06T12:00:00-07:00", true},
    // A weekday then its date in figures, a bare hour said with the part of the day, ranges
    // whose start has no am or pm, and a stamp whose year has no such day.
    {"Shipped on Tuesday 9/15.", "2026-09-15T12:00:00"},
    {"Dinner tonight at 8.", "2026-08-06T20:00:00"},
    {"Open from 9 to 11am PST.", "2026-08-06T09:00:00-07:00", true},
    {"Open 8 to 5 UTC.", "2026-08-06T08:00:00Z", true},
    {"Sat Feb 29 23:59:59 UTC 2025", nullptr},
    {"from 10 to 2pm", "2026-08-06T10:00:00"},
    {"add 3/4 cup of flour", nullptr},
    {"pages 8 to 12 of the report", nullptr},
    // The part of the day said after a weekday, a bare hour said with the part of the day after
    // it, and "at" a few words after the day.
    {"Meet Friday night at 8pm.", "2026-08-07T20:00:00"},
    {"Meet Monday evening at 7.", "2026-08-10T19:00:00"},
    {"Party at 10 Friday night.", "2026-08-07T22:00:00"},
    {"Breakfast at 8 in the morning.", "2026-08-06T08:00:00"},
    {"Back at 9 at night.", "2026-08-06T21:00:00"},
    {"Sun 12/20 brunch at 11.", "2026-12-20T11:00:00"},
    {"Friday and Saturday at 5pm", "2026-08-07T17:00:00"},
    {"Due Friday. Call at 5", "2026-08-07T12:00:00"},
    // The night's 12 is the midnight that ends it, and its small hours are the next day's.
    {"Call at 12 tonight.", "2026-08-07T00:00:00"},
    {"tonight at 12:30", "2026-08-07T00:30:00"},
    {"Friday night at 12", "2026-08-08T00:00:00"},
    {"Call at 2 tonight.", "2026-08-07T02:00:00"},
    {"Back at 11 at night.", "2026-08-06T23:00:00"},
    {"Midnight tonight.", "2026-08-07T00:00:00"},
    {"Friday night at midnight", "2026-08-08T00:00:00"},
    // A weekday cut short is one after "next", "last" or "this".
    {"See you next Tue at 9.", "2026-08-11T09:00:00"},
    {"since last Wed.", "2026-08-05T12:00:00"},
    // A weekday with a date but no year: the nearest year, this one or after, where they agree.
    {"Review on Tue 1/5 at 2pm.", "2027-01-05T14:00:00"},
    {"Sat 1/2 at 8pm", "2027-01-02T20:00:00"},
    {"Tuesday 1/5", "2027-01-05T12:00:00"},
    {"Fri, Jan 8 at 3pm", "2027-01-08T15:00:00"},
    {"Mon 1/5", "2026-01-05T12:00:00"},
    {"Sat 2/29", "2048-02-29T12:00:00"},
    {"Tue 1/5/2026", "2026-01-05T12:00:00"},
    // Wall times that the change to summer time skips land as far past the change.
    {"March 8, 2026 at 2:30am", "2026-03-08T03:30:00-04:00"},
    {"2026-03-08 02:15", "2026-03-08T03:15:00-04:00"},
    {"8 March 2026 2:00", "2026-03-08T03:00:00-04:00"},
};

} // namespace

TEST(DateCorpus, ReadsTheSentencesPeopleCopy)
{
    const QTimeZone zone("America/New_York");
    const QDateTime now(QDate(2026, 8, 6), QTime(10, 0), zone);
    int passed = 0;
    for (const Sentence& s : corpus) {
        const QString text = QString::fromUtf8(s.text);
        const auto found = DateRecognizer::firstDate(text, zone, now);
        if (!s.moment) {
            EXPECT_FALSE(found) << s.text << " read as " << found->date.toString(Qt::ISODate).toStdString();
            passed += !found;
            continue;
        }
        QDateTime expected = QDateTime::fromString(QString::fromLatin1(s.moment), Qt::ISODateWithMs);
        if (expected.timeSpec() == Qt::LocalTime)
            expected = QDateTime(expected.date(), expected.time(), zone);
        const bool same = found && found->date.isValid()
                       && found->date.toMSecsSinceEpoch() == expected.toMSecsSinceEpoch()
                       && found->zone.has_value() == s.namesZone;
        EXPECT_TRUE(same) << s.text << " read as "
                          << (found ? found->date.toUTC().toString(Qt::ISODate).toStdString() : "nothing")
                          << (found && found->zone ? " with a zone" : "") << ", expected "
                          << expected.toUTC().toString(Qt::ISODate).toStdString();
        passed += same;
    }
    std::printf("date corpus: %d of %zu sentences read as expected\n", passed, std::size(corpus));
}

namespace {

/// What `firstDate` gives for the text, written "yyyy-MM-ddTHH:mm" in New York; "" for nothing.
std::string readOn6August(const QString& text)
{
    const QTimeZone zone("America/New_York");
    const auto found = DateRecognizer::firstDate(text, zone, QDateTime(QDate(2026, 8, 6), QTime(10, 0), zone));
    return found ? found->date.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toStdString() : "";
}

} // namespace

// A bare hour said with the part of the day, before it or after it, in every form of the hour.
TEST(DateCorpus, AnHourReadsInThePartOfTheDaySaidWithIt)
{
    struct DayPhrase {
        const char* words;
        const char* day;
        int addHours; ///< 12 for the evening and the night
    };
    const DayPhrase phrases[] = {
        {"tonight", "2026-08-06", 12},         {"this evening", "2026-08-06", 12},
        {"this afternoon", "2026-08-06", 12},  {"this morning", "2026-08-06", 0},
        {"tomorrow night", "2026-08-07", 12},  {"tomorrow evening", "2026-08-07", 12},
        {"tomorrow morning", "2026-08-07", 0}, {"yesterday evening", "2026-08-05", 12},
        {"Friday night", "2026-08-07", 12},    {"Monday evening", "2026-08-10", 12},
        {"Saturday morning", "2026-08-08", 0},
    };
    struct Hour {
        const char* words;
        int hour;
        int minute;
    };
    const Hour hours[] = {{"8", 8, 0}, {"at 8", 8, 0}, {"8:30", 8, 30}, {"at 8:30", 8, 30}, {"8 o'clock", 8, 0}};
    for (const DayPhrase& phrase : phrases) {
        for (const Hour& hour : hours) {
            const std::string expected = std::string(phrase.day) + 'T'
                                       + QTime(hour.hour + phrase.addHours, hour.minute).toString("HH:mm").toStdString();
            const QString before = QStringLiteral("Call %1 %2.").arg(QString::fromLatin1(hour.words), QString::fromLatin1(phrase.words));
            EXPECT_EQ(readOn6August(before), expected) << before.toStdString();
            if (QByteArray(hour.words).startsWith("at ")) {
                const QString after = QStringLiteral("Call %1 %2.").arg(QString::fromLatin1(phrase.words), QString::fromLatin1(hour.words));
                EXPECT_EQ(readOn6August(after), expected) << after.toStdString();
            }
        }
        // Said alone, the part of the day names the day only (a day without a time is at noon).
        EXPECT_EQ(readOn6August(QStringLiteral("See you %1.").arg(QString::fromLatin1(phrase.words))),
                  std::string(phrase.day) + "T12:00")
            << phrase.words;
    }
    // An hour that says its half keeps it; a number further off is not an hour of the phrase.
    EXPECT_EQ(readOn6August(QStringLiteral("8am tomorrow night")), "2026-08-07T08:00");
    EXPECT_EQ(readOn6August(QStringLiteral("Room 8, tonight")), "2026-08-06T12:00");
    EXPECT_EQ(readOn6August(QStringLiteral("v1.8 tonight")), "2026-08-06T12:00");
}

// A weekday cut short before a month and day in figures: the figures are the date, with or
// without a year and a time; alone, the short forms are words.
TEST(DateCorpus, ACutWeekdayBeforeADateInFigures)
{
    struct Weekday {
        const char* words;
        int day; ///< its day of August 2026
    };
    const Weekday weekdays[] = {{"Mon", 17}, {"Tue", 18}, {"Tues", 18}, {"Wed", 19}, {"Thu", 20},
                                {"Thur", 20}, {"Thurs", 20}, {"Fri", 21}, {"Sat", 22}, {"Sun", 23}};
    const char* const stops[] = {"", ".", ","};
    const char* const years[] = {"", "/2026", "/26"};
    struct Time {
        const char* words;
        const char* clock;
    };
    const Time times[] = {{"", "12:00"}, {" at 5pm", "17:00"}, {" 5:30pm", "17:30"}, {" at 17:00", "17:00"}};
    for (const Weekday& weekday : weekdays)
        for (const char* stop : stops)
            for (const char* year : years)
                for (const Time& time : times) {
                    const QString text = QStringLiteral("Due %1%2 8/%3%4%5.")
                                             .arg(QString::fromLatin1(weekday.words), QString::fromLatin1(stop))
                                             .arg(weekday.day)
                                             .arg(QString::fromLatin1(year), QString::fromLatin1(time.words));
                    EXPECT_EQ(readOn6August(text), QStringLiteral("2026-08-%1T%2").arg(weekday.day).arg(QString::fromLatin1(time.clock)).toStdString())
                        << text.toStdString();
                }
    const std::pair<const char*, const char*> sentences[] = {
        {"Due Fri 10/2 at 5pm.", "2026-10-02T17:00"},
        {"Shipped on Wed 9/16.", "2026-09-16T12:00"},
        {"Wed. 9/16/2026, 8:15", "2026-09-16T08:15"},
        {"They sat down at 9 and talked", ""},
        {"the sun 3 times", ""},
    };
    for (const auto& [text, expected] : sentences)
        EXPECT_EQ(readOn6August(QString::fromLatin1(text)), expected) << text;
}
