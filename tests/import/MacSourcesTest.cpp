/*
 * Checks the readers of Alfred's, Maccy's and Flycut's histories against databases and property
 * lists made on the spot in a temporary home. The plain tests follow a history from its file
 * through survey and read to entries with text, date and application. The others hand over
 * damaged, endlessly nested, self-containing or hugely shared property lists, FIFOs and texts with
 * a NUL, and expect a stated failure or a skipped detail instead of a crash or a hang. Many of
 * them end by checking that no scratch copy is left in the temporary folder, after failures too.
 */
#include "HostilePropertyLists.h"
#include "ImportFixture.h"
#include "import/ImportSources.h"
#include "import/MacSources.h"
#include "import/PropertyList.h"

#include <sys/stat.h>

using namespace qb;
using namespace qbtest;

namespace {

// Builds the expected dates. The databases below count seconds from the start of 2001 in UTC, so
// 736248600 is 2024-05-01 09:30:00.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

} // namespace

// The rows cover a repeated text, a picture, an empty text and an undated one. Only the first two
// applications' paths lead to a real bundle, from whose Info.plist the identifier comes.
TEST_F(ImportTest, Alfred)
{
    const QString app = bundle("Notes", "com.example.notes");
    const QString path = AlfredSource::databasePath(environment);
    database(path, {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
                    qPrintable(QString("INSERT INTO clipboard VALUES ('A', 736248600, 'Notes', '%1', 0)").arg(app)),
                    qPrintable(QString("INSERT INTO clipboard VALUES ('B', 736248500, 'Notes', '%1', 0)").arg(app)),
                    "INSERT INTO clipboard VALUES ('A', 736248400, NULL, NULL, 0)",
                    "INSERT INTO clipboard VALUES ('picture', 736248300, NULL, NULL, 1)",
                    "INSERT INTO clipboard VALUES ('', 736248200, NULL, NULL, 0)",
                    "INSERT INTO clipboard VALUES ('undated', NULL, 'Gone', '/nowhere/Gone.app', 0)"});
    // The sync folder moves Alfred's settings away from their usual place; its "~" stands for the
    // test home, so the settings are looked for below x there.
    propertyList(homeFile("Library/Preferences/com.runningwithcrayons.Alfred-Preferences.plist"),
                 dictionary({{"syncfolder", plist_new_string("~/x")}}));
    propertyList(homeFile("x/Alfred.alfredpreferences/preferences/features/clipboard/prefs.plist"),
                 dictionary({{"persistFor", plist_new_uint(3)}}));

    AlfredSource alfred;
    EXPECT_TRUE(alfred.isInstalled(environment));
    const ImportSurvey survey = alfred.survey(environment);
    // A, B and the undated text make 3, the repeated A counting once. The picture is the 1
    // skipped; the empty text is in neither figure.
    EXPECT_EQ(survey.count, 3);
    EXPECT_EQ(survey.skipped, 1);
    // The date of the second A, 200 seconds before the first: a repeated row still widens the
    // range, while the older picture and the empty row do not.
    EXPECT_EQ(survey.oldest, utc(2024, 5, 1, 9, 26, 40));
    // The undated row leaves the range alone, although reading it gives it the present time.
    EXPECT_EQ(survey.newest, utc(2024, 5, 1, 9, 30));
    EXPECT_EQ(survey.retention, RetentionPeriod::quarter);
    // A database given by path says nothing of Alfred's own settings.
    EXPECT_FALSE(alfred.survey(environment, path).retention);

    const std::vector<Entry> entries = alfred.read(environment);
    EXPECT_EQ(texts(entries), (QStringList{"A", "B", "undated"}));
    // The repeated text keeps the later of its two dates.
    EXPECT_EQ(entries[0].current().date, utc(2024, 5, 1, 9, 30));
    EXPECT_EQ(entries[0].current().app, (SourceApp{"com.example.notes", "Notes"}));
    // Its bundle path leads nowhere, so the entry names no application even though the row gives
    // the name "Gone".
    EXPECT_FALSE(entries[2].current().app);
    EXPECT_EQ(entries[2].current().date, now);
    EXPECT_TRUE(entries[0].name.isEmpty());
    EXPECT_FALSE(entries[0].current().source);
    EXPECT_TRUE(scratchIsClean());

    propertyList(homeFile("x/Alfred.alfredpreferences/preferences/features/clipboard/prefs.plist"),
                 dictionary({{"persistFor", plist_new_uint(4)}}));
    // A persistFor of 3 was read as a quarter above; 4 matches no period and gives none, not a
    // nearby one.
    EXPECT_FALSE(AlfredSource::retention(environment));
}

