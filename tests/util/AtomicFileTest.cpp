#include "util/AtomicFile.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb;
using Step = AtomicFile::Step;

namespace {

QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

unsigned modeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

} // namespace

TEST(AtomicFile, AWriteThatFailsAtAnyStepLeavesTheOldFileWholeAndNothingBeside)
{
    const struct Case {
        const char* name;
        std::vector<Step> failing;
        int from;
    } cases[] = {
        {"making the new file", {Step::open}, 1},
        {"the first write", {Step::write}, 1},
        {"a later write, the earlier ones done", {Step::write}, 3},
        // What QSaveFile never answered: the data only meets the full disk when it is synced.
        {"the sync", {Step::sync}, 1},
        {"the close", {Step::close}, 1},
        {"the rename", {Step::rename}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("history.json");
        const QByteArray old = "[\"the old history, whole\"]";
        ASSERT_TRUE(qbtest::writeFile(path, old));
        {
            qbtest::FailingWrites disk(c.failing, c.from);
            AtomicFile file(path);
            bool ok = file.open();
            for (int piece = 0; ok && piece < 4; ++piece)
                ok = file.write(QByteArray(1000, char('a' + piece)));
            EXPECT_FALSE(ok && file.commit());
            EXPECT_EQ(disk.failures(), 1);
            EXPECT_EQ(file.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
            // Nothing more is written once a step has failed.
            EXPECT_FALSE(file.write("more"));
            EXPECT_FALSE(file.commit());
        }
        EXPECT_EQ(qbtest::readFile(path), old);
        EXPECT_EQ(filesIn(dir), QStringList{"history.json"});

        // With room again the same write goes through.
        EXPECT_EQ(AtomicFile::replace(path, "[]"), std::nullopt);
        EXPECT_EQ(qbtest::readFile(path), "[]");
        EXPECT_EQ(filesIn(dir), QStringList{"history.json"});
    }
}

TEST(AtomicFile, ARealWriteRefusedByTheKernelIsReportedAndReplacesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.json");
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(qbtest::writeFile(path, old));
    {
        qbtest::FileSizeLimit disk(1024);
        ASSERT_TRUE(disk.isSet());
        // Small enough to sit in a write buffer until the commit, and larger than the room left.
        const std::optional<QString> failure = AtomicFile::replace(path, QByteArray(1100, 'n'));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, QString::fromLocal8Bit(std::strerror(EFBIG)));
        // What fits is written in full.
        EXPECT_EQ(AtomicFile::replace(path, QByteArray(1024, 'f')), std::nullopt);
    }
    EXPECT_EQ(qbtest::readFile(path), QByteArray(1024, 'f'));
    EXPECT_EQ(filesIn(dir), QStringList{"config.json"});
}

TEST(AtomicFile, WritesThroughALinkAndGivesTheModeAskedFor)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.json");
    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(qbtest::writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(AtomicFile::replace(link, "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(qbtest::readFile(real), "new");
    EXPECT_EQ(modeOf(real), 0600u);

    // A link to a link, the middle one relative and in another folder: every link stays one, and
    // the file at the end of them is what changes.
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    const QString middle = dir.filePath("elsewhere/middle.json");
    ASSERT_EQ(::symlink("../link.json", QFile::encodeName(middle).constData()), 0);
    const QString outer = dir.filePath("history.json");
    ASSERT_TRUE(QFile::link(middle, outer));
    EXPECT_EQ(AtomicFile::replace(outer, "newer"), std::nullopt);
    for (const QString& each : {outer, middle, link})
        EXPECT_TRUE(QFileInfo(each).isSymLink()) << each.toStdString();
    EXPECT_EQ(qbtest::readFile(real), "newer");

    // Links that lead round are refused as the system refuses them, and stay as they were.
    const QString loopA = dir.filePath("a.json");
    const QString loopB = dir.filePath("b.json");
    ASSERT_TRUE(QFile::link(loopB, loopA));
    ASSERT_TRUE(QFile::link(loopA, loopB));
    EXPECT_EQ(AtomicFile::replace(loopA, "x"), QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_EQ(QFileInfo(loopA).symLinkTarget(), loopB);
    EXPECT_EQ(QFileInfo(loopB).symLinkTarget(), loopA);

    const QString shared = dir.filePath("quillbarrow.desktop");
    EXPECT_EQ(AtomicFile::replace(shared, "[Desktop Entry]\n", AtomicFile::Access::shared), std::nullopt);
    EXPECT_EQ(modeOf(shared), 0644u);

    // No folder: nothing to open, said in the system's words.
    const std::optional<QString> failure = AtomicFile::replace(dir.filePath("none/x.json"), "x");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// A write that may only make its file makes it through a link, and leaves alone a file that
// turns up in its place at the last moment, between the new file's close and its move.
TEST(AtomicFile, OnlyMakingNeverReplacesAFileThatTurnedUpBeforeTheMove)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("sync/config.json");
    const QString link = dir.filePath("config.json");
    ASSERT_TRUE(QDir(dir.path()).mkpath("sync"));
    ASSERT_TRUE(QFile::link(real, link));
    const auto onlyMake = [](const QString& path, const QByteArray& bytes) {
        AtomicFile file(path);
        file.onlyMake();
        const bool made = file.open() && file.write(bytes) && file.commit();
        return made ? 0 : file.error();
    };
    EXPECT_EQ(onlyMake(link, "made"), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(qbtest::readFile(real), "made");
    EXPECT_EQ(modeOf(real), 0600u);

    // There already: refused, and the file is as it was.
    EXPECT_EQ(onlyMake(link, "over"), EEXIST);
    EXPECT_EQ(qbtest::readFile(real), "made");

    // Turned up while the new file was written (a sync tool bringing the user's own).
    ASSERT_TRUE(QFile::remove(real));
    AtomicFile::setFault([&](Step step, const QString& path) {
        if (step == Step::rename) {
            EXPECT_TRUE(qbtest::writeFile(path, "the user's"));
        }
        return 0;
    });
    EXPECT_EQ(onlyMake(link, "mine"), EEXIST);
    AtomicFile::setFault({});
    EXPECT_EQ(qbtest::readFile(real), "the user's");
    EXPECT_EQ(QDir(dir.filePath("sync")).entryList(QDir::Files | QDir::Hidden), QStringList{"config.json"});
}

TEST(AtomicFile, ALinkToANameThatIsNoUtf8IsWrittenToThatVeryName)
{
    QTemporaryDir dir;
    // "café.json" in Latin-1: bytes no UTF-8 decoder gives back unchanged.
    const QByteArray target = QFile::encodeName(dir.path()) + "/caf\xe9.json";
    const QString link = dir.filePath("config.json");
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(AtomicFile::replace(link, "written"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const int fd = ::open(target.constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << "the file the link names was not made";
    char bytes[16] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 7);
    ::close(fd);
    EXPECT_STREQ(bytes, "written");
    // Qt lists no name it cannot decode, nor removes it with the folder.
    EXPECT_EQ(::unlink(target.constData()), 0);
}

TEST(AtomicFile, TheNewFileIsMarkedAsTheProgramsOwnAndFitsBesideAnyName)
{
    QTemporaryDir dir;
    // The longest name a folder holds, in two-byte characters: the new file's name is cut
    // between characters.
    QString longest;
    while (QFile::encodeName(longest).size() + 2 <= 255)
        longest += QChar(0xE9);
    for (const QString& name : {QStringLiteral("history.json"), longest}) {
        SCOPED_TRACE(name.size());
        AtomicFile file(dir.filePath(name));
        ASSERT_TRUE(file.open());
        const QStringList beside = filesIn(dir);
        const QStringList made = beside.filter(QStringLiteral(".quillbarrow-"));
        ASSERT_EQ(made.size(), 1) << beside.join(' ').toStdString();
        EXPECT_EQ(AtomicFile::unfinishedWriteOf(made.front()), AtomicFile::nameInNewFile(name))
            << made.front().toStdString();
        EXPECT_TRUE(made.front().startsWith(u'.' + name.left(100)));
        ASSERT_TRUE(file.write("x") && file.commit());
        EXPECT_EQ(filesIn(dir).filter(QStringLiteral(".quillbarrow-")), QStringList{});
        EXPECT_EQ(qbtest::readFile(dir.filePath(name)), "x");
    }
    // Whatever its random part, every new file has the shape the sweep looks for.
    for (int i = 0; i < 300; ++i) {
        AtomicFile file(dir.filePath("config.json"));
        ASSERT_TRUE(file.open());
        const QStringList made = filesIn(dir).filter(QStringLiteral(".quillbarrow-"));
        ASSERT_EQ(made.size(), 1);
        ASSERT_EQ(AtomicFile::unfinishedWriteOf(made.front()), QStringLiteral("config.json")) << made.front().toStdString();
    }
    // Words a user may put after the mark are never taken for it: the six characters always
    // hold a digit, a capital and a small letter.
    for (const char* user : {"history.json.241216", "history.json.a8GqZ2", "config.json.OLD123",
                             ".history.json.quillbarrow-abc", "history.json.quillbarrow-abcdef", ".quillbarrow-abcdef",
                             ".history.json.quillbarrow-backup", ".history.json.quillbarrow-BACKUP",
                             ".history.json.quillbarrow-old123", ".history.json.quillbarrow-Copy_1"})
        EXPECT_FALSE(AtomicFile::unfinishedWriteOf(QString::fromLatin1(user))) << user;
    EXPECT_EQ(AtomicFile::unfinishedWriteOf(u".notes.txt.quillbarrow-x1Y2z3"), QStringLiteral("notes.txt"));
}
