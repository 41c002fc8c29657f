/*
 * Holds what the import sources share: failure messages, the desktop lookups behind the default
 * environment, and the helpers that turn raw texts and stamps into entries. A source can decode
 * bytes with utf8, drop repeats through SeenTexts, get dates from fromReferenceDate or make them
 * up with orderedTimes, and build each result with entry, which passes the date through
 * storableDate. Lists are expected newest first, and the surveyInOrder pair relies on that.
 */
#include "import/ImportSource.h"

#include "import/PropertyList.h"
#include "util/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace qb {

ImportFailure ImportFailure::notFound(const QString& app)
{
    return {Kind::notFound, app + QStringLiteral("'s history is not where this app knows to look for it.")};
}

ImportFailure ImportFailure::unreadable(const QString& app)
{
    return {Kind::unreadable, app + QStringLiteral("'s history is not in the shape this app knows how to read.")};
}

ImportFailure ImportFailure::notRunning(const QString& app)
{
    return {Kind::notRunning, app + QStringLiteral(" has to be running for its history to be read. Start it and try again.")};
}

ImportFailure ImportFailure::refused(const QString& message) { return {Kind::refused, message}; }

namespace {

/// The Name of a desktop file with that id in the XDG data folders, the first found.
std::optional<QString> desktopApplication(const QString& desktopId)
{
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    QSettings desktop(path, QSettings::IniFormat);
    const QString name = desktop.value(QStringLiteral("Desktop Entry/Name")).toString();
    // A desktop file without a Name still shows that the application is installed, so its id
    // stands in. Nothing is returned only when no file was found.
    return name.isEmpty() ? desktopId : name;
}

/// The executables of this user's processes, from /proc.
QStringList ownExecutables()
{
    QStringList executables;
    // /proc/self belongs to the user this process runs as, so its owner is the one to compare the
    // other process folders with.
    const uint me = QFileInfo(QStringLiteral("/proc/self")).ownerId();
    for (const QFileInfo& process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // /proc also holds folders that are no processes, such as /proc/sys; only a name that
        // parses as a number is a process.
        bool isPid = false;
        process.fileName().toInt(&isPid);
        if (!isPid || process.ownerId() != me)
            continue;
        const QString executable = QFileInfo(process.filePath() + QStringLiteral("/exe")).symLinkTarget();
        // The target is empty when the link cannot be read, for instance because the process ended
        // after the folder was listed.
        if (!executable.isEmpty())
            executables.append(executable);
    }
    return executables;
}

} // namespace

ImportEnvironment ImportEnvironment::system()
{
    // Home, temporary folder and time zone are fixed here, while the three functions are only
    // stored and so give a fresh answer at each call.
    return {.home = QDir::homePath(),
            .temporaryFolder = QDir::tempPath(),
            .now = [] { return QDateTime::currentDateTimeUtc(); },
            .timeZone = QTimeZone::systemTimeZone(),
            .installedApplication = desktopApplication,
            .runningExecutables = ownExecutables};
}

QString ImportEnvironment::library(const QString& rest) const { return home + QStringLiteral("/Library/") + rest; }

namespace importing {

std::vector<QDateTime> orderedTimes(qsizetype count, const QDateTime& endingAt)
{
    std::vector<QDateTime> times;
    // A count of 3 ending at 12:00:00 gives 12:00:00, 11:59:59 and 11:59:58, so the first item is
    // the newest. A count of 0 gives an empty list.
    for (qsizetype i = 0; i < count; ++i)
        times.push_back(endingAt.addSecs(-i));
    return times;
}

QDateTime storableDate(const QDateTime& date)
{
    static const QDateTime first(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    if (!date.isValid())
        return date;
    // The comparison is between moments, whatever zone the date is in. One in the year 12000
    // becomes the last second of 9999; one inside the range comes back unchanged.
    return std::clamp(date, first, last);
}

Entry entry(const QString& text, const QDateTime& date, const std::optional<SourceApp>& app)
{
    return Entry{.versions = {EntryVersion{.value = text, .date = storableDate(date), .app = app}}};
}

// 0.5 gives 2001-01-01 00:00:00.500 UTC. 1.0e12 passes the range check but lies far beyond the
// year 9999, so storableDate brings it back to the last storable second.
std::optional<QDateTime> fromReferenceDate(double seconds)
{
    // Beyond about ±300,000 years Qt's calendar holds no date, and the arithmetic below would overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e12)
        return std::nullopt;
    // 2001-01-01 00:00:00 UTC is 978,307,200 s after 1970; milliseconds keep the fraction.
    return storableDate(
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + 978307200.0) * 1000.0)), QTimeZone::utc()));
}

std::optional<QString> utf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping it
    // for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to QString, so hasError() can only be asked
    // after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

ImportSurvey surveyInOrder(const std::vector<Entry>& entries)
{
    ImportSurvey survey{.count = std::int64_t(entries.size())};
    if (!entries.empty()) {
        // Nothing is sorted or compared here: the ends of the list are taken as they are. For an
        // empty list both dates stay unset.
        survey.newest = entries.front().current().date;
        survey.oldest = entries.back().current().date;
    }
    return survey;
}

ImportSurvey surveyInOrder(const ImportReading& reading)
{
    ImportSurvey survey = surveyInOrder(reading.entries);
    survey.skipped = reading.skipped;
    survey.leftOut = reading.leftOut;
    return survey;
}

bool SeenTexts::insert(const QString& text)
{
    // QSet::insert does not tell whether the value was new, so the growth of the set does.
    const qsizetype before = m_seen.size();
    m_seen.insert(qb::text::canonical(text));
    return m_seen.size() != before;
}

std::optional<QString> bundleIdentifier(const QString& bundlePath)
{
    const auto info = PropertyList::dictionaryFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return std::nullopt;
    // An empty identifier counts as none, so a caller that gets a value can use it without another
    // test.
    const auto identifier = info.value().root()["CFBundleIdentifier"].string();
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    return identifier;
}

} // namespace importing

} // namespace qb
