/*
 * Checks how a file the user picks becomes history entries, whether it holds a JSON list, this
 * application's own history or plain lines. Most tests pass bytes straight to
 * `FileSource::entries` or `reading`; the others write a file and go through `survey` or `read`,
 * which add the finding and opening of it. The rules under test are what counts as text, date and
 * application, which input is refused and with what words, and what a damaged or partly supported
 * file reports as left out. Alfred's database joins in where dates are brought into range.
 */
#include "ImportFixture.h"
#include "import/FileSource.h"
#include "import/MacSources.h"
#include "store/HistoryFile.h"

#include <sys/stat.h>

using namespace qb;
using namespace qbtest;

namespace {

// What one imported entry must hold. The position in the list matters, since an entry without a
// date of its own is dated by it.
struct Expected {
    QString text;
    std::optional<QDateTime> date; // nothing: the made-up date of its position
    // Left empty, it means the entry must have no application at all, not that the check is
    // skipped.
    std::optional<QString> app = std::nullopt;
};

} // namespace

// The cases fix how forgiving the reader is. Inside a list, numbers, nulls and empty lists are
// passed over, but a file that is just "42" is one line of text. Lines lose the white space around
// them and blank ones are dropped. Repeated texts come in once, also when an accented letter is
// written as one character in one place and as letter plus accent in the other.
TEST_F(ImportTest, FileContents)
{
    // The same instant as 1714555800 seconds since 1970 and as 11:30 at two hours ahead of UTC, so
    // three notations must agree on it.
    const QDateTime moment(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc());
    // The first date key present settles the matter: "yesterday" is unreadable, and the good
    // timestamp beside it is not tried. A date without a zone is not taken either. Text keys are
    // more lenient: an empty value or a number under one key lets the next one answer. "Safari" is
    // no identifier and gives no application, while an empty "app" passes on to "source". Of an
    // own history entry the first version alone comes in.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<Expected> entries;
    } cases[] = {
        {"texts", R"(["a", "", "a"])", {{"a", std::nullopt}}},
        {"date forms",
         R"([{"text":"z","date":"2024-05-01T09:30:00Z"},{"text":"y","date":"2024-05-01T09:30:00.250Z"},)"
         R"({"text":"x","date":1714555800},{"text":"w","date":"2024-05-01T11:30:00+02:00"}])",
         {{"z", moment}, {"y", moment.addMSecs(250)}, {"x", moment}, {"w", moment}}},
        {"first date key decides",
         R"([{"text":"v","date":"yesterday","timestamp":1714555800},{"text":"u","date":true},{"text":"t","date":"2024-05-01T09:30:00"}])",
         {{"v", std::nullopt}, {"u", std::nullopt}, {"t", std::nullopt}}},
        {"loose keys", R"([{"value":"","text":"taken"},{"contents":5,"string":"later key"},{"nothing":"here"},42,null,[]])",
         {{"taken", std::nullopt}, {"later key", std::nullopt}}},
        {"apps", R"([{"text":"s","app":"com.apple.Safari"},{"text":"r","app":"Safari"},{"text":"q","app":"","source":"org.x.Y"}])",
         {{"s", std::nullopt, "com.apple.Safari"}, {"r", std::nullopt}, {"q", std::nullopt, "org.x.Y"}}},
        {"own history",
         R"([{"versions":[{"value":"newest","date":"2024-05-01T09:30:00Z","app":{"bundleIdentifier":"org.a.B","name":"B"}},{"value":"older"}]},)"
         R"({"versions":[{"value":"newest"}]},{"versions":[{"value":""}]},{"versions":[]}])",
         {{"newest", moment, "org.a.B"}}},
        {"lines", " first\t\n\n second \n", {{"first", std::nullopt}, {"second", std::nullopt}}},
        {"CR LF lines", "one\r\ntwo\r\n", {{"one", std::nullopt}, {"two", std::nullopt}}},
        {"a bare number is a line", "42", {{"42", std::nullopt}}},
        {"canonically equal texts once", "caf\xC3\xA9\ncafe\xCC\x81\n", {{QString::fromUtf8("caf\xC3\xA9"), std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name stays "f.json" even for the cases made of lines: the content decides how the
        // bytes are read, not the ending.
        const std::vector<Entry> entries = FileSource::entries(c.bytes, "f.json", environment);
        // Stops here on a wrong count, because the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].value(), c.entries[i].text);
            // The made-up date is now less one second for each entry before it: "later key" is the
            // second entry kept, so it gets now minus one second.
            EXPECT_EQ(entries[i].current().date, c.entries[i].date.value_or(now.addSecs(-qint64(i))));
            // The identifier is expected as the name too, even for the own history entry whose
            // file gives the name "B".
            if (c.entries[i].app)
                EXPECT_EQ(entries[i].current().app, (SourceApp{*c.entries[i].app, *c.entries[i].app}));
            else
                EXPECT_FALSE(entries[i].current().app);
        }
    }
}

TEST_F(ImportTest, FileJsonNestedDownToTheDepthLimitIsJsonAllTheSame)
{
    for (const int depth : qbtest::jsonDepths) {
        SCOPED_TRACE(depth);
        // The list and its item are two levels.
        const QByteArray bytes = R"([{"text":"deep","extra":)" + qbtest::nestedArrays(depth - 2) + "}]";
        // The limit itself still passes: at 1000 the list and item hold 998 nested arrays. One
        // level more has to be an error that names the depth, not a fall back to lines of text.
        if (depth <= 1000) {
            const std::vector<Entry> entries = FileSource::entries(bytes, "f.json", environment);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].value(), "deep");
        } else {
            EXPECT_EQ(failure([&] { (void)FileSource::entries(bytes, "f.json", environment); }),
                      "“f.json” is nested too deeply to import (more than 1000 levels).");
        }
    }
}

