#include "store/DataFile.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qb;

namespace {

constexpr char writerVariable[] = "QB_TEST_WRITE_FOREVER";

QByteArray bigContents(char fill, qsizetype size)
{
    return QByteArray(size, fill);
}
const QByteArray contentsA = bigContents('a', 24 << 20);
const QByteArray contentsB = bigContents('b', 16 << 20);

// Run as a child of the test below: this test program, started with the variable set to a path,
// writes two large contents over that path in turn until it is killed (or 30 s pass).
const bool childWriter = [] {
    const char* path = std::getenv(writerVariable);
    if (!path)
        return false;
    const QString target = QString::fromLocal8Bit(path);
    const QByteArray a = bigContents('a', 24 << 20);
    const QByteArray b = bigContents('b', 16 << 20);
    const QDeadlineTimer deadline(30000);
    for (bool useA = true; !deadline.hasExpired(); useA = !useA)
        DataFile::write(useA ? a : b, target);
    std::_Exit(0);
}();

} // namespace

TEST(DataFileRead, TellsMissingFromUnreadableFromRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.json"));
    EXPECT_EQ(DataFile::read(file).status, DataFile::Read::Status::missing);

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("config.json")));
    EXPECT_EQ(DataFile::read(file).status, DataFile::Read::Status::unreadable);
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("config.json")));

    ASSERT_TRUE(qbtest::writeFile(file, QByteArray()));
    const DataFile::Read empty = DataFile::read(file);
    EXPECT_EQ(empty.status, DataFile::Read::Status::read);
    EXPECT_TRUE(empty.bytes.isEmpty());
}

TEST(DataFileWrite, CreatesMissingFoldersAndSaysWhenItFails)
{
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/history.json"));
    EXPECT_TRUE(DataFile::write("[]", deep));
    EXPECT_EQ(qbtest::readFile(deep), QByteArray("[]"));
    EXPECT_TRUE(DataFile::write("[1]", deep));
    EXPECT_EQ(qbtest::readFile(deep), QByteArray("[1]"));

    // A file where the folder should be, and a folder where the file should be.
    ASSERT_TRUE(qbtest::writeFile(dir.filePath(QStringLiteral("plain")), "x"));
    EXPECT_FALSE(DataFile::write("[]", dir.filePath(QStringLiteral("plain/history.json"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.json")));
    EXPECT_FALSE(DataFile::write("[]", dir.filePath(QStringLiteral("taken.json"))));
}

TEST(DataFileWrite, ReplacesTheFileWholeAndLeavesNoOtherFileBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/data/config.json");
    DataFile::write("first", path);
    EXPECT_EQ(qbtest::readFile(path), "first");
    DataFile::write("second, longer", path);
    EXPECT_EQ(qbtest::readFile(path), "second, longer");
    EXPECT_EQ(QDir(dir.filePath("deep/data")).entryList(QDir::Files | QDir::Hidden), QStringList{"config.json"});
}

TEST(DataFileWrite, AFailedWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    // A file where the data folder should be: neither the folder nor the file can be made.
    ASSERT_TRUE(qbtest::writeFile(dir.filePath("blocked"), "a file"));
    DataFile::write("bytes", dir.filePath("blocked/history.json"));
    EXPECT_EQ(qbtest::readFile(dir.filePath("blocked")), "a file");
    EXPECT_FALSE(QFile::exists(dir.filePath("blocked/history.json")));
}

TEST(DataFileWrite, DamagedCopyNamesCarryTheTimeWithoutColons)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(9, 15, 42, 500), Qt::UTC);
    EXPECT_EQ(DataFile::damagedCopyName(QStringLiteral("config"), at),
              QStringLiteral("config-damaged-2025-01-31T09-15-42Z.json"));
    EXPECT_EQ(DataFile::damagedCopyName(QStringLiteral("history"), at.toOffsetFromUtc(3600)),
              QStringLiteral("history-damaged-2025-01-31T09-15-42Z.json"));
}

TEST(DataFileWrite, AWriterKilledMidWriteLeavesAWholeFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("history.json"));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(writerVariable), target);
        writer.setProcessEnvironment(environment);
        writer.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(writer.waitForStarted());
        // Once a first write has landed, the writer is busy rewriting it without a pause.
        ASSERT_TRUE(qbtest::spinUntil([&] { return QFileInfo::exists(target); }, 20000));
        QThread::msleep(40 + 35 * round);
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());

        const QByteArray found = qbtest::readFile(target);
        EXPECT_TRUE(found == contentsA || found == contentsB) << "a torn file of " << found.size() << " bytes";
    }
}
