/*
 * Checks the helpers shared by history imports, and SQLiteDatabase, which works on a copy of a
 * database placed in the temporary folder. Queries hand their rows to a callback, and column
 * values are optional. The copy lives as long as the object, so checks that the folder is empty
 * come after a failed construction or the end of a scope, while checks on the scratch folder
 * itself need the object alive.
 */
#include "ImportFixture.h"
#include "import/SQLiteDatabase.h"

using namespace qb;
using namespace qbtest;

TEST(ImportBasics, MadeUpTimesAndFailureTexts)
{
    const QDateTime t(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc());
    EXPECT_TRUE(importing::orderedTimes(0, t).empty());
    EXPECT_TRUE(importing::orderedTimes(-2, t).empty());
    // The times run backwards from the given one, a second apart: 08:00:00, 07:59:59, 07:59:58. A
    // count of zero or less gives no times.
    EXPECT_EQ(importing::orderedTimes(3, t), (std::vector<QDateTime>{t, t.addSecs(-1), t.addSecs(-2)}));

    EXPECT_EQ(ImportFailure::notFound("Maccy").description(), "Maccy's history is not where this app knows to look for it.");
    EXPECT_EQ(ImportFailure::unreadable("f.txt").description(),
              "f.txt's history is not in the shape this app knows how to read.");
    EXPECT_EQ(ImportFailure::notRunning("CopyQ").description(),
              "CopyQ has to be running for its history to be read. Start it and try again.");
    EXPECT_EQ(ImportFailure::refused("Exactly this.").description(), "Exactly this.");

    // The number is seconds since the start of 2001 in UTC: 8,521 days reach 1 May 2024, the
    // remaining 34,200 seconds are 9:30, and .25 gives the 250 milliseconds.
    EXPECT_EQ(importing::fromReferenceDate(736248600.25),
              QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 250), QTimeZone::utc()));
    // Numbers that no date can hold, and NaN, give an empty optional.
    EXPECT_FALSE(importing::fromReferenceDate(1e300));
    EXPECT_FALSE(importing::fromReferenceDate(std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(ImportTest, CopiesAreReadAndAlwaysRemoved)
{
    EXPECT_EQ(failure([&] { SQLiteDatabase(root.filePath("nothing/here.db"), environment.temporaryFolder); }),
              "Could not read here.db.");
    EXPECT_TRUE(scratchIsClean());

    const QString junk = root.filePath("junk.db");
    writeFile(junk, "this is not a database at all, just some words");
    {
        // SQLite does not look at a file's contents until they are needed, so junk opens,
        // hasTable() answers false, and the failure first shows in the query. The inner scope
        // destroys the copy before the folder is checked.
        SQLiteDatabase copy(junk, environment.temporaryFolder);
        EXPECT_FALSE(copy.hasTable("clipboard"));
        EXPECT_NE(failure([&] { copy.query("SELECT 1 FROM clipboard", [](const SQLiteDatabase::Row&) {}); }), "no failure");
        copy.close();
        // Closing twice is allowed; a query after it fails with its own message.
        copy.close();
        EXPECT_EQ(failure([&] { copy.query("SELECT 1", [](const SQLiteDatabase::Row&) {}); }), "The database is closed.");
    }
    EXPECT_TRUE(scratchIsClean());

    const QString path = root.filePath("n.db");
    database(path, {"CREATE TABLE t (a INTEGER, b REAL, c TEXT, d BLOB)", "INSERT INTO t VALUES (NULL, NULL, NULL, NULL)"});
    SQLiteDatabase copy(path, environment.temporaryFolder);
    // Counted because the expectations inside the callback would pass unnoticed if no row came.
    int rows = 0;
    copy.query("SELECT a, b, c, d FROM t", [&](const SQLiteDatabase::Row& row) {
        ++rows;
        EXPECT_FALSE(row.integer(0));
        EXPECT_FALSE(row.real(1));
        EXPECT_FALSE(row.text(2));
        EXPECT_FALSE(row.bytes(3));
    });
    EXPECT_EQ(rows, 1);
    // Scratch folders are private to this user.
    const QFileInfo scratch(QDir(environment.temporaryFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0));
    EXPECT_TRUE(scratch.fileName().startsWith("import-"));
    // In Qt's permission flags these two hex digits are the group's and the others' rights; the
    // owner's are in the higher digits.
    EXPECT_EQ(scratch.permissions() & 0x0077, 0);
}

TEST_F(ImportTest, RowsOnlyInTheWriteAheadLogAreRead)
{
    const QString path = root.filePath("wal.db");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // The truncating checkpoint moves 'old' into the main file and empties the log. With automatic
    // checkpoints off, 'new' then stays in the log, so a copy of the main file alone would lack
    // it.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", "CREATE TABLE t (x TEXT)",
                            "INSERT INTO t VALUES ('old')", "PRAGMA wal_checkpoint(TRUNCATE)", "INSERT INTO t VALUES ('new')"})
        ASSERT_EQ(sqlite3_exec(writer, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);

    SQLiteDatabase copy(path, environment.temporaryFolder);
    QStringList seen;
    copy.query("SELECT x FROM t ORDER BY rowid", [&](const SQLiteDatabase::Row& row) { seen.append(*row.text(0)); });
    EXPECT_EQ(seen, (QStringList{"old", "new"}));
    // Closed last: when the final connection closes, SQLite moves the log into the main file and
    // deletes it, leaving nothing here to prove.
    sqlite3_close(writer);
}