TEST_F(ImportTest, FileRefusals)
{
    // The file's name takes the place that an application's name has in the other sources'
    // messages.
    const QString unreadable = "f.txt's history is not in the shape this app knows how to read.";
    // Valid JSON that yields no entry is refused and not imported as lines, and so is a file of
    // nothing but white space.
    for (const QByteArray& bytes : {QByteArray(R"({"text":"an object, not a list"})"), QByteArray("[]"),
                                    QByteArray(R"([1, null, {"text":""}])"), QByteArray("\xFF\xFE\x00binary", 9),
                                    QByteArray(" \n\t\n")})
        EXPECT_EQ(failure([&] { (void)FileSource::entries(bytes, "f.txt", environment); }), unreadable) << bytes.toStdString();

    // A file that is not there gets another message than one that cannot be understood.
    EXPECT_EQ(failure([&] { (void)FileSource(root.filePath("missing.txt")).read(environment); }),
              "missing.txt's history is not where this app knows to look for it.");
    // The id is made from the path alone; nothing has been written there.
    EXPECT_EQ(FileSource(root.filePath("x/f.txt")).id(), "file:" + root.filePath("x/f.txt"));
    EXPECT_FALSE(FileSource(root.filePath("f.txt")).isInstalled(environment));
}

TEST_F(ImportTest, FileSurveyTakesTheEarliestAndLatest)
{
    const QString path = root.filePath("h.json");
    // The dates are out of order on purpose: the latest stands in the middle and the earliest
    // last, so taking the first and last entries would give wrong ends.
    writeFile(path, R"([{"text":"b","date":"2024-05-01T09:30:00Z"},{"text":"a","date":"2024-06-01T09:30:00Z"},{"text":"c","date":"2023-01-01T00:00:00Z"}])");
    const ImportSurvey survey = FileSource(path).survey(environment);
    EXPECT_EQ(survey.count, 3);
    EXPECT_EQ(survey.oldest, QDateTime(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(survey.newest, QDateTime(QDate(2024, 6, 1), QTime(9, 30), QTimeZone::utc()));
}

TEST_F(ImportTest, DatesBeyondTheHistoryFileAreClampedOnceAtImport)
{
    // Year 21933, and a year before the first, as numbers and as reference-date stamps: each
    // entry's date is one the history file writes and reads back unchanged.
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    // The early stamp lies about 2,218 years before its starting point, which falls before year 1
    // whether counted from 1970 or from 2001.
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    database(root.filePath("clipboard.alfdb"),
             {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
              "INSERT INTO clipboard VALUES ('late', 630000000000, NULL, NULL, 0)",
              "INSERT INTO clipboard VALUES ('early', -70000000000, NULL, NULL, 0)"});
    const struct {
        const char* name;
        // A function for each case, so that both sources go through the same checks.
        std::function<std::vector<Entry>()> read;
        std::vector<QDateTime> dates;
    } cases[] = {
        {"file, seconds since 1970",
         [&] { return FileSource::entries(R"([{"text":"late","date":630000000000},{"text":"early","date":-70000000000}])", "f", environment); },
         {last, first}},
        {"Alfred", [&] { return AlfredSource().read(environment, root.filePath("clipboard.alfdb")); }, {last, first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Entry> entries = c.read();
        ASSERT_EQ(entries.size(), c.dates.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].current().date, c.dates[i]);
        // Limiting the date only when writing would pass a look at the file, but the entry in
        // memory would then differ from the one read back.
        const auto reread = HistoryFile::decode(HistoryFile::encode(entries));
        // The result is dereferenced below, so a failed decoding has to end the test here.
        ASSERT_TRUE(reread.has_value());
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ((*reread)[i].current().date, c.dates[i]);
    }
    // The survey must show the date that the import will give, not the one in the database.
    EXPECT_EQ(AlfredSource().survey(environment, root.filePath("clipboard.alfdb")).newest, last);
}

TEST_F(ImportTest, AChosenSpecialFileIsNeverOpened)
{
    const QString path = root.filePath("history.fifo");
    // Nobody opens the other end of this pipe, so opening it for reading would wait forever: a
    // mistake here shows as a hanging test. The kind of file has to be checked first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(failure([&] { (void)FileSource(path).survey(environment); }),
              "history.fifo's history is not where this app knows to look for it.");
}

namespace {

/// A history file of this application's own, written one member to a line as an editor shows it.
QByteArray prettyHistory(const std::vector<Entry>& entries) { return json::writePretty(json::parse(HistoryFile::encode(entries))); }

// The number is padded to four digits, so that searching for "file item 0500" finds one entry and
// nothing else. No dates are set.
std::vector<Entry> textEntries(int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(Entry{.versions = {EntryVersion{.value = QStringLiteral("file item %1").arg(i, 4, 10, QChar(u'0'))}}});
    return entries;
}

} // namespace

TEST_F(ImportTest, ATruncatedJsonHistoryIsToldAsDamagedWithItsWholeEntries)
{
    // With 501 entries, numbered 0000 to 0500, losing the last leaves exactly 500 whole ones.
    const QByteArray whole = prettyHistory(textEntries(501));
    // Cut in the middle of the last entry, as a copy that stopped short leaves it.
    const qsizetype cut = whole.indexOf("file item 0500") - 40;
    const QByteArray truncated = whole.left(cut);
    const ImportReading reading = FileSource::reading(truncated, "history.json", environment);
    ASSERT_EQ(reading.entries.size(), 500u);
    EXPECT_EQ(reading.entries.front().value(), "file item 0000");
    EXPECT_EQ(reading.entries.back().value(), "file item 0499");
    // The entry that breaks off begins on the line after the last whole one ends.
    const qsizetype damagedLine = whole.left(whole.lastIndexOf("\n  {", cut)).count('\n') + 2;
    ASSERT_EQ(reading.leftOut.size(), 1);
    // `damagedLine` adds two to the newlines counted: one for the newline right before the brace,
    // which `left` cuts off, and one because lines count from 1. The number is written the way the
    // locale groups digits, as the message does.
    EXPECT_EQ(reading.leftOut[0], QStringLiteral("everything from line %1 on, where the file is damaged").arg(QLocale().toString(damagedLine)));

    const QString path = root.filePath("history.json");
    writeFile(path, truncated);
    const ImportSurvey survey = FileSource(path).survey(environment);
    EXPECT_EQ(survey.count, 500);
    // What the user is told before importing has to match what the import then leaves out.
    EXPECT_EQ(survey.leftOut, reading.leftOut);

    // Damaged before its first whole entry, or in the middle, it is refused as damaged; never lines of text.
    const struct {
        QByteArray bytes;
        // Null where a whole item stands before the damage: those cases import something and are
        // checked by their entries instead.
        const char* failure;
    } refused[] = {
        {whole.left(whole.indexOf("file item 0000")), "“f.json” is a damaged JSON list: it stops making sense at line 2, and holds no whole item before that."},
        {"[\n  \"a\",\n  \"b\" \"c\",\n  \"d\"\n]", nullptr},
        {"[{\"text\": \"x\"}}, {\"text\": \"y\"}]", nullptr},
    };
    EXPECT_EQ(failure([&] { (void)FileSource::entries(refused[0].bytes, "f.json", environment); }), refused[0].failure);
    const ImportReading middle = FileSource::reading(refused[1].bytes, "f.json", environment);
    // "b" is complete in itself, but no comma or bracket follows it, so it belongs to the damaged
    // part and only "a" is kept.
    EXPECT_EQ(texts(middle.entries), QStringList{"a"});
    EXPECT_EQ(middle.leftOut, QStringList{"everything from line 3 on, where the file is damaged"});
    // The extra brace comes after a whole object, so "x" is kept and "y", behind the damage, is
    // not.
    EXPECT_EQ(texts(FileSource::entries(refused[2].bytes, "f.json", environment)), QStringList{"x"});

    // Text that only begins with a bracket is still lines.
    EXPECT_EQ(texts(FileSource::entries("[x] milk\n[ ] bread\n", "f.txt", environment)), (QStringList{"[x] milk", "[ ] bread"}));
}

TEST_F(ImportTest, OwnHistoryFileSaysWhatItLeavesOut)
{
    // Each entry gets something the import drops, so that every line of the report has one entry
    // behind it. The third stays plain and must not be counted.
    std::vector<Entry> entries = textEntries(3);
    entries[0].pinnedAt = now;
    // Appended behind the current version, so "file item 0001" is still the text that comes in.
    entries[1].versions.append(EntryVersion{.value = QStringLiteral("older")});
    entries[1].current().formatting = Formatting{{{QStringLiteral("public.html"), "<b>x</b>"}}};
    Entry files{.versions = {EntryVersion{.value = QStringLiteral("/tmp/a"), .files = FileList{{QStringLiteral("/tmp/a")}}}}};
    entries.push_back(files);
    // Two entries with an image and no text: they cannot come in at all, so they are counted in
    // `skipped` and not described in `leftOut`.
    for (int i = 0; i < 2; ++i)
        entries.push_back(Entry{.versions = {EntryVersion{.image = StoredImage{.type = QStringLiteral("public.png"),
                                                                               .file = QStringLiteral("%1.png").arg(i)}}}});
    const ImportReading reading = FileSource::reading(HistoryFile::encode(entries), "history.json", environment);
    // The file list arrives as its path in plain text, after the three texts and in the file's own
    // order.
    EXPECT_EQ(texts(reading.entries), (QStringList{"file item 0000", "file item 0001", "file item 0002", "/tmp/a"}));
    EXPECT_EQ(reading.skipped, 2);
    EXPECT_EQ(reading.leftOut, (QStringList{"the pins of 1 entry", "the earlier versions of 1 entry",
                                            "the formatting (HTML, RTF) of 1 entry",
                                            "the file lists of 1 entry, which come in as text"}));
}