// Two different failures: with no database at the path the file cannot be read, while a file there
// that is no database has the wrong shape. The last check makes sure the scratch copy goes even
// when opening it fails.
TEST_F(ImportTest, AlfredRefusals)
{
    AlfredSource alfred;
    EXPECT_FALSE(alfred.isInstalled(environment));
    EXPECT_EQ(failure([&] { (void)alfred.read(environment); }), "Could not read clipboard.alfdb.");
    writeFile(homeFile("Library/Application Support/Alfred/Databases/clipboard.alfdb"), "not a database");
    EXPECT_EQ(failure([&] { (void)alfred.survey(environment); }),
              "Alfred's history is not in the shape this app knows how to read.");
    EXPECT_TRUE(scratchIsClean());
}

// Item 1 holds its text under two types and must come out once. Item 3 has a picture beside its
// text and counts as text. Items 2 and 4, a lone picture and bytes that are not valid UTF-8, give
// no entry, and only one of them counts as skipped.
TEST_F(ImportTest, Maccy)
{
    const QStringList candidates = MaccySource::candidatePaths(environment);
    const char* schema[] = {
        "CREATE TABLE ZHISTORYITEM (Z_PK INTEGER PRIMARY KEY, ZLASTCOPIEDAT REAL, ZAPPLICATION TEXT)",
        "CREATE TABLE ZHISTORYITEMCONTENT (ZITEM INTEGER, ZTYPE TEXT, ZVALUE BLOB)",
        "INSERT INTO ZHISTORYITEM VALUES (1, 736248600, 'com.example.notes')",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (1, 'public.utf8-plain-text', CAST('hello' AS BLOB))",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (1, 'NSStringPboardType', CAST('hello' AS BLOB))",
        "INSERT INTO ZHISTORYITEM VALUES (2, 736248500, 'Safari')",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (2, 'public.png', X'89504E47')",
        "INSERT INTO ZHISTORYITEM VALUES (3, 736248400, 'org.gone.App')",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (3, 'public.png', X'89504E47')",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (3, 'public.utf8-plain-text', CAST('with a picture' AS BLOB))",
        "INSERT INTO ZHISTORYITEM VALUES (4, 736248300, 'Safari')",
        "INSERT INTO ZHISTORYITEMCONTENT VALUES (4, 'public.utf8-plain-text', X'C328FFFE')",
    };
    MaccySource maccy;
    EXPECT_FALSE(maccy.isInstalled(environment));
    // Unlike Alfred, a missing history is reported as not being where it is looked for, with no
    // file name.
    EXPECT_EQ(failure([&] { (void)maccy.read(environment); }), "Maccy's history is not where this app knows to look for it.");

    // The helper takes a braced list and not an array, so each statement is run through a
    // connection of its own; the file keeps the tables from one to the next.
    for (const char* sql : schema)
        database(candidates[1], {sql});
    // The first candidate does not exist yet, so the second is chosen.
    EXPECT_EQ(MaccySource::databasePath(environment), candidates[1]);
    // The fixture looks into this map whenever it is asked, so the name may be added after the
    // environment was built.
    desktopApps["com.example.notes"] = "Notes";

    const ImportSurvey survey = maccy.survey(environment);
    EXPECT_EQ(survey.count, 2);
    EXPECT_EQ(survey.skipped, 1);
    const std::vector<Entry> entries = maccy.read(environment);
    EXPECT_EQ(texts(entries), (QStringList{"hello", "with a picture"}));
    EXPECT_EQ(entries[0].current().app, (SourceApp{"com.example.notes", "Notes"}));
    // No installed application has this identifier, so the identifier also serves as the name.
    EXPECT_EQ(entries[1].current().app, (SourceApp{"org.gone.App", "org.gone.App"}));
    EXPECT_EQ(entries[0].current().date, utc(2024, 5, 1, 9, 30));

    // The sandbox container wins when both are there.
    database(candidates[0], {schema[0], schema[1], "INSERT INTO ZHISTORYITEM VALUES (1, 1, NULL)",
                             "INSERT INTO ZHISTORYITEMCONTENT VALUES (1, 'public.utf8-plain-text', CAST('sandboxed' AS BLOB))"});
    // The same source object now reads the other database, so the path is looked up at each read
    // and not kept.
    EXPECT_EQ(texts(maccy.read(environment)), QStringList{"sandboxed"});
    EXPECT_TRUE(scratchIsClean());
}

