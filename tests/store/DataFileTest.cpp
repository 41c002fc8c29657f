/*
 * Tests reading, writing and copying of data files against a real file system, with the stress on
 * what is left on disk when something goes wrong. A write has to leave the old or the new contents
 * whole and no stray file beside them, even when the process is killed or the disk takes no more.
 * ChangeWriter is fed bytes in pieces and replaces the file on commit if they differ from what it
 * holds. For the killing test this program starts itself as a child: a static initializer sees an
 * environment variable and writes in a loop instead of running tests.
 */
#include "store/DataFile.h"

#include "support/FullDisk.h"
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

#include <sys/stat.h>

using namespace qb;

namespace {

// The test that starts the child sets this variable and the initializer below looks for it. Its
// value is the path to write to.
constexpr char writerVariable[] = "QB_TEST_WRITE_FOREVER";

QByteArray bigContents(char fill, qsizetype size)
{
    return QByteArray(size, fill);
}
// The two contents differ in letter and in length, 24 MiB against 16 MiB, so a file cut short or
// mixed from both equals neither.
const QByteArray contentsA = bigContents('a', 24 << 20);
const QByteArray contentsB = bigContents('b', 16 << 20);

// Run as a child of the test below: this test program, started with the variable set to a path,
// writes two large contents over that path in turn until it is killed (or 30 s pass).
const bool childWriter = [] {
    // Runs while statics are initialized, before main and so before any test. In an ordinary run
    // the variable is unset and this returns at once.
    const char* path = std::getenv(writerVariable);
    if (!path)
        return false;
    const QString target = QString::fromLocal8Bit(path);
    const QByteArray a = bigContents('a', 24 << 20);
    const QByteArray b = bigContents('b', 16 << 20);
    // Bounds the loop in case the parent ends without killing the child.
    const QDeadlineTimer deadline(30000);
    for (bool useA = true; !deadline.hasExpired(); useA = !useA)
        DataFile::write(useA ? a : b, target);
    // Leaves without reaching main, so the child does not run the tests itself.
    std::_Exit(0);
}();

} // namespace

TEST(DataFileRead, TellsMissingFromUnreadableFromRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.json"));
    EXPECT_EQ(DataFile::read(file).status, DataFile::Read::Status::missing);

    // A folder of that name exists but cannot be read as a file, which must not be taken for
    // missing: a caller could otherwise start afresh over something that is there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("config.json")));
    EXPECT_EQ(DataFile::read(file).status, DataFile::Read::Status::unreadable);
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("config.json")));

    ASSERT_TRUE(qbtest::writeFile(file, QByteArray()));
    // An empty file and a missing one both have no bytes, so the status is what tells them apart.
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
    // The second write goes to a folder and file that exist by now, the other path through the
    // same call.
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
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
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

namespace {

/// The file's inode: a file replaced by a write gets a new one.
ino_t inodeOf(const QString& path)
{
    struct stat status {};
    // Gives 0 when the file cannot be examined.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

/// Hands the bytes to a writer in pieces of `size`, then commits.
bool writeInPieces(DataFile::ChangeWriter& writer, const QByteArray& bytes, qsizetype size)
{
    // The last piece is cut to what remains: 26 bytes in pieces of 4 make six full ones and one of
    // 2. Empty bytes skip the loop, so commit alone has to notice that the file should become
    // empty.
    for (qsizetype at = 0; at < bytes.size(); at += size)
        if (!writer.append(QByteArrayView(bytes).sliced(at, std::min(size, bytes.size() - at))))
            return false;
    return writer.commit();
}

} // namespace

// The answer of replaced() is checked against the disk: the inode must change exactly when the
// contents differ. The cases put the difference at the start, in the middle, at the end and in the
// length alone, as the writer has to notice each of them whatever came before.
TEST(DataFileChangeWriter, LeavesAFileThatHoldsTheBytesAloneAndReplacesOneThatDoesNot)
{
    const QByteArray old = "[\"first\",\"second\",\"third\"]";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool replaced;
    };
    for (const Case& c : {Case{"the same", old, false},
                          Case{"differs at the start", "{\"first\",\"second\",\"third\"]", true},
                          Case{"differs in the middle", "[\"first\",\"SECOND\",\"third\"]", true},
                          Case{"differs at the end", "[\"first\",\"second\",\"third\"}", true},
                          Case{"longer", old + " ", true},
                          Case{"shorter", old.chopped(1), true},
                          Case{"empty", "", true}}) {
        // The old contents are 26 bytes, so these sizes give single bytes, pieces that straddle
        // the differences, and everything in one call.
        for (qsizetype size : {1, 4, 1000}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size));
            QTemporaryDir dir;
            const QString path = dir.filePath("history.json");
            ASSERT_TRUE(DataFile::write(old, path));
            // Taken before the writer exists. Rewriting the file in place would keep this number,
            // so it shows a replacement that the contents alone could not.
            const ino_t before = inodeOf(path);
            DataFile::ChangeWriter writer(path);
            EXPECT_TRUE(writeInPieces(writer, c.bytes, size));
            EXPECT_EQ(writer.replaced(), c.replaced);
            EXPECT_EQ(qbtest::readFile(path), c.bytes);
            EXPECT_EQ(inodeOf(path) == before, !c.replaced);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.json"});
        }
    }
}

