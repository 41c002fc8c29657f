/*
 * Turns text into instants and back, trying strict readings before loose ones. A text is tested as
 * a bare Unix number, then as ISO 8601, then against fixed ICU patterns, and last searched for a
 * date in prose; the first success ends the search. The strict parsers yield just an instant, so
 * the zone is picked out afterwards from the end of the same text. Writing shifts the instant by
 * the zone's offset and formats the result as if it were UTC. Formatters, expressions and the C
 * locale are built once and shared between threads, with a lock around each ICU formatter.
 */
#include "util/DateValue.h"

#include "util/DateRecognizer.h"
#include "util/Text.h"

#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>
#include <mutex>
#include <vector>

namespace qb {

namespace {

// Seconds of the whole range QDateTime holds in milliseconds, with room to spare.
constexpr double calendarLimit = 9.0e15;

// The mutex makes this type neither copyable nor movable, which is why the array of readers is
// filled in place and handed out by reference.
struct PatternReader {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::mutex lock; // an ICU formatter keeps a calendar of its own while it parses
};

/// The eight fixed patterns, read in the machine's zone at the moment they are first used.
std::array<PatternReader, 8>& patternFormatters()
{
    static std::array<PatternReader, 8> readers;
    static std::once_flag built;
    // The static array is created empty, and filling it is a separate step. Without the once_flag
    // a second thread could read a slot while the first is still storing a formatter in it.
    std::call_once(built, [] {
        static const char16_t* const patterns[] = {
            u"yyyy-MM-dd'T'HH:mm:ss", u"yyyy-MM-dd HH:mm:ss", u"yyyy-MM-dd HH:mm", u"yyyy/MM/dd HH:mm:ss",
            u"yyyy-MM-dd", u"yyyy/MM/dd", u"EEE, dd MMM yyyy HH:mm:ss Z", u"EEE, dd MMM yyyy HH:mm:ss zzz",
        };
        const QByteArray machineZone = QTimeZone::systemTimeZoneId();
        const icu::Locale posix("en_US_POSIX");
        for (size_t i = 0; i < readers.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(patterns[i]), posix, status);
            // A pattern ICU refuses leaves its slot null and the others usable, so callers must
            // test `format` before parsing.
            if (U_FAILURE(status))
                continue;
            // The formatter takes ownership of the zone. It applies to the patterns that carry no
            // zone field, so "2026-08-06 15:04" is read as local time.
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(machineZone.constData())));
            // Strict parsing turns down impossible fields; a lenient calendar would roll 30
            // February over into March.
            format->setLenient(false);
            readers[i].format = std::move(format);
        }
    });
    return readers;
}

/// The internet date-time form of ISO 8601, without and with fractional seconds.
const std::array<QRegularExpression, 2>& isoFormatters()
{
    // readIso depends on the group numbers. Groups 1 to 6 are the date and time in both
    // expressions; the designator is group 7 in the first, while in the second the fraction is
    // group 7 and the designator group 8.
    static const std::array<QRegularExpression, 2> readers{
        QRegularExpression(QStringLiteral(
            "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:?\\d{2})$")),
        QRegularExpression(QStringLiteral(
            "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)(Z|[+-]\\d{2}:?\\d{2})$")),
    };
    return readers;
}