// Flycut stores no dates, so the clippings get theirs from their place in the list: the first is
// dated now, the next a second earlier. The application is found whether its bundle is given as a
// file URL or as a plain path.
TEST_F(ImportTest, Flycut)
{
    const QString app = bundle("Notes", "com.example.notes");
    const QStringList candidates = FlycutSource::candidatePaths(environment);
    // Makes new nodes at each call. A dictionary or array owns what is put into it, and
    // propertyList frees the whole tree once written, so a clipping can be used neither twice nor
    // in the next round.
    const auto clip = [](const char* text, plist_t url = nullptr) {
        plist_t c = dictionary({{"Contents", plist_new_string(text)}, {"AppLocalizedName", plist_new_string("Notes")}});
        if (url)
            plist_dict_set_item(c, "AppBundleURL", url);
        return c;
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        propertyList(candidates[1],
                     dictionary({{"store", dictionary({{"jcList", array({clip("A", plist_new_string(qPrintable("file://" + app))),
                                                                          clip("B", plist_new_string(qPrintable(app))),
                                                                          clip("A"), clip("")})}})}}),
                     binary);
        FlycutSource flycut;
        EXPECT_TRUE(flycut.isInstalled(environment));
        const std::vector<Entry> entries = flycut.read(environment);
        EXPECT_EQ(texts(entries), (QStringList{"A", "B"}));
        EXPECT_EQ(entries[0].current().date, now);
        EXPECT_EQ(entries[1].current().date, now.addSecs(-1));
        EXPECT_EQ(entries[0].current().app, (SourceApp{"com.example.notes", "Notes"}));
        EXPECT_EQ(entries[1].current().app, entries[0].current().app);
        const ImportSurvey survey = flycut.survey(environment);
        EXPECT_EQ(survey.newest, now);
        // The repeated "A" and the empty clipping take up no second of their own; otherwise the
        // oldest date would be two or three seconds back.
        EXPECT_EQ(survey.oldest, now.addSecs(-1));
    }

    // An empty list is a valid history with nothing in it and gives a survey of defaults, while a
    // store of the wrong type is a failure.
    propertyList(candidates[1], dictionary({{"store", dictionary({{"jcList", array({})}})}}));
    EXPECT_EQ(FlycutSource().survey(environment), ImportSurvey{});
    propertyList(candidates[1], dictionary({{"store", plist_new_string("no")}}));
    EXPECT_EQ(failure([&] { (void)FlycutSource().read(environment); }),
              "Flycut's history is not in the shape this app knows how to read.");
    // A file where Flycut keeps it that holds nothing, or is cut off, is told as it is.
    writeFile(candidates[1], "");
    EXPECT_EQ(failure([&] { (void)FlycutSource().read(environment); }), "Flycut's history file is empty.");
    writeFile(candidates[1], "\x01\x02 not a property list");
    EXPECT_EQ(failure([&] { (void)FlycutSource().read(environment); }),
              "Flycut's history file is damaged: it cannot be read as a property list.");
    // Well formed as far as it goes but cut off inside the first clipping; it is refused as
    // damaged and not read as an empty list.
    writeFile(candidates[1], R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>store</key><dict><key>jcList</key><array><dict>)");
    EXPECT_EQ(failure([&] { (void)FlycutSource().read(environment); }),
              "Flycut's history file is damaged: it cannot be read as a property list.");
}

// CopyQ is set up first yet comes second, so the order is that of the sources. Alfred's table here
// lacks most of its columns: being installed depends on the file being there, not on its shape.
TEST_F(ImportTest, InstalledSourcesKeepTheirOrder)
{
    EXPECT_TRUE(ImportSources::installed(environment).empty());
    desktopApps["com.github.hluk.copyq"] = "CopyQ";
    database(AlfredSource::databasePath(environment), {"CREATE TABLE clipboard (item TEXT)"});
    QStringList ids;
    for (const auto& source : ImportSources::installed(environment))
        ids.append(source->id());
    EXPECT_EQ(ids, (QStringList{"alfred", "copyq"}));
}