TEST(DataFileChangeWriter, WritesAMissingFileAndChangesNothingUntilCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/history.json");
    {
        DataFile::ChangeWriter writer(path);
        EXPECT_TRUE(writer.append("[1]"));
        EXPECT_TRUE(writer.commit());
        EXPECT_TRUE(writer.replaced());
    }
    EXPECT_EQ(qbtest::readFile(path), "[1]");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Readable and writable by the owner alone, also when the writer creates the file and its
    // folder itself.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    {
        // Dropped after differing: the file is as it was.
        DataFile::ChangeWriter writer(path);
        // Appending succeeds although the bytes already differ from the file. The writer then goes
        // out of scope without a commit, which must discard them and any file made on the way.
        EXPECT_TRUE(writer.append("[2,"));
        EXPECT_TRUE(writer.append("3]"));
    }
    EXPECT_EQ(qbtest::readFile(path), "[1]");
    EXPECT_EQ(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"history.json"});

    // A folder where the file should be: the write fails and says so.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.json"));
    DataFile::ChangeWriter blocked(dir.filePath("taken.json"));
    // The answer is left unchecked because the failure may show here or later; what counts is that
    // commit reports it.
    blocked.append("[]");
    EXPECT_FALSE(blocked.commit());
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.json")).isDir());
}

TEST(DataFileRead, InPiecesTellsTheCasesApartAndStopsWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.json");
    const QByteArray bytes = "0123456789abcdef";
    ASSERT_TRUE(qbtest::writeFile(path, bytes));
    QByteArray joined;
    int pieces = 0;
    // Sixteen bytes in pieces of 5 arrive as 5, 5, 5 and 1, hence four calls. The callback answers
    // whether to go on, and the limit of 100 is far out of reach.
    EXPECT_EQ(DataFile::readInPieces(path, 5, [&](QByteArrayView piece) {
                  joined += piece;
                  return ++pieces < 100;
              }),
              DataFile::Read::Status::read);
    EXPECT_EQ(joined, bytes);
    EXPECT_EQ(pieces, 4);

    pieces = 0;
    // The second call answers false and ends the reading. Being stopped by the caller still counts
    // as read, not as a failure.
    EXPECT_EQ(DataFile::readInPieces(path, 5, [&](QByteArrayView) { return ++pieces < 2; }), DataFile::Read::Status::read);
    EXPECT_EQ(pieces, 2);

    // Never asks to stop, so the status in these two cases comes from the path alone.
    const auto never = [](QByteArrayView) { return true; };
    EXPECT_EQ(DataFile::readInPieces(dir.filePath("missing.json"), 5, never), DataFile::Read::Status::missing);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));
    EXPECT_EQ(DataFile::readInPieces(dir.filePath("folder.json"), 5, never), DataFile::Read::Status::unreadable);
}

TEST(DataFileWrite, DamagedCopyNamesCarryTheTimeWithoutColons)
{
    // The half second is dropped from the name. The second check gives the same instant one hour
    // east, 10:15:42 on the clock there, and must still yield 09-15-42Z, so the time is converted
    // to UTC before it is formatted.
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
        // Starts this same test program without arguments; the environment set above is what turns
        // it into the writer.
        writer.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(writer.waitForStarted());
        // Once a first write has landed, the writer is busy rewriting it without a pause.
        ASSERT_TRUE(qbtest::spinUntil([&] { return QFileInfo::exists(target); }, 20000));
        // Waits 40, 75, 110 and 145 ms over the four rounds, so the kill falls at different points
        // of the writing.
        QThread::msleep(40 + 35 * round);
        // A kill cannot be caught, so the child gets no chance to finish its write or tidy up.
        // Whatever is on disk at that moment is what the check sees.
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());

        // The letter is not known beforehand, as either content may have landed last. Both are
        // accepted, but nothing in between.
        const QByteArray found = qbtest::readFile(target);
        EXPECT_TRUE(found == contentsA || found == contentsB) << "a torn file of " << found.size() << " bytes";
    }
}

