#include "util/DateRecognizer.h"

#include "util/DateValue.h"
#include "util/WallClock.h"

#include <QRegularExpression>

#include <array>
#include <functional>

namespace qb {

namespace {

using Options = QRegularExpression::PatternOptions;

const QString month = QStringLiteral(
    "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?"
    "|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)");
const QString weekdayPrefix = QStringLiteral(
    "(?:(?:mon|tue|tues|wed|thu|thur|thurs|fri|sat|sun)\\.?|monday|tuesday|wednesday|thursday|friday|saturday|sunday)"
    ",?\\s+");
const QString weekdays[] = {QStringLiteral("monday"), QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                            QStringLiteral("thursday"), QStringLiteral("friday"), QStringLiteral("saturday"),
                            QStringLiteral("sunday")};

QRegularExpression expression(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

int monthNumber(const QString& name)
{
    static const char* const prefixes[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = name.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == QLatin1String(prefixes[i]))
            return i + 1;
    return 0;
}

/// The part of the day a phrase names, which settles a time said without am or pm. The night
/// runs past midnight: its 12 is the midnight that ends it, and its small hours are the next day's.
enum class DayPart { unsaid, morning, afternoon, night };

DayPart dayPartNamed(const QString& word)
{
    const QString lower = word.toLower();
    if (lower == QLatin1String("morning"))
        return DayPart::morning;
    if (lower == QLatin1String("night"))
        return DayPart::night;
    return DayPart::afternoon;
}

/// The weekday a word names by its first three letters, 1 for Monday; 0 for none.
int weekdayNumber(QStringView word)
{
    static const char* const prefixes[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    const QString lower = word.left(3).toString().toLower();
    for (int i = 0; i < 7; ++i)
        if (lower == QLatin1String(prefixes[i]))
            return i + 1;
    return 0;
}

/// One part found in the text: a day or a time of day, and the span it covers.
struct Part {
    qsizetype start = 0;
    qsizetype end = 0;
    QDate date;
    QTime time;
    std::optional<QTimeZone> zone;
    /// A day: whether its year was written; a stamp may give it after the time.
    bool hasYear = true;
    /// A day named only by its weekday, which a written date right after it overrides.
    bool weekdayOnly = false;
    /// A day: the weekday written with it (1 for Monday), which picks the year a date written
    /// without one falls in.
    int weekday = 0;
    /// A day ("tonight") or a time ("in the evening") that says which half of the day it is.
    DayPart dayPart = DayPart::unsaid;
    /// A time: whether it said am or pm itself.
    bool saysHalf = false;
    bool hasSeconds = false;
    /// A time: a bare hour that starts a range ("8 to 5 UTC"), whose end may be a bare hour too.
    bool startsRange = false;
};

using Reader = std::function<std::optional<Part>(const QRegularExpressionMatch&, const QDate& today)>;

struct Form {
    QRegularExpression pattern;
    Reader read;
};

std::optional<Part> dayPart(const QRegularExpressionMatch& m, int year, int monthValue, int day, bool hasYear = true)
{
    QDate date(year, monthValue, day);
    // 29 February without a year is the next one there is.
    for (int ahead = 1; !hasYear && !date.isValid() && ahead < 8; ++ahead)
        date = QDate(year + ahead, monthValue, day);
    if (!date.isValid())
        return std::nullopt;
    Part part{m.capturedStart(), m.capturedEnd(), date, {}, {}};
    part.hasYear = hasYear;
    return part;
}

/// The weekday `target` (1 Monday … 7 Sunday) that the match's first capture ("next", "last",
/// "this", "on" or nothing) points at from `today`: the coming one, today's included, unless
/// "next" or "last" says otherwise.
Part weekdayPart(const QRegularExpressionMatch& m, int target, const QDate& today)
{
    const QString which = m.captured(1).toLower();
    int ahead = (target - today.dayOfWeek() + 7) % 7;
    if (which == QLatin1String("last"))
        ahead = ahead == 0 ? -7 : ahead - 7;
    else if (which == QLatin1String("next") && ahead == 0)
        ahead = 7;
    Part part{m.capturedStart(), m.capturedEnd(), today.addDays(ahead), {}, {}};
    part.weekdayOnly = true;
    part.weekday = target;
    return part;
}

int yearOr(const QString& text, const QDate& today)
{
    if (text.isEmpty())
        return today.year();
    const int year = text.toInt();
    return text.size() == 2 ? 2000 + year : year;
}

const std::vector<Form>& dateForms()
{
    static const std::vector<Form> forms{
        // 2026-08-06, 2026/08/06, 2026.08.06
        {expression(QStringLiteral("(?<!\\d)(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?!\\d)")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return dayPart(m, m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
         }},
        // 8/6/2026 as English writes it (month first, unless the first number cannot be a
        // month), 6.8.2026 day first
        {expression(QStringLiteral("(?<![\\d/.])(\\d{1,2})([/.])(\\d{1,2})\\2(\\d{4}|\\d{2})(?![\\d/])")),
         [](const QRegularExpressionMatch& m, const QDate& today) {
             int first = m.captured(1).toInt();
             int second = m.captured(3).toInt();
             if (m.captured(2) == QLatin1String(".") || first > 12)
                 std::swap(first, second);
             return dayPart(m, yearOr(m.captured(4), today), first, second);
         }},
        // August 6, 2026; Thu, Aug 6th; Aug. 6
        {expression(QStringLiteral("\\b(?:%1)?%2\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b(?:,?\\s+(\\d{4})\\b)?")
                        .arg(weekdayPrefix, month)),
         [](const QRegularExpressionMatch& m, const QDate& today) {
             auto part = dayPart(m, yearOr(m.captured(3), today), monthNumber(m.captured(1)), m.captured(2).toInt(),
                                 m.hasCaptured(3));
             if (part)
                 part->weekday = weekdayNumber(m.capturedView());
             return part;
         }},
        // 6 August 2026; Wed, 06 Aug 2026; the 6th of August
        {expression(QStringLiteral("\\b(?:%1)?(\\d{1,2})(?:st|nd|rd|th)?(?:\\s+of)?\\s+%2\\b\\.?(?:,?\\s+(\\d{4})\\b)?")
                        .arg(weekdayPrefix, month)),
         [](const QRegularExpressionMatch& m, const QDate& today) {
             auto part = dayPart(m, yearOr(m.captured(3), today), monthNumber(m.captured(2)), m.captured(1).toInt(),
                                 m.hasCaptured(3));
             if (part)
                 part->weekday = weekdayNumber(m.capturedView());
             return part;
         }},
        // today, tonight, tomorrow, yesterday
        {expression(QStringLiteral("\\b(today|tonight|tomorrow|yesterday)\\b")),
         [](const QRegularExpressionMatch& m, const QDate& today) -> std::optional<Part> {
             const QString word = m.captured(1).toLower();
             const int days = word == QLatin1String("tomorrow") ? 1 : word == QLatin1String("yesterday") ? -1 : 0;
             Part part{m.capturedStart(), m.capturedEnd(), today.addDays(days), {}, {}};
             if (word == QLatin1String("tonight"))
                 part.dayPart = DayPart::night;
             return part;
         }},
        // this morning, this evening; tomorrow night, yesterday afternoon
        {expression(QStringLiteral("\\b(this|today|tomorrow|yesterday)\\s+(morning|afternoon|evening|night)\\b")),
         [](const QRegularExpressionMatch& m, const QDate& today) -> std::optional<Part> {
             const QString word = m.captured(1).toLower();
             const QString half = m.captured(2).toLower();
             // "this night" is not said; "tonight" is.
             if (word == QLatin1String("this") && half == QLatin1String("night"))
                 return std::nullopt;
             const int days = word == QLatin1String("tomorrow") ? 1 : word == QLatin1String("yesterday") ? -1 : 0;
             Part part{m.capturedStart(), m.capturedEnd(), today.addDays(days), {}, {}};
             part.dayPart = dayPartNamed(half);
             return part;
         }},
        // Friday, on Friday, next Friday, last Friday
        {expression(QStringLiteral("\\b(?:(next|last|this|on)\\s+)?(monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b")),
         [](const QRegularExpressionMatch& m, const QDate& today) -> std::optional<Part> {
             const QString name = m.captured(2).toLower();
             const int target = int(std::find(std::begin(weekdays), std::end(weekdays), name) - std::begin(weekdays)) + 1;
             return weekdayPart(m, target, today);
         }},
        // next Tue, last Fri.: after "next", "last" or "this" a weekday cut short is one, though
        // "sat", "wed" and "sun" are words too.
        {expression(QStringLiteral("\\b(next|last|this)\\s+(mon|tues?|wed|thu(?:rs?)?|fri|sat|sun)\\b\\.?")),
         [](const QRegularExpressionMatch& m, const QDate& today) -> std::optional<Part> {
             return weekdayPart(m, weekdayNumber(m.capturedView(2)), today);
         }},
        // Fri 10/2, Wed. 9/16/2026: a weekday cut short is one only before a date in figures
        // ("sat", "wed" and "sun" are words too); the date decides the day.
        {expression(QStringLiteral("\\b(mon|tues?|wed|thu(?:rs?)?|fri|sat|sun)\\b\\.?"
                                   "(?=,?[ \\t]+(?:\\d{1,2}/\\d{1,2}(?![\\d/]|[.,]\\d)|\\d{1,2}([/.])\\d{1,2}\\2(?:\\d{4}|\\d{2})(?![\\d/])))")),
         [](const QRegularExpressionMatch& m, const QDate& today) -> std::optional<Part> {
             Part part{m.capturedStart(), m.capturedEnd(), today, {}, {}};
             part.weekdayOnly = true;
             part.weekday = weekdayNumber(m.capturedView(1));
             return part;
         }},
    };
    return forms;
}

std::optional<QTime> clockTime(int hour, int minute, int second, const QString& half)
{
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half.toLower() == QLatin1String("p") ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<Part> timePart(const QRegularExpressionMatch& m, std::optional<QTime> time, bool saysHalf = false,
                             bool hasSeconds = false)
{
    if (!time)
        return std::nullopt;
    Part part{m.capturedStart(), m.capturedEnd(), {}, *time, {}};
    part.saysHalf = saysHalf;
    part.hasSeconds = hasSeconds;
    return part;
}

const std::vector<Form>& timeForms()
{
    static const std::vector<Form> forms{
        // 15:04, 15:04:05.250, 3:30 pm, 3:30 p.m.
        {expression(QStringLiteral("(?<![\\d:])(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(?:\\s*([ap])\\.?m\\b\\.?)?(?![\\d:])")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return timePart(m, clockTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                          m.captured(4)),
                             m.hasCaptured(4), m.hasCaptured(3));
         }},
        // 3pm, 3 p.m.
        {expression(QStringLiteral("\\b(\\d{1,2})\\s*([ap])\\.?m\\b\\.?")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return timePart(m, clockTime(m.captured(1).toInt(), 0, 0, m.captured(2)), true);
         }},
        // 3 o'clock
        {expression(QStringLiteral("\\b(\\d{1,2})\\s+o'clock\\b")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return timePart(m, clockTime(m.captured(1).toInt(), 0, 0, {}));
         }},
        // The bare hour that starts a range whose end says am or pm ("from 9 to 11am"): the
        // same half as the end, unless that would put the start after the end.
        {expression(QStringLiteral("(?<![\\d:./])(\\d{1,2})(?=(?:\\s*[\\x{2013}\\x{2014}-]\\s*|\\s+(?:to|until|till|through)\\s+)"
                                   "(\\d{1,2})(?::\\d{2})?\\s*([ap])\\.?m\\b)")),
         [](const QRegularExpressionMatch& m, const QDate&) -> std::optional<Part> {
             const int start = m.captured(1).toInt();
             const int end = m.captured(2).toInt();
             if (start < 1 || start > 12 || end < 1 || end > 12)
                 return std::nullopt;
             const bool endInAfternoon = m.captured(3).toLower() == QLatin1String("p");
             const bool sameHalf = start % 12 <= end % 12;
             const QString half = (endInAfternoon == sameHalf) ? QStringLiteral("p") : QStringLiteral("a");
             return timePart(m, clockTime(start, 0, 0, half), true);
         }},
        // A range of bare hours with a zone after it ("8 to 5 UTC"): the zone says these are
        // times of day, and the start is read as written.
        {expression(QStringLiteral("(?<![\\d:./])(\\d{1,2})(?=\\s+(?:to|until|till|through)\\s+\\d{1,2}(?![\\d:.]\\d)"
                                   "\\s*\\(?(?-i:[A-Z]{2,5}|Z)\\)?(?!\\w))")),
         [](const QRegularExpressionMatch& m, const QDate&) -> std::optional<Part> {
             auto part = timePart(m, clockTime(m.captured(1).toInt(), 0, 0, {}));
             if (part)
                 part->startsRange = true;
             return part;
         }},
        // A bare hour said with the part of the day after it ("8 in the morning", "9 at night").
        {expression(QStringLiteral("(?<![\\d:./])(\\d{1,2})(?=\\s+(?:in\\s+the\\s+(?:morning|afternoon|evening)|at\\s+night)\\b)")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return timePart(m, clockTime(m.captured(1).toInt(), 0, 0, {}));
         }},
        // noon, midday, midnight
        {expression(QStringLiteral("\\b(noon|midday|midnight)\\b")),
         [](const QRegularExpressionMatch& m, const QDate&) {
             return timePart(m, m.captured(1).toLower() == QLatin1String("midnight") ? QTime(0, 0) : QTime(12, 0), true);
         }},
    };
    return forms;
}

/// The earliest part of one of the forms from `from` on; with `anchored`, only one that
/// starts exactly at `from`.
std::optional<Part> find(const std::vector<Form>& forms, const QString& text, qsizetype from, bool anchored,
                         const QDate& today)
{
    std::optional<Part> best;
    for (const Form& form : forms) {
        if (anchored) {
            const auto m = form.pattern.match(text, from, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                continue;
            const auto part = form.read(m, today);
            if (part && (!best || part->end > best->end))
                best = part;
            continue;
        }
        auto matches = form.pattern.globalMatch(text, from);
        while (matches.hasNext()) {
            const auto m = matches.next();
            if (best && m.capturedStart() > best->start)
                break;
            const auto part = form.read(m, today);
            if (!part)
                continue;
            if (!best || part->start < best->start || (part->start == best->start && part->end > best->end))
                best = part;
            break;
        }
    }
    return best;
}

/// A zone written right after a time: "Z", "+02:00", "UTC+2", or an abbreviation in capitals.
void readZone(const QString& text, Part& time)
{
    static const QRegularExpression zoneAfter(QStringLiteral(
        "\\G(?:(Z)(?![\\w])|\\s*([+-]\\d{2}:?\\d{2})(?!\\d)|\\s*(?:UTC|GMT)([+-]\\d{1,2}(?::?\\d{2})?)(?!\\d)"
        "|\\s*\\(?([A-Z]{2,5})\\)?(?![\\w]))"));
    const auto m = zoneAfter.match(text, time.end, QRegularExpression::NormalMatch,
                                   QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return;
    std::optional<QTimeZone> zone;
    if (!m.captured(1).isEmpty())
        zone = QTimeZone(QByteArrayLiteral("UTC"));
    else if (!m.captured(2).isEmpty())
        zone = DateValue::zone(m.captured(2));
    else if (!m.captured(3).isEmpty())
        zone = DateValue::zone(m.captured(3));
    else
        zone = DateValue::zone(m.captured(4));
    if (!zone)
        return;
    time.zone = zone;
    time.end = m.capturedEnd();
}

qsizetype skipConnector(const QString& text, qsizetype from, const QString& words)
{
    const QRegularExpression connector(QStringLiteral("\\G[ \\t]*,?[ \\t]*(?:(?:%1)[ \\t]*)?").arg(words),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = connector.match(text, from, QRegularExpression::NormalMatch,
                                   QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.capturedEnd() : from;
}

std::optional<QRegularExpressionMatch> matchAt(const QRegularExpression& pattern, const QString& text, qsizetype at)
{
    auto m = pattern.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? std::optional(m) : std::nullopt;
}

/// A day named by its weekday and then by its date ("Friday, August 14"): the date.
Part writtenDateAfterWeekday(const QString& text, Part day, const QDate& today)
{
    if (!day.weekdayOnly)
        return day;
    const qsizetype after = skipConnector(text, day.end, QStringLiteral("the"));
    std::optional<Part> date = find(dateForms(), text, after, true, today);
    // Right after a weekday, a month and day in figures are a date even without a year
    // ("Tuesday 9/15"); alone they could as well be a fraction.
    static const QRegularExpression monthDay(QStringLiteral("\\G(\\d{1,2})/(\\d{1,2})(?![\\d/]|[.,]\\d)"));
    if (!date)
        if (const auto m = matchAt(monthDay, text, after))
            date = dayPart(*m, today.year(), m->captured(1).toInt(), m->captured(2).toInt(), false);
    if (!date || date->weekdayOnly)
        return day;
    Part written = *date;
    written.start = day.start;
    written.weekday = day.weekday;
    return written;
}

/// The day found, its written date taken over a weekday before it, with the part of the day
/// said right after it ("Friday night", "Sun 12/20 evening").
Part writtenDay(const QString& text, const Part& found, const QDate& today)
{
    Part day = writtenDateAfterWeekday(text, found, today);
    static const QRegularExpression partAfter(QStringLiteral("\\G[ \\t]+(morning|afternoon|evening|night)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (day.dayPart == DayPart::unsaid)
        if (const auto m = matchAt(partAfter, text, day.end)) {
            day.dayPart = dayPartNamed(m->captured(1));
            day.end = m->capturedEnd();
        }
    return day;
}

/// The rest of a time: the part of the day said after it ("in the evening"), the end of a range
/// ("to 5pm"), and the zone after either.
void completeTime(const QString& text, Part& time, const QDate& today)
{
    static const QRegularExpression saidPart(QStringLiteral(
        "\\G\\s+(?:in\\s+the\\s+(morning|afternoon|evening)|at\\s+(night))\\b"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = matchAt(saidPart, text, time.end)) {
        time.dayPart = dayPartNamed(m->hasCaptured(1) ? m->captured(1) : m->captured(2));
        time.end = m->capturedEnd();
    }
    // A range's zone is said once, after its end. A bare "-" after a time with seconds is the
    // start of an offset, not of a range.
    static const QRegularExpression rangeTo(QStringLiteral(
        "\\G(?:\\s*[\\x{2013}\\x{2014}]\\s*|\\s+-\\s*|-|\\s+(?:to|until|till|through)\\s+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = matchAt(rangeTo, text, time.end); m && !(time.hasSeconds && m->captured() == QLatin1String("-"))) {
        std::optional<Part> end = find(timeForms(), text, m->capturedEnd(), true, today);
        static const QRegularExpression bareHour(QStringLiteral("\\G(\\d{1,2})(?![\\d:.]\\d)"));
        if (!end && time.startsRange)
            if (const auto hour = matchAt(bareHour, text, m->capturedEnd()))
                end = timePart(*hour, clockTime(hour->captured(1).toInt(), 0, 0, {}));
        if (end) {
            readZone(text, *end);
            time.zone = end->zone;
            time.end = end->end;
            return;
        }
    }
    readZone(text, time);
}

/// A stamp written as the Unix date command and commit logs write it, with its year after the
/// time (and its zone after either): "Thu Aug  6 15:04:05 CEST 2026", "Thu Aug 6 15:04:05 2026 +0200".
/// Answers false when that year has no such day ("Feb 29 … 2025"): the stamp names no moment.
bool readYearAfterTime(const QString& text, Part& date, Part& time)
{
    static const QRegularExpression yearAfter(QStringLiteral("\\G\\s+(\\d{4})(?![\\d:])"));
    const auto m = matchAt(yearAfter, text, time.end);
    if (!m)
        return true;
    const QDate dated(m->captured(1).toInt(), date.date.month(), date.date.day());
    if (!dated.isValid())
        return false;
    date.date = dated;
    date.hasYear = true;
    time.end = m->capturedEnd();
    if (!time.zone)
        readZone(text, time);
    return true;
}

/// A clock time and the days it lies past the day it was said with.
struct Settled {
    int days = 0;
    QTime time;
};

/// The clock time once the part of the day said with it is taken into account: "8:30 tonight"
/// is in the evening, "12:15 in the morning" just after midnight, "12 tonight" the midnight that
/// ends the day and "2 at night" the small hours after it.
Settled settled(const QTime& time, const Part& date, const Part& clock)
{
    const DayPart part = clock.dayPart != DayPart::unsaid ? clock.dayPart : date.dayPart;
    // "midnight tonight", "12am tonight": the midnight that ends the night, not the one before it.
    if (part == DayPart::night && time == QTime(0, 0))
        return {1, time};
    if (clock.saysHalf)
        return {0, time};
    const int hour = time.hour();
    if (part == DayPart::night && (hour == 12 || (hour >= 1 && hour < 5)))
        return {1, time.addSecs(hour == 12 ? -12 * 3600 : 0)};
    if ((part == DayPart::afternoon || part == DayPart::night) && hour >= 1 && hour < 12)
        return {0, time.addSecs(12 * 3600)};
    if (part == DayPart::morning && hour == 12)
        return {0, time.addSecs(-12 * 3600)};
    return {0, time};
}

/// A date written with its weekday but not its year falls in the nearest year, this one or
/// after, in which that date is that weekday ("Tue 1/5" read in 2026 is 5 January 2027).
QDate onItsWeekday(const QDate& date, int weekday, int fromYear)
{
    for (int year = fromYear; year < fromYear + 400; ++year) {
        const QDate candidate(year, date.month(), date.day());
        if (candidate.isValid() && candidate.dayOfWeek() == weekday)
            return candidate;
    }
    return date;
}

} // namespace

std::optional<DateRecognizer::Match> DateRecognizer::firstDate(const QString& text, const QTimeZone& zone,
                                                               const QDateTime& now)
{
    const QDate today = now.toTimeZone(zone).date();
    const auto day = find(dateForms(), text, 0, false, today);
    const auto clock = find(timeForms(), text, 0, false, today);
    if (!day && !clock)
        return std::nullopt;

    Part date;
    Part time;
    bool hasTime = false;
    if (day && (!clock || day->start <= clock->start)) {
        date = writtenDay(text, *day, today);
        const qsizetype after = skipConnector(text, date.end, QStringLiteral("at|@|T"));
        std::optional<Part> t = find(timeForms(), text, after, true, today);
        // "tonight at 8": after a day and "at", a bare hour is a time. So it is a few words on
        // in the same clause ("Sun 12/20 brunch at 11"), where "at" still ties it to the day.
        static const QRegularExpression atHour(QStringLiteral("\\G[ \\t]*,?[ \\t]*(?:at|@)[ \\t]+(\\d{1,2})(?![\\d:]|[.,]\\d)"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression wordsThenAt(QStringLiteral("\\G,?(?:[ \\t]+\\p{L}+){1,3}?(?=[ \\t]+(?:at|@)[ \\t])"),
                                                    QRegularExpression::CaseInsensitiveOption);
        const auto bareHourAt = [&](qsizetype from) -> std::optional<Part> {
            const auto m = matchAt(atHour, text, from);
            if (!m)
                return std::nullopt;
            auto bare = timePart(*m, clockTime(m->captured(1).toInt(), 0, 0, {}));
            if (bare)
                bare->start = m->capturedStart(1);
            return bare;
        };
        if (!t)
            t = bareHourAt(date.end);
        if (!t)
            if (const auto m = matchAt(wordsThenAt, text, date.end)) {
                t = find(timeForms(), text, skipConnector(text, m->capturedEnd(), QStringLiteral("at|@")), true, today);
                if (!t)
                    t = bareHourAt(m->capturedEnd());
            }
        if (t) {
            time = *t;
            hasTime = true;
            completeTime(text, time, today);
        } else if (date.dayPart != DayPart::unsaid) {
            // "at 8 tonight", "8 tomorrow night": a bare hour right before a part of the day
            // is a time in it.
            static const QRegularExpression hourBefore(QStringLiteral("(?<![\\d:./])(\\d{1,2})[ \\t]+$"));
            if (const auto m = hourBefore.match(QStringView(text).left(date.start)); m.hasMatch())
                if (const auto before = timePart(m, clockTime(m.captured(1).toInt(), 0, 0, {}))) {
                    time = *before;
                    time.end = m.capturedEnd(1);
                    hasTime = true;
                }
        }
    } else {
        time = *clock;
        hasTime = true;
        completeTime(text, time, today);
        const qsizetype after = skipConnector(text, time.end, QStringLiteral("on"));
        if (const auto d = find(dateForms(), text, after, true, today))
            date = writtenDay(text, *d, today);
        else
            date = Part{time.start, time.start, today, {}, {}};
    }
    if (hasTime && !date.hasYear && !readYearAfterTime(text, date, time))
        return std::nullopt;
    if (!date.hasYear && date.weekday != 0)
        date.date = onItsWeekday(date.date, date.weekday, today.year());

    const QTimeZone where = time.zone.value_or(zone);
    const Settled wall = hasTime ? settled(time.time, date, time) : Settled{0, QTime(12, 0)};
    Match match;
    match.date = wallClock(date.date.addDays(wall.days), wall.time, where);
    match.zone = hasTime ? time.zone : std::nullopt;
    match.start = std::min(date.start, hasTime ? time.start : date.start);
    match.length = std::max(date.end, hasTime ? time.end : date.end) - match.start;
    return match;
}

} // namespace qb