/// Whether a phrase names a time of day.
const QRegularExpression& clockWords()
{
    // The "m" after "a" or "p" is what tells "6 pm" from "6 April". A new way of writing a time
    // has to be added here too, or a phrase that means noon would be moved to the start of the day
    // by read().
    static const QRegularExpression expression(
        QStringLiteral("\\d\\s*:\\s*\\d|\\d\\s*[ap]\\.?m\\.?|\\b(noon|midday|midnight|o'clock|hours)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// The fields are read as if they were UTC and the offset is then subtracted:
// "2026-08-06T15:04:05+02:00" becomes 15:04:05 less 7200 seconds, which is 13:04:05 UTC.
std::optional<DateValue::Instant> readIso(const QString& text)
{
    for (const QRegularExpression& reader : isoFormatters()) {
        const auto m = reader.match(text);
        if (!m.hasMatch())
            continue;
        const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // The expressions check just the shape, so month 13 or hour 25 gets this far and is
        // stopped here.
        if (!day.isValid() || !time.isValid())
            continue;
        const QString designator = m.captured(m.lastCapturedIndex());
        int offset = 0;
        if (designator != QLatin1String("Z")) {
            // Dropping the colon lets "+0530" and "+05:30" share one path: "0530" splits into 5
            // hours and 30 minutes.
            const QString digits = QString(designator.mid(1)).remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.mid(2).toInt();
            if (hours > 23 || minutes > 59)
                continue;
            offset = (hours * 3600 + minutes * 60) * (designator.front() == QLatin1Char('-') ? -1 : 1);
        }
        double seconds = double(QDateTime(day, time, Qt::UTC).toSecsSinceEpoch() - offset);
        // Eight groups mean the fractional form. The captured ".25" gets a leading zero and is
        // added as 0.25 seconds.
        if (m.lastCapturedIndex() == 8)
            seconds += QStringLiteral("0%1").arg(m.captured(7)).toDouble();
        return DateValue::Instant{seconds};
    }
    return std::nullopt;
}

std::optional<DateValue::Instant> readPattern(const QString& text)
{
    // The ICU string borrows the characters of `text` without copying them, so it must not outlive
    // this call.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    for (PatternReader& reader : patternFormatters()) {
        if (!reader.format)
            continue;
        std::lock_guard guard(reader.lock);
        icu::ParsePosition position(0);
        const UDate date = reader.format->parse(input, position);
        // ICU can stop early and still report success. Requiring the whole input keeps a short
        // pattern such as the plain date from accepting a longer text and silently losing its
        // time.
        if (position.getErrorIndex() < 0 && position.getIndex() == input.length())
            return DateValue::Instant{date / 1000.0};
    }
    return std::nullopt;
}

/// Abbreviations as people write them, each taken as the zone that keeps its daylight saving.
std::optional<QByteArray> zoneOfAbbreviation(const QString& abbreviation)
{
    // Keys are upper case and compared exactly, so callers fold the word first. Where an
    // abbreviation has several meanings the table settles on one: IST is India, CST is Chicago,
    // BST is London. The ids name regions, so EST and EDT lead to the same zone.
    static const std::vector<std::pair<const char*, const char*>> table{
        {"ADT", "America/Halifax"},    {"AKDT", "America/Juneau"},      {"AKST", "America/Juneau"},
        {"ART", "America/Argentina/Buenos_Aires"},                     {"AST", "America/Halifax"},
        {"BDT", "Asia/Dhaka"},         {"BRST", "America/Sao_Paulo"},   {"BRT", "America/Sao_Paulo"},
        {"BST", "Europe/London"},      {"CAT", "Africa/Harare"},        {"CDT", "America/Chicago"},
        {"CEST", "Europe/Paris"},      {"CET", "Europe/Paris"},         {"CLST", "America/Santiago"},
        {"CLT", "America/Santiago"},   {"COT", "America/Bogota"},       {"CST", "America/Chicago"},
        {"EAT", "Africa/Addis_Ababa"}, {"EDT", "America/New_York"},     {"EEST", "Europe/Athens"},
        {"EET", "Europe/Athens"},      {"EST", "America/New_York"},     {"GMT", "GMT"},
        {"GST", "Asia/Dubai"},         {"HKT", "Asia/Hong_Kong"},       {"HST", "Pacific/Honolulu"},
        {"ICT", "Asia/Bangkok"},       {"IRST", "Asia/Tehran"},         {"IST", "Asia/Kolkata"},
        {"JST", "Asia/Tokyo"},         {"KST", "Asia/Seoul"},           {"MDT", "America/Denver"},
        {"MSD", "Europe/Moscow"},      {"MSK", "Europe/Moscow"},        {"MST", "America/Denver"},
        {"NZDT", "Pacific/Auckland"},  {"NZST", "Pacific/Auckland"},    {"PDT", "America/Los_Angeles"},
        {"PET", "America/Lima"},       {"PHT", "Asia/Manila"},          {"PKT", "Asia/Karachi"},
        {"PST", "America/Los_Angeles"}, {"SGT", "Asia/Singapore"},      {"TRT", "Europe/Istanbul"},
        {"UTC", "UTC"},                {"WAT", "Africa/Lagos"},         {"WEST", "Europe/Lisbon"},
        {"WET", "Europe/Lisbon"},      {"WIT", "Asia/Jakarta"},
    };
    const QByteArray key = abbreviation.toLatin1();
    for (const auto& [name, id] : table)
        if (key == name)
            return QByteArray(id);
    return std::nullopt;
}

// Number parsing and strftime go through this locale so that the process locale cannot change the
// decimal point or the names of days and months. It is created once and kept for the life of the
// process.
locale_t posixLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// QChar::isDigit would also accept the digits of other scripts, which the byte conversions and
// number parsing behind this check do not expect.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The zone at a fixed number of seconds from GMT. Offsets reach 14:59 either way, past the
/// ±14:00 that QTimeZone(int) accepts (it gives an invalid zone beyond), so those are made as
/// custom zones at the same offset.
QTimeZone fixedOffset(int seconds)
{
    if (seconds >= QTimeZone::MinUtcOffsetSecs && seconds <= QTimeZone::MaxUtcOffsetSecs)
        return QTimeZone(seconds);
    // Working on the magnitude keeps the remainder positive: -53100 seconds gives 14 hours and
    // 2700 seconds over, so the name is "UTC-14:45".
    const int size = std::abs(seconds);
    const QString name = QStringLiteral("UTC%1%2:%3")
                             .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(size / 3600, 2, 10, QLatin1Char('0'))
                             .arg(size % 3600 / 60, 2, 10, QLatin1Char('0'));
    return QTimeZone(name.toLatin1(), seconds, name, name);
}

} // namespace

// --- instants ----------------------------------------------------------------------------

DateValue::Instant DateValue::Instant::fromDateTime(const QDateTime& date)
{
    return Instant{double(date.toMSecsSinceEpoch()) / 1000.0};
}

std::optional<QDateTime> DateValue::Instant::toDateTime() const
{
    // The check has to come before the conversion below, since casting a double that is infinite
    // or too large to qint64 is undefined. At the limit, 9.0e15 seconds make 9.0e18 milliseconds,
    // which still fits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > calendarLimit)
        return std::nullopt;
    // Flooring rounds towards the past on both sides of 1970: -1.2345 seconds becomes -1235
    // milliseconds, where a plain cast would give -1234.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000.0)), Qt::UTC);
}

// --- reading -----------------------------------------------------------------------------

std::optional<DateValue::Reading> DateValue::read(const QString& text)
{
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // A Unix time counts as absolute although it names no zone, so `zone` stays empty while
    // `isAbsolute` is true.
    if (const auto instant = unixTime(trimmed))
        return Reading{*instant, std::nullopt, true};
    if (const auto instant = readIso(trimmed))
        return written(*instant, trimmed);
    if (const auto instant = readPattern(trimmed))
        return written(*instant, trimmed);

    // The search runs on the trimmed text, so the match's `start` and `length` must be applied to
    // `trimmed` and not to `text`.
    const auto found = DateRecognizer::firstDate(trimmed, QTimeZone::systemTimeZone(), QDateTime::currentDateTime());
    if (!found || !found->date.isValid())
        return std::nullopt;
    const QTimeZone zone = found->zone.value_or(QTimeZone::systemTimeZone());
    // Noon has to be judged on the clock of the zone the text named, so the conversion comes
    // before the comparison.
    QDateTime date = found->date.toTimeZone(zone);
    // A date the recogniser was given without a time comes back at noon: that means the day.
    const QString words = trimmed.mid(found->start, found->length);
    // "August 6, 2026" comes back at 12:00 with no clock word and moves to the start of that day,
    // while "August 6 at noon" keeps its 12:00. startOfDay is used because in some zones a clock
    // change skips midnight.
    if (date.time() == QTime(12, 0) && !clockWords().match(words).hasMatch())
        date = date.date().startOfDay(zone);
    return Reading{Instant::fromDateTime(date), found->zone, found->zone.has_value()};
}

// The number of digits, without the sign, decides the unit: 9 to 12 digits are seconds and 13 or
// more are milliseconds, so 1754492645 and 1754492645000 are the same instant. Shorter runs such
// as "20260806" are left to the later readers.
std::optional<DateValue::Instant> DateValue::unixTime(const QString& text)
{
    const QString digits = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (digits.size() < 9 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    // A double takes a run of digits of any length; one too large for it becomes infinity, which
    // toDateTime() later refuses.
    const double value = strtod_l(bytes.constData(), &end, posixLocale());
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return Instant{digits.size() < 13 ? value : value / 1000.0};
}

// Without a zone at the end of the text, the instant was read in the machine's zone and the
// reading is not absolute.
DateValue::Reading DateValue::written(Instant date, const QString& text)
{
    const auto zone = trailingZone(text);
    return Reading{date, zone, zone.has_value()};
}

std::optional<QTimeZone> DateValue::trailingZone(const QString& text)
{
    // The digit before "Z" shows that it closes a time and is not the last letter of a word.
    if (text.size() >= 2 && text.endsWith(QLatin1Char('Z')) && isAsciiDigit(text.at(text.size() - 2)))
        return QTimeZone(QByteArrayLiteral("UTC"));
    if (const auto seconds = trailingOffset(text))
        return fixedOffset(*seconds);
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        const QString& last = words.back();
        // A last word made of letters alone is looked up as an abbreviation; one the table lacks
        // gives no zone, even though the instant itself was read.
        if (last.size() >= 2 && std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); }))
            return abbreviated(text::uppercased(last));
    }
    return std::nullopt;
}