TEST(DataFileWrite, OnAFullDiskTheOldFileStaysWhole)
{
    // The kernel takes no more than 512 bytes of any file: small files that a buffered writer
    // only flushes on commit, and a long one written in pieces, each larger than the room left.
    QTemporaryDir dir;
    const QString config = dir.filePath("config.json");
    const QString history = dir.filePath("history.json");
    const QByteArray oldConfig = "{\"variables\": [\"kept\"]}";
    const QByteArray oldHistory(2000, 'h');
    ASSERT_TRUE(qbtest::writeFile(config, oldConfig));
    ASSERT_TRUE(qbtest::writeFile(history, oldHistory));
    {
        // The limit lasts as long as this block, so the checks and the last write after it run
        // without it.
        qbtest::FileSizeLimit disk(512);
        ASSERT_TRUE(disk.isSet());
        QString failure;
        // 600 bytes are more than the 512 allowed, so the new contents cannot be completed. The
        // reason must reach the caller as the system's own text for EFBIG, the error for a file
        // grown past its limit.
        EXPECT_FALSE(DataFile::write(QByteArray(600, 'c'), config, &failure));
        EXPECT_EQ(failure, QString::fromLocal8Bit(std::strerror(EFBIG)));

        // The history: a changed start, a changed end, and the same bytes again, which write nothing.
        for (const QByteArray& bytes : {QByteArray(2000, 'x'), oldHistory + "more", QByteArray(1000, 'h')}) {
            DataFile::ChangeWriter writer(history);
            EXPECT_FALSE(writeInPieces(writer, bytes, 300));
            EXPECT_FALSE(writer.replaced());
            EXPECT_EQ(writer.failure(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        }
        // Succeeds under the same limit because equal bytes need no new file. 2000 bytes could not
        // have been written here.
        DataFile::ChangeWriter same(history);
        EXPECT_TRUE(writeInPieces(same, oldHistory, 300));
    }
    EXPECT_EQ(qbtest::readFile(config), oldConfig);
    EXPECT_EQ(qbtest::readFile(history), oldHistory);
    // The failed attempts must have removed their partial files as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"config.json", "history.json"}));

    // Room again: the same writes go through.
    EXPECT_TRUE(DataFile::write(QByteArray(600, 'c'), config));
    EXPECT_EQ(qbtest::readFile(config), QByteArray(600, 'c'));
}

TEST(DataFileCopy, CopiesAFileOfAnySizeAPieceAtATime)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("history.json");
    const QString to = dir.filePath("history-damaged.json");
    // Two full pieces and a remainder, so a copy made piece by piece needs at least three writes.
    QByteArray bytes(DataFile::copyPieceBytes * 2 + 12345, Qt::Uninitialized);
    // The second term shifts the pattern every 4096 bytes: byte 0 is 0, while byte 4096 is 1
    // because 4096 * 7 is a multiple of 256. Blocks that are swapped or lost are thus easier to
    // notice than with a constant fill.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(qbtest::writeFile(from, bytes));
    {
        // Counts the writes without failing any: the file goes over in pieces, not whole.
        qbtest::FailingWrites watch({});
        ASSERT_TRUE(DataFile::copy(from, to));
        int writes = 0;
        // Adds 1 for a step that is a write and 0 for the other kinds that were recorded.
        for (const auto& [step, path] : watch.steps())
            writes += step == qbtest::FailingWrites::Step::write;
        EXPECT_GE(writes, 3);
    }
    EXPECT_EQ(qbtest::readFile(to), bytes);

    // A copy that fails keeps nothing, and says why; one of a missing file too.
    QString failure;
    {
        qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write}, 2);
        EXPECT_FALSE(DataFile::copy(from, dir.filePath("second.json"), &failure));
    }
    // The reason is the system's text for a full disk, handed on from the write that failed, and
    // the half-made copy is gone.
    EXPECT_EQ(failure, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_FALSE(QFile::exists(dir.filePath("second.json")));
    EXPECT_FALSE(DataFile::copy(dir.filePath("missing.json"), dir.filePath("third.json"), &failure));
    EXPECT_FALSE(QFile::exists(dir.filePath("third.json")));
    // The source is still there, the first copy too, and neither failed copy left a file under
    // another name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"history-damaged.json", "history.json"}));
}
