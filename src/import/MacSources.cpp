/*
 * Reads three clipboard histories from files under the Library folder: two SQLite databases and a
 * property list. Each read walks the items from the newest, drops empty and repeated texts through
 * SeenTexts, so that the newest copy stays, and builds entries with a date and, where it can be
 * told, an application. The read overrides without a path pass nullopt to overloads that then look
 * in the default place. Maccy and Flycut are surveyed by a whole read, Alfred by counting in SQL.
 * A store without the expected tables or list ends in an ImportFailure.
 */
#include "import/MacSources.h"

#include "import/PropertyList.h"
#include "import/RegularFile.h"
#include "import/SQLiteDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qb {

namespace {

std::optional<QString> firstExisting(const QStringList& paths)
{
    // The order of the paths is the order of preference: the first that exists wins, even when a
    // later one exists too.
    for (const QString& path : paths)
        if (QFileInfo::exists(path))
            return path;
    return std::nullopt;
}

QString expandTilde(const QString& path, const QString& home)
{
    // With the home /home/u, "~" gives /home/u and "~/Sync" gives /home/u/Sync, as mid(1) drops
    // the tilde and keeps the slash. Something like "~other/x" is another user's folder and is
    // returned unchanged.
    if (path == u"~")
        return home;
    if (path.startsWith(QStringLiteral("~/")))
        return home + path.mid(1);
    return path;
}

/// The application of a bundle path copied over from a Mac, looked up once per read.
class BundleApps {
public:
    std::optional<SourceApp> of(const QString& path, const std::optional<QString>& name)
    {
        // The path alone is the key, so the name given with the first item of a bundle is kept for
        // its later items. A bundle without an identifier is remembered too, as nullopt, and its
        // Info.plist is not looked for again.
        const auto found = m_known.constFind(path);
        if (found != m_known.constEnd())
            return *found;
        std::optional<SourceApp> app;
        if (const auto identifier = importing::bundleIdentifier(path))
            app = SourceApp::make(identifier, name);
        m_known.insert(path, app);
        return app;
    }

private:
    QHash<QString, std::optional<SourceApp>> m_known;
};

} // namespace

// --- Alfred

QString AlfredSource::databasePath(const ImportEnvironment& environment)
{
    return environment.library(QStringLiteral("Application Support/Alfred/Databases/clipboard.alfdb"));
}

QString AlfredSource::preferencesPath(const ImportEnvironment& environment)
{
    // A syncfolder of "~/Sync" replaces this whole base, so the settings are then looked for in
    // /home/u/Sync/Alfred.alfredpreferences when the home is /home/u. Without the main settings
    // file, or with an empty syncfolder, the base stays.
    QString base = environment.library(QStringLiteral("Application Support/Alfred"));
    // A sync folder moves only the settings, never the database.
    if (const auto main = PropertyList::dictionaryFile(
            environment.library(QStringLiteral("Preferences/com.runningwithcrayons.Alfred-Preferences.plist"))))
        if (const auto sync = main.value().root()["syncfolder"].string(); sync && !sync->isEmpty())
            base = expandTilde(*sync, environment.home);
    return base + QStringLiteral("/Alfred.alfredpreferences/preferences/features/clipboard/prefs.plist");
}

std::optional<RetentionPeriod> AlfredSource::retention(const ImportEnvironment& environment)
{
    const auto settings = PropertyList::dictionaryFile(preferencesPath(environment));
    if (!settings)
        return std::nullopt;
    // A missing value becomes -1 and ends in the default case. With 0 as the fallback it would be
    // taken for a setting of one day.
    switch (settings.value().root()["persistFor"].integer().value_or(-1)) {
    case 0: return RetentionPeriod::day;
    case 1: return RetentionPeriod::week;
    case 2: return RetentionPeriod::month;
    case 3: return RetentionPeriod::quarter;
    default: return std::nullopt;
    }
}

bool AlfredSource::isInstalled(const ImportEnvironment& environment) const
{
    return QFileInfo::exists(databasePath(environment));
}

ImportSurvey AlfredSource::survey(const ImportEnvironment& environment) const { return survey(environment, std::nullopt); }

std::vector<Entry> AlfredSource::read(const ImportEnvironment& environment) const { return read(environment, std::nullopt); }

ImportReading AlfredSource::reading(const ImportEnvironment& environment) const
{
    // The entries come from one pass over the database and the number of skipped items from a
    // second, through survey(); the rest of that survey is not needed here.
    ImportReading reading{read(environment, std::nullopt)};
    reading.skipped = survey(environment, std::nullopt).skipped;
    return reading;
}

