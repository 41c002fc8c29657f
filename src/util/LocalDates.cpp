#include "util/LocalDates.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace qb::localDates {

namespace {

icu::Locale userLocale() { return icu::Locale(QLocale().name().toUtf8().constData()); }

QString written(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString mediumDate(const QDate& day)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, userLocale()));
    if (!format)
        return QLocale().toString(day, QLocale::ShortFormat);
    format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    // Noon of the day in UTC lies on the same calendar day in the formatter's UTC zone.
    const UDate at = double(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format->format(at, text);
    return written(text);
}

QString mediumDateShortTime(const QDateTime& moment)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, userLocale()));
    if (!format)
        return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
    // ICU's default zone is the system's, the one the user reads times in.
    icu::UnicodeString text;
    format->format(double(moment.toMSecsSinceEpoch()), text);
    return written(text);
}

} // namespace qb::localDates