namespace {

/// Reads every text the Mac sources look for, at any depth.
int readTexts(const PropertyList::Node& node, int depth = 0)
{
    // The depth limit ends the walk even in a list that holds itself; nodes more than 8 levels
    // down count as nothing, as does a node that is not there.
    if (!node || depth > 8)
        return 0;
    // Each node is asked for its text, then for its elements by index and by key, whatever its
    // type, so the accessors are also tried on nodes they do not fit.
    int read = node.string() ? 1 : 0;
    for (std::uint32_t i = 0; i < node.size(); ++i)
        read += readTexts(node.at(i), depth + 1);
    for (const char* key : {"store", "jcList", "Contents", "AppBundleURL", "AppLocalizedName", "syncfolder"})
        read += readTexts(node[key], depth + 1);
    return read;
}

} // namespace

TEST(PropertyLists, AStringHoldingANulIsReadNotFatal)
{
    // Found by fuzzing: the library's copying string reader aborts the program on such a string.
    const auto list = PropertyList::dictionary(
        qbtest::readFile(QStringLiteral(QB_SOURCE_DIR "/fuzz/corpus/PropertyList/string-with-nul.plist")));
    // Stops here on a failed parse, as the next line uses the value.
    ASSERT_TRUE(list.ok());
    // Above zero means that a text really came out of the list; merely surviving the parse would
    // not show that.
    EXPECT_GT(readTexts(list.value().root()), 0);
}

// Each file is small or plain on disk and ruinous to walk naively: recursion runs out of stack at
// 200,000 levels, and a cycle has no end. Both survey and read must refuse it with the same
// sentence, since either may be the first to open it.
TEST_F(ImportTest, HostileFlycutFilesAreRefusedNotFatal)
{
    const QString path = FlycutSource::candidatePaths(environment)[1];
    const QString damaged = "Flycut's history file is damaged: it cannot be read as a property list.";
    // The shared text is the case for this one: the file holds about 1 MB of text and 400 KB of
    // references, but with a copy of the text for each of the 100,000 clippings it would come to
    // some 100 GB.
    const QString tooLarge = "Flycut's history would take more than 86 MB of memory to read, so it is not read.";
    const struct {
        const char* name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {"200,000 nested lists in XML", plists::nestedXml(200000), damaged},
        {"a binary chain of 200,000 one-element lists", plists::nestedBinary(200000), damaged},
        {"a binary list that holds itself", plists::cyclicBinary(), damaged},
        {"a 1 MB text shared by 100,000 clippings", plists::sharedBinary(100000, 1 << 20), tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writeFile(path, c.bytes));
        FlycutSource flycut;
        EXPECT_EQ(failure([&] { (void)flycut.survey(environment); }), c.failure);
        EXPECT_EQ(failure([&] { (void)flycut.read(environment); }), c.failure);
    }
    // Sharing within bounds is read, each clipping once.
    ASSERT_TRUE(writeFile(path, plists::sharedBinary(1000, 1 << 10)));
    // A thousand references to 1 KB come to about 1 MB even when copied out, well under the limit.
    // All the clippings have the same text, so one entry remains.
    EXPECT_EQ(texts(FlycutSource().read(environment)), QStringList{QString(1 << 10, 'x')});
}