ImportSurvey AlfredSource::survey(const ImportEnvironment& environment, const std::optional<QString>& database) const
{
    SQLiteDatabase copy(database.value_or(databasePath(environment)), environment.temporaryFolder);
    // Checked before any query, so that a database of another kind is reported as unreadable
    // history and not as a failed query.
    if (!copy.hasTable("clipboard"))
        throw ImportFailure::unreadable(name());
    ImportSurvey survey;
    // The settings describe the default database and say nothing about one given by path, so its
    // retention stays unset.
    if (!database)
        survey.retention = retention(environment);
    // DISTINCT and the test for empty text stand for what read() drops: rows "a", "a", "b" and ""
    // count as 2. Without matching rows SQL still returns one row, with a count of 0 and NULL for
    // both stamps, which is why the stamps are tested before use.
    copy.query(QStringLiteral("SELECT COUNT(DISTINCT item), MIN(ts), MAX(ts) FROM clipboard\nWHERE dataType = 0 AND item <> ''"),
               [&](const SQLiteDatabase::Row& row) {
                   survey.count = row.integer(0).value_or(0);
                   if (const auto oldest = row.real(1))
                       survey.oldest = importing::fromReferenceDate(*oldest);
                   if (const auto newest = row.real(2))
                       survey.newest = importing::fromReferenceDate(*newest);
               });
    // These are counted by row, without DISTINCT, so equal items each count.
    copy.query(QStringLiteral("SELECT COUNT(*) FROM clipboard WHERE dataType <> 0"),
               [&](const SQLiteDatabase::Row& row) { survey.skipped = row.integer(0).value_or(0); });
    return survey;
}

std::vector<Entry> AlfredSource::read(const ImportEnvironment& environment, const std::optional<QString>& database) const
{
    SQLiteDatabase copy(database.value_or(databasePath(environment)), environment.temporaryFolder);
    if (!copy.hasTable("clipboard"))
        throw ImportFailure::unreadable(name());
    // Taken once, so that the items without a usable stamp all get the same date.
    const QDateTime now = environment.now();
    std::vector<Entry> entries;
    importing::SeenTexts seen;
    BundleApps apps;
    // The order decides which copy of a repeated text survives. With "a" at 300, "b" at 200 and
    // "a" at 100, the entries are "a" at 300 and "b" at 200; the last row finds its text already
    // seen.
    copy.query(QStringLiteral("SELECT item, ts, app, apppath FROM clipboard\nWHERE dataType = 0 ORDER BY ts DESC"),
               [&](const SQLiteDatabase::Row& row) {
                   const auto text = row.text(0);
                   // The insert has to stay last: it changes the set, and the tests before it keep
                   // a missing text from being dereferenced.
                   if (!text || text->isEmpty() || !seen.insert(*text))
                       return;
                   std::optional<SourceApp> app;
                   if (const auto path = row.text(3))
                       app = apps.of(*path, row.text(2));
                   const auto stamp = row.real(1);
                   // A missing stamp, or one outside what fromReferenceDate takes, does not cost
                   // the entry; it is dated now instead.
                   const auto date = stamp ? importing::fromReferenceDate(*stamp) : std::nullopt;
                   entries.push_back(importing::entry(*text, date.value_or(now), app));
               });
    return entries;
}

// --- Maccy

namespace {

// A ready-quoted SQL list for both Maccy queries. They must use the same types, because
// countOfUnreadable counts the items that have no content of the types read() asks for.
const QString textTypes = QStringLiteral("'public.utf8-plain-text', 'NSStringPboardType'");

} // namespace

QStringList MaccySource::candidatePaths(const ImportEnvironment& environment)
{
    // The store in the application's sandbox container comes first, so it is the one used when
    // both exist.
    return {environment.library(QStringLiteral("Containers/") + bundleIdentifier +
                                QStringLiteral("/Data/Library/Application Support/Maccy/Storage.sqlite")),
            environment.library(QStringLiteral("Application Support/Maccy/Storage.sqlite"))};
}

std::optional<QString> MaccySource::databasePath(const ImportEnvironment& environment)
{
    return firstExisting(candidatePaths(environment));
}

bool MaccySource::isInstalled(const ImportEnvironment& environment) const { return databasePath(environment).has_value(); }

ImportSurvey MaccySource::survey(const ImportEnvironment& environment) const { return survey(environment, std::nullopt); }

std::vector<Entry> MaccySource::read(const ImportEnvironment& environment) const { return read(environment, std::nullopt); }