// Walks back from the end collecting four digits and skipping colons, then expects a sign just
// before them. "+05:30" collects "0530" and finds "+". "2026-08-06" stops at its last hyphen with
// two digits, and "15:04" has four digits but no sign, so neither is taken for an offset.
std::optional<int> DateValue::trailingOffset(const QString& text)
{
    QString digits;
    qsizetype i = text.size();
    while (i > 0 && digits.size() < 4) {
        const QChar c = text.at(i - 1);
        if (isAsciiDigit(c))
            digits.prepend(c);
        else if (c != QLatin1Char(':'))
            break;
        --i;
    }
    // At this point `i` is one past the sign, so `i < 2` also turns down a text that is nothing
    // but an offset.
    if (digits.size() != 4 || i < 2)
        return std::nullopt;
    const QChar sign = text.at(i - 1);
    if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
        return std::nullopt;
    return offset(sign, digits);
}

// Four digits are hours and minutes; fewer are whole hours, so a three-digit offset must be padded
// before the call. "0530" gives 5 * 3600 + 30 * 60 = 19800, negated for "-". Anything above 14
// hours or 59 minutes is refused.
std::optional<int> DateValue::offset(QChar sign, const QString& digits)
{
    bool ok = false;
    int hours = 0;
    int minutes = 0;
    if (digits.size() == 4) {
        hours = digits.left(2).toInt(&ok);
        hours = ok ? hours : 0;
        minutes = digits.mid(2).toInt(&ok);
        minutes = ok ? minutes : 0;
    } else {
        hours = digits.toInt(&ok);
        hours = ok ? hours : 0;
    }
    if (hours > 14 || minutes > 59 || hours < 0 || minutes < 0)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return sign == QLatin1Char('-') ? -seconds : seconds;
}