// The settings only tell the retention, so when they cannot be read the survey still counts the
// history and merely leaves the period out.
TEST_F(ImportTest, HostileAlfredSettingsGiveNoRetention)
{
    database(AlfredSource::databasePath(environment),
             {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
              "INSERT INTO clipboard VALUES ('A', 736248600, NULL, NULL, 0)"});
    // The usual place of the settings, used when the main preferences name no other folder.
    const QString settings = homeFile("Library/Application Support/Alfred/Alfred.alfredpreferences/preferences/features/"
                                      "clipboard/prefs.plist");
    const QString main = homeFile("Library/Preferences/com.runningwithcrayons.Alfred-Preferences.plist");
    const struct {
        const char* name;
        QByteArray main;
        QByteArray settings;
    } cases[] = {
        {"settings nested 200,000 deep", {}, plists::nestedXml(200000)},
        {"settings in a binary chain", {}, plists::nestedBinary(200000)},
        {"settings that share a 1 MB text 100,000 times", {}, plists::sharedBinary(100000, 1 << 20)},
        {"main preferences nested 200,000 deep, settings as above", plists::nestedXml(200000), plists::nestedXml(200000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case left behind; a case with no bytes for the main preferences
        // means that the file is absent, not empty.
        QFile::remove(main);
        if (!c.main.isEmpty()) {
            ASSERT_TRUE(writeFile(main, c.main));
        }
        ASSERT_TRUE(writeFile(settings, c.settings));
        const ImportSurvey survey = AlfredSource().survey(environment);
        EXPECT_EQ(survey.count, 1);
        EXPECT_FALSE(survey.retention);
        EXPECT_TRUE(scratchIsClean());
    }
    // Main preferences that cannot be read leave the settings at their usual place.
    ASSERT_TRUE(writeFile(main, plists::nestedBinary(200000)));
    propertyList(settings, dictionary({{"persistFor", plist_new_uint(1)}}));
    // The week can only have come from the settings file just written, so the unreadable main
    // preferences did not stop the search.
    EXPECT_EQ(AlfredSource::retention(environment), RetentionPeriod::week);
}

// Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
// here does, so a source that opened one would hang the test instead of failing it.
TEST_F(ImportTest, SpecialFilesAreNeverOpened)
{
    const auto fifo = [&](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        // mkfifo fails if anything exists at the path, so an earlier file has to go first.
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    };
    const QString alfred = AlfredSource::databasePath(environment);
    fifo(alfred);
    EXPECT_EQ(failure([&] { (void)AlfredSource().survey(environment); }), "Could not read clipboard.alfdb.");
    EXPECT_TRUE(scratchIsClean());

    // A FIFO beside a real database, or in place of the settings, is passed over.
    QFile::remove(alfred);
    database(alfred, {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
                      "INSERT INTO clipboard VALUES ('A', 736248600, NULL, NULL, 0)"});
    // SQLite keeps its write-ahead log under this name beside the database, so it is a file that
    // goes with the history and might be opened along with it.
    fifo(alfred + "-wal");
    fifo(homeFile("Library/Application Support/Alfred/Alfred.alfredpreferences/preferences/features/clipboard/prefs.plist"));
    fifo(homeFile("Library/Preferences/com.runningwithcrayons.Alfred-Preferences.plist"));
    const ImportSurvey survey = AlfredSource().survey(environment);
    // The row is still read from the database itself; only the retention is missing, since both
    // preference files are FIFOs.
    EXPECT_EQ(survey.count, 1);
    EXPECT_FALSE(survey.retention);
    EXPECT_TRUE(scratchIsClean());

    const QString maccy = MaccySource::candidatePaths(environment)[1];
    fifo(maccy);
    // The candidate is still chosen and then fails by name, whereas Flycut below treats a FIFO as
    // no history at all.
    EXPECT_EQ(failure([&] { (void)MaccySource().survey(environment); }), "Could not read Storage.sqlite.");
    EXPECT_TRUE(scratchIsClean());

    fifo(FlycutSource::candidatePaths(environment)[1]);
    EXPECT_EQ(failure([&] { (void)FlycutSource().survey(environment); }),
              "Flycut's history is not where this app knows to look for it.");

    // A clipping's application bundle whose Info.plist is a FIFO names no application.
    const QString app = root.filePath("Apps/Odd.app");
    fifo(app + "/Contents/Info.plist");
    EXPECT_FALSE(importing::bundleIdentifier(app));
}

// Three rows come down to one entry: the first is cut to "abc", the second repeats it with an
// earlier date, and the third is cut to nothing and dropped like any empty text.
TEST_F(ImportTest, AlfredTextEndsAtItsFirstNul)
{
    // The NUL is made by SQL's char(0), because the statement itself is passed as a C string and
    // would end at a NUL written into it.
    database(AlfredSource::databasePath(environment),
             {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
              "INSERT INTO clipboard VALUES ('abc'||char(0)||'def', 736248600, NULL, NULL, 0)",
              "INSERT INTO clipboard VALUES ('abc', 736248500, NULL, NULL, 0)",
              "INSERT INTO clipboard VALUES (char(0)||'hidden', 736248400, NULL, NULL, 0)"});
    // The second row's text is the first's; the third is empty.
    EXPECT_EQ(texts(AlfredSource().read(environment)), QStringList{"abc"});
}