std::vector<Entry> MaccySource::read(const ImportEnvironment& environment, const std::optional<QString>& database) const
{
    // A given path is used as it is; the default places are searched only without one.
    const auto path = database ? database : databasePath(environment);
    if (!path)
        throw ImportFailure::notFound(name());
    SQLiteDatabase copy(*path, environment.temporaryFolder);
    // The query below joins the two tables, so one without the other is no use.
    if (!copy.hasTable("ZHISTORYITEM") || !copy.hasTable("ZHISTORYITEMCONTENT"))
        throw ImportFailure::unreadable(name());

    const QDateTime now = environment.now();
    std::vector<Entry> entries;
    importing::SeenTexts seen;
    // Application names by identifier, looked up once per read.
    QHash<QString, std::optional<QString>> names;
    // The join gives a row for each matching content, not for each item. An item that holds the
    // same text under both types gives two rows with the same stamp, and SeenTexts lets one of
    // them through.
    copy.query(QStringLiteral("SELECT c.ZVALUE, i.ZLASTCOPIEDAT, i.ZAPPLICATION FROM ZHISTORYITEMCONTENT c\n"
                              "JOIN ZHISTORYITEM i ON c.ZITEM = i.Z_PK\n"
                              "WHERE c.ZTYPE IN (%1)\n"
                              "ORDER BY i.ZLASTCOPIEDAT DESC")
                   .arg(textTypes),
               [&](const SQLiteDatabase::Row& row) {
                   const auto bytes = row.bytes(0);
                   if (!bytes || bytes->isEmpty())
                       return;
                   const auto decoded = importing::utf8(*bytes);
                   if (!decoded || decoded->isEmpty() || !seen.insert(*decoded))
                       return;
                   const QString& text = *decoded;
                   std::optional<SourceApp> app;
                   // Only a value with a dot, as in "org.example.Editor", is taken as an
                   // application identifier. With any other the entry is kept but has no
                   // application.
                   if (const auto identifier = row.text(2); identifier && identifier->contains(u'.')) {
                       // contains() is asked, and not the value, because an application that is
                       // not installed is remembered as nullopt and must not be looked up again
                       // for each item. The function itself may be unset, and calling an empty
                       // std::function would throw.
                       if (!names.contains(*identifier))
                           names.insert(*identifier, environment.installedApplication
                                                         ? environment.installedApplication(*identifier)
                                                         : std::nullopt);
                       // An unknown name does not stop this: the application is then made from the
                       // identifier alone.
                       app = SourceApp::make(identifier, names.value(*identifier));
                   }
                   const auto stamp = row.real(1);
                   const auto date = stamp ? importing::fromReferenceDate(*stamp) : std::nullopt;
                   entries.push_back(importing::entry(text, date.value_or(now), app));
               });
    return entries;
}

std::int64_t MaccySource::countOfUnreadable(const ImportEnvironment& environment,
                                            const std::optional<QString>& database) const
{
    // Without a database this gives 0, where read() throws notFound.
    const auto path = database ? database : databasePath(environment);
    if (!path)
        return 0;
    SQLiteDatabase copy(*path, environment.temporaryFolder);
    std::int64_t count = 0;
    // With items 1 and 2, of which only item 1 has content of a text type, the result is 1. Items
    // are counted here, not their contents, so an item with several other types counts once.
    copy.query(QStringLiteral("SELECT COUNT(*) FROM ZHISTORYITEM WHERE Z_PK NOT IN (\n"
                              "    SELECT ZITEM FROM ZHISTORYITEMCONTENT\n"
                              "    WHERE ZTYPE IN (%1)\n)")
                   .arg(textTypes),
               [&](const SQLiteDatabase::Row& row) { count = row.integer(0).value_or(0); });
    return count;
}

ImportReading MaccySource::reading(const ImportEnvironment& environment) const
{
    // The read has to come first: it throws when the database or one of its tables is not there,
    // and countOfUnreadable does not check the tables itself.
    ImportReading reading{read(environment, std::nullopt)};
    reading.skipped = countOfUnreadable(environment, std::nullopt);
    return reading;
}

ImportSurvey MaccySource::survey(const ImportEnvironment& environment, const std::optional<QString>& database) const
{
    // Doing the whole read makes the count and the dates exactly those of the entries it would
    // bring, repeats already dropped. It also checks the tables before the count below queries
    // them.
    ImportSurvey survey = importing::surveyInOrder(read(environment, database));
    survey.skipped = countOfUnreadable(environment, database);
    return survey;
}