// --- zones -------------------------------------------------------------------------------

std::optional<QTimeZone> DateValue::abbreviated(const QString& abbreviation)
{
    const auto id = zoneOfAbbreviation(abbreviation);
    if (!id)
        return std::nullopt;
    QTimeZone zone(*id);
    // The table can name a zone that the system's time zone data lacks, and an invalid QTimeZone
    // must not reach callers as an answer.
    return zone.isValid() ? std::optional(zone) : std::nullopt;
}

std::optional<QTimeZone> DateValue::zone(const QString& name)
{
    const QString trimmed = text::trimmedSpaces(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Abbreviations go first because some, such as "EST", are also time zone identifiers with a
    // fixed offset; this order gives the New York zone, which has daylight saving.
    if (auto zone = abbreviated(text::uppercased(trimmed)))
        return zone;
    const QByteArray id = trimmed.toUtf8();
    if (QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone(id);
    const QString folded = text::lowercased(trimmed);
    // The exact lookup above spares most names this walk through every known identifier, which is
    // what lets "europe/paris" find "Europe/Paris".
    for (const QByteArray& known : QTimeZone::availableTimeZoneIds())
        if (text::lowercased(QString::fromUtf8(known)) == folded)
            return QTimeZone(known);
    if (const auto seconds = namedOffset(trimmed))
        return fixedOffset(*seconds);
    return std::nullopt;
}

std::optional<int> DateValue::namedOffset(const QString& name)
{
    if (name.isEmpty() || (name.front() != QLatin1Char('+') && name.front() != QLatin1Char('-')))
        return std::nullopt;
    QString digits = name.mid(1).remove(QLatin1Char(':'));
    if (digits.isEmpty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    // Three digits are an hour of one digit with minutes: "+5:30" becomes "530" and then "0530".
    // One or two digits stay as they are and mean whole hours, as in "+5".
    if (digits.size() == 3)
        digits.prepend(QLatin1Char('0'));
    return offset(name.front(), digits);
}

int DateValue::offsetAt(Instant date, const QTimeZone& timeZone)
{
    // An instant beyond the calendar still has a designator: take the offset at its edge.
    const double clamped = std::isfinite(date.seconds) ? std::clamp(date.seconds, -calendarLimit, calendarLimit) : 0.0;
    return timeZone.offsetFromUtc(*Instant{clamped}.toDateTime());
}

// --- writing -----------------------------------------------------------------------------

std::optional<QString> DateValue::format(Instant date, const QString& pattern, const QTimeZone& timeZone)
{
    // strftime returns 0 for an empty result as well as for a full buffer, so the empty pattern is
    // answered before it gets there.
    if (pattern.isEmpty())
        return QString();
    const auto moment = date.toDateTime();
    if (!moment)
        return std::nullopt;
    const int offset = timeZone.offsetFromUtc(*moment);
    // Adding the offset first makes gmtime_r produce the zone's wall clock: instant 0 at +05:30
    // becomes 19800, which breaks down to 05:30 on 1 January 1970.
    const double local = std::floor(date.seconds + offset);
    if (!std::isfinite(local) || local >= 9.2e18 || local <= -9.2e18)
        return std::nullopt;
    const time_t whole = time_t(local);
    std::tm fields{};
    if (!gmtime_r(&whole, &fields))
        return std::nullopt;
    const QByteArray abbreviation = timeZone.abbreviation(*moment).toUtf8();
    fields.tm_gmtoff = offset;
    // `tm_zone` points into `abbreviation`, which therefore has to stay alive until the last
    // strftime call.
    fields.tm_zone = abbreviation.isEmpty() ? nullptr : abbreviation.constData();

    const QByteArray replaced = expandingZoneAndEpoch(pattern, date, offset).toUtf8();
    // A return of 0 leads to another try with a larger buffer. A text that does not fit in 8192
    // bytes with its terminator gives no answer.
    for (const size_t room : {512u, 2048u, 8192u}) {
        std::vector<char> buffer(room);
        const size_t written = strftime_l(buffer.data(), room, replaced.constData(), &fields, posixLocale());
        if (written > 0)
            return QString::fromUtf8(buffer.data(), qsizetype(written));
    }
    return std::nullopt;
}

// Replaces %z and %s before strftime sees them. C libraries commonly work out %s by taking the
// fields as the machine's local time, which would be wrong for any other zone. An offset of -12600
// seconds is written "-0330".
QString DateValue::expandingZoneAndEpoch(const QString& pattern, Instant date, int offsetSeconds)
{
    if (!pattern.contains(QLatin1Char('%')))
        return pattern;
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const QChar next = pattern.at(i + 1);
        if (next == QLatin1Char('z')) {
            const int size = std::abs(offsetSeconds);
            out += QStringLiteral("%1%2%3")
                       .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(size / 3600, 2, 10, QLatin1Char('0'))
                       .arg(size % 3600 / 60, 2, 10, QLatin1Char('0'));
        } else if (next == QLatin1Char('s')) {
            out += QString::number(qint64(std::floor(date.seconds)));
        } else {
            // Other pairs are copied whole and stepped over together, so in "%%z" the second "%"
            // does not start a zone, and strftime later prints a literal "%z".
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

QString DateValue::iso8601(Instant date, const QTimeZone& timeZone, bool sayingWhere)
{
    QString text = format(date, QStringLiteral("%Y-%m-%dT%H:%M:%S"), timeZone).value_or(QString());
    if (!sayingWhere)
        return text;
    const int offset = offsetAt(date, timeZone);
    // Any zone that stands at zero offset at that instant is written "Z", London in winter
    // included.
    if (offset == 0)
        return text + QLatin1Char('Z');
    const int size = std::abs(offset);
    return text + QStringLiteral("%1%2:%3")
                      .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                      .arg(size / 3600, 2, 10, QLatin1Char('0'))
                      .arg(size % 3600 / 60, 2, 10, QLatin1Char('0'));
}

// --- durations ---------------------------------------------------------------------------

std::optional<std::optional<qint64> DateValue::Shift::*> DateValue::Shift::unit(const QString& word)
{
    // Words match in any letter case, so this test must come before the lowering below, which
    // would turn a capital "M" into minutes.
    if (word == QLatin1String("M"))
        return std::nullopt;
    static const std::vector<std::pair<std::vector<const char*>, std::optional<qint64> Shift::*>> units{
        {{"s", "sec", "secs", "second", "seconds"}, &Shift::second},
        {{"m", "min", "mins", "minute", "minutes"}, &Shift::minute},
        {{"h", "hr", "hrs", "hour", "hours"}, &Shift::hour},
        {{"d", "day", "days"}, &Shift::day},
        {{"w", "wk", "wks", "week", "weeks"}, &Shift::weekOfYear},
        {{"mo", "mon", "mos", "month", "months"}, &Shift::month},
        {{"y", "yr", "yrs", "year", "years"}, &Shift::year},
    };
    const QString lower = word.toLower();
    for (const auto& [words, member] : units)
        for (const char* w : words)
            if (lower == QLatin1String(w))
                return member;
    return std::nullopt;
}

// One leading sign governs every component: "-1h30m" gives hour -1 and minute -30. A sign further
// on, as in "+1d -2h", is not a digit and makes the whole text no duration.
std::optional<DateValue::Shift> DateValue::Shift::read(const QString& text)
{
    const QString trimmed = text::trimmedSpaces(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    qint64 sign = 1;
    if (trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-')) {
        sign = trimmed.front() == QLatin1Char('-') ? -1 : 1;
        ++i;
    }
    const auto skipSpace = [&] {
        while (i < trimmed.size() && text::isWhitespaceOrNewline(trimmed.at(i).unicode()))
            ++i;
    };
    Shift shift;
    bool any = false;
    skipSpace();
    while (i < trimmed.size()) {
        const qsizetype digitsStart = i;
        while (i < trimmed.size() && isAsciiDigit(trimmed.at(i)))
            ++i;
        if (i == digitsStart)
            return std::nullopt;
        bool ok = false;
        const qint64 count = trimmed.mid(digitsStart, i - digitsStart).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        skipSpace();
        const qsizetype wordStart = i;
        while (i < trimmed.size() && trimmed.at(i).isLetter())
            ++i;
        const auto member = unit(trimmed.mid(wordStart, i - wordStart));
        // A number with no unit, an unknown unit or a unit given twice voids the whole text; "1h
        // 2hrs" fails because both words lead to the same member.
        if (i == wordStart || !member || (shift.*(*member)).has_value())
            return std::nullopt;
        shift.*(*member) = sign * count;
        any = true;
        skipSpace();
    }
    // A lone sign passes the loop without a component and is no duration.
    return any ? std::optional(shift) : std::nullopt;
}

} // namespace qb