// --- Flycut

QStringList FlycutSource::candidatePaths(const ImportEnvironment& environment)
{
    // As with Maccy, the container's file is preferred to the one outside it.
    return {environment.library(QStringLiteral("Containers/com.generalarcade.flycut/Data/Library/"
                                               "Application Support/Flycut/com.generalarcade.flycut.plist")),
            environment.library(QStringLiteral("Application Support/Flycut/com.generalarcade.flycut.plist"))};
}

std::optional<QString> FlycutSource::plistPath(const ImportEnvironment& environment)
{
    return firstExisting(candidatePaths(environment));
}

bool FlycutSource::isInstalled(const ImportEnvironment& environment) const { return plistPath(environment).has_value(); }

ImportSurvey FlycutSource::survey(const ImportEnvironment& environment) const
{
    return importing::surveyInOrder(read(environment));
}

std::vector<Entry> FlycutSource::read(const ImportEnvironment& environment) const { return read(environment, std::nullopt); }

std::vector<Entry> FlycutSource::read(const ImportEnvironment& environment, const std::optional<QString>& file) const
{
    const auto path = file ? file : plistPath(environment);
    if (!path)
        throw ImportFailure::notFound(name());
    // No bytes at all is reported like a missing file, which also covers a file that went away
    // after plistPath() found it. A file that is there but empty has its own message below.
    const auto bytes = importing::readRegularFile(*path);
    if (!bytes)
        throw ImportFailure::notFound(name());
    // The file is where Flycut keeps it: when it holds nothing usable, say what it is.
    if (bytes->isEmpty())
        throw ImportFailure::refused(QStringLiteral("%1's history file is empty.").arg(name()));
    const auto list = PropertyList::dictionary(*bytes);
    // This cause has to be told apart before the general test below, which would call the file
    // damaged. The limit depends on the size of the file, and the shift by 20 turns bytes into MB:
    // 67,108,864 becomes 64.
    if (!list && list.error() == PropertyList::Failure::tooLarge)
        throw ImportFailure::refused(
            QStringLiteral("%1's history would take more than %2 MB of memory to read, so it is not read.")
                .arg(name())
                .arg(PropertyList::expansionLimit(std::uint64_t(bytes->size())) >> 20));
    if (!list)
        throw ImportFailure::refused(
            QStringLiteral("%1's history file is damaged: it cannot be read as a property list.").arg(name()));
    // The path is tested once, at its end: when "store" or "jcList" is not there, isArray() is
    // what fails.
    const PropertyList::Node clippings = list.value().root()["store"]["jcList"];
    if (!clippings.isArray())
        throw ImportFailure::unreadable(name());
    // The whole list is checked before anything is taken, so one element of another type refuses
    // all of it. An empty list passes and gives no entries, and a dictionary without text is
    // merely skipped in the next loop.
    for (std::uint32_t i = 0; i < clippings.size(); ++i)
        if (!clippings.at(i).isDictionary())
            throw ImportFailure::unreadable(name());

    std::vector<std::pair<QString, std::optional<SourceApp>>> kept;
    importing::SeenTexts seen;
    BundleApps apps;
    for (std::uint32_t i = 0; i < clippings.size(); ++i) {
        const PropertyList::Node clipping = clippings.at(i);
        const auto text = clipping["Contents"].string();
        if (!text || text->isEmpty() || !seen.insert(*text))
            continue;
        std::optional<SourceApp> app;
        if (const auto bundle = clipping["AppBundleURL"].string()) {
            const QString bundlePath = bundle->startsWith(QStringLiteral("file:")) ? QUrl(*bundle).toLocalFile() : *bundle;
            // An empty path would make the lookup ask for /Contents/Info.plist at the root of the
            // file system.
            if (!bundlePath.isEmpty())
                app = apps.of(QDir::cleanPath(bundlePath), clipping["AppLocalizedName"].string());
        }
        kept.emplace_back(*text, app);
    }
    // The dates are made up from the list order, with the first clipping as the newest. They are
    // made only now, when the number kept is known, so that dropped clippings leave no gaps: of
    // three with one repeat, the two kept are dated now and one second earlier.
    const auto dates = importing::orderedTimes(qsizetype(kept.size()), environment.now());
    std::vector<Entry> entries;
    // Both lists have the same length, so one index serves for the text, its application and its
    // date.
    for (std::size_t i = 0; i < kept.size(); ++i)
        entries.push_back(importing::entry(kept[i].first, dates[i], kept[i].second));
    return entries;
}

} // namespace qb
