// The built program as a user starts it: headless, quit by signals, and handing over to a
// running instance on a session bus of the test's own.
#include "support/TestSupport.h"

#include "app/HeapTuning.h"
#include "store/HistoryFile.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <map>
#include <vector>

#ifdef QB_APP_BINARY

namespace {

const QStringList headlessLines = {
    "Quillbarrow: no X11 display, so nothing is shown on screen",
    "Quillbarrow: no session bus, running as the only instance",
    "Quillbarrow: no keyring on the session bus, so secret variables and the API key cannot be kept",
    "Quillbarrow: no X display, so the clipboard is this program's own and copies made elsewhere are not seen",
    "Quillbarrow: no X display, so nothing can be pasted or typed",
};

// A user of its own: a home, a data folder and a runtime folder, and no display.
class Home {
public:
    Home()
    {
        QDir(folder.path()).mkpath("runtime");
        QFile::setPermissions(folder.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    [[nodiscard]] QString dataFolder() const { return folder.filePath(".local/share/Quillbarrow"); }
    [[nodiscard]] QString dataFile(const QString& name) const { return dataFolder() + u'/' + name; }

    QProcessEnvironment environment(const QString& busAddress = QStringLiteral("disabled:")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("HOME", folder.path());
        environment.insert("XDG_DATA_HOME", folder.filePath(".local/share"));
        environment.insert("XDG_RUNTIME_DIR", folder.filePath("runtime"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        return environment;
    }

    // Every file of the data folder by its path inside it.
    [[nodiscard]] std::map<QString, QByteArray> snapshot() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[QDir(dataFolder()).relativeFilePath(path)] = qbtest::readFile(path);
        }
        return files;
    }

    QTemporaryDir folder;
};

struct Program {
    QProcess process;

    Program(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QB_APP_BINARY), arguments);
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    void signal(int number) const { ::kill(pid_t(process.processId()), number); }
    [[nodiscard]] bool finished(int timeoutMs = 15000) { return process.waitForFinished(timeoutMs); }
    [[nodiscard]] QStringList errorLines()
    {
        return QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    }
    /// Reads standard error on into `told` until it holds `text`; answers whether it came in time.
    [[nodiscard]] bool waitUntilSaid(const QString& text, QString& told)
    {
        return qbtest::spinUntil([&] {
            told += QString::fromUtf8(process.readAllStandardError());
            return told.contains(text);
        }, qbtest::scaledTimeout(15000));
    }
};

quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// The first whole answer to a GET, asking again every 20 ms until something listens.
QByteArray firstAnswer(quint16 port, const QByteArray& path, int timeoutMs = 15000)
{
    const QDeadlineTimer deadline(qbtest::scaledTimeout(timeoutMs));
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200)) {
            socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray answer;
            while (socket.waitForReadyRead(5000) || socket.bytesAvailable())
                answer += socket.readAll();
            if (!answer.isEmpty())
                return answer;
        }
        QThread::msleep(20);
    }
    return {};
}

ino_t inode(const QString& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_ino;
}

bool waitForFile(const QString& path, int timeoutMs = 15000)
{
    return qbtest::spinUntil([&] { return QFileInfo::exists(path); }, timeoutMs);
}

} // namespace

TEST(Program, RunsHeadlessAndSavesOnEachQuitSignal)
{
    for (const int quitSignal : {SIGTERM, SIGINT}) {
        Home home;
        Program first(home.environment());
        // A first run writes its configuration soon after it starts, and stays up.
        ASSERT_TRUE(waitForFile(home.dataFile("config.json")));
        EXPECT_EQ(first.process.state(), QProcess::Running);
        first.signal(quitSignal);
        ASSERT_TRUE(first.finished());
        EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit) << quitSignal;
        EXPECT_EQ(first.process.exitCode(), 0);
        EXPECT_EQ(first.errorLines(), headlessLines);
        EXPECT_TRUE(first.process.readAllStandardOutput().isEmpty());
    }
}

TEST(Program, InAWaylandSessionWithoutAnXDisplayItRunsOffScreen)
{
    Home home;
    QProcessEnvironment environment = home.environment();
    // As a session that sets it for every Qt program would: as a Wayland client with no
    // compositor there, the program would not start at all.
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("XDG_SESSION_TYPE", "wayland");
    environment.insert("WAYLAND_DISPLAY", "wayland-qb-none");
    Program program(environment);
    ASSERT_TRUE(waitForFile(home.dataFile("config.json")));
    EXPECT_EQ(program.process.state(), QProcess::Running);
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    // One account of the session, and a true one: nothing is said to work in X11 applications.
    const QStringList said = program.errorLines();
    EXPECT_TRUE(said.contains("Quillbarrow: no X11 display, so nothing is shown on screen: in a Wayland session "
                              "Quillbarrow works through XWayland only, and DISPLAY is unset"))
        << said.join('\n').toStdString();
    EXPECT_EQ(said.filter("Wayland").size(), 1) << said.join('\n').toStdString();
}

// A DISPLAY left from another session (an ssh login, a desktop since closed) names a display
// no X server answers on: Qt's X11 platform would end the process with SIGABRT at once, also
// when QT_QPA_PLATFORM names it in capitals, as Qt accepts.
TEST(Program, ADisplayNoServerAnswersIsToldInOneLineAndItRunsWithoutADesktop)
{
    int number = 99;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
           || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    for (const QString& platform : {QString(), QStringLiteral("XCB")}) {
        SCOPED_TRACE(("QT_QPA_PLATFORM=" + platform).toStdString());
        Home home;
        QProcessEnvironment environment = home.environment();
        environment.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("DISPLAY", display);
        Program program(environment);
        ASSERT_TRUE(waitForFile(home.dataFile("config.json")));
        EXPECT_EQ(program.process.state(), QProcess::Running);
        program.signal(SIGTERM);
        ASSERT_TRUE(program.finished());
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process.exitCode(), 0);
        QStringList expected = headlessLines;
        expected[0] = QStringLiteral("Quillbarrow: no X server answers on the display %1 that DISPLAY names, so nothing "
                                     "is shown on screen")
                          .arg(display);
        EXPECT_EQ(program.errorLines(), expected);
    }
}

/// The signals a running process ignores ("SigIgn") or catches ("SigCgt"), from its status.
quint64 signalMask(qint64 pid, const QByteArray& field)
{
    for (const QByteArray& line : qbtest::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    ADD_FAILURE() << "no " << field.toStdString() << " in the status of " << pid;
    return 0;
}

TEST(Program, StartedWithNohupItOutlivesTheTerminalAndStillQuitsOnSIGTERM)
{
    Home home;
    QProcess process;
    process.setProcessEnvironment(home.environment());
    // As nohup starts it: SIGHUP ignored from the start.
    process.start("sh", {"-c", "trap '' HUP; exec \"$0\"", QStringLiteral(QB_APP_BINARY)});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(waitForFile(home.dataFile("config.json")));
    const quint64 hup = quint64(1) << (SIGHUP - 1);
    const quint64 term = quint64(1) << (SIGTERM - 1);
    EXPECT_EQ(signalMask(process.processId(), "SigIgn") & hup, hup) << "SIGHUP is no longer ignored";
    EXPECT_EQ(signalMask(process.processId(), "SigCgt") & term, term);
    ::kill(pid_t(process.processId()), SIGHUP);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(Program, AnswersTheAPIHeadlessAndAQuitWritesWhatWasStillToBeSaved)
{
    Home home;
    const quint16 port = freePort();
    // Pretty-printed, as the program never writes its history: any rewrite shows.
    const QByteArray history = "[\n  {\"id\": \"8D3F9A2E-5B1C-4C1D-9E8F-0A1B2C3D4E5F\", \"name\": \"\", \"versions\": [{\"id\": "
                               "\"1D3F9A2E-5B1C-4C1D-9E8F-0A1B2C3D4E5F\", \"value\": \"kept\", \"date\": \"2026-12-01T10:00:00Z\"}]}\n]\n";
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("history.json"), history));
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("config.json"),
                                  QStringLiteral(R"({"settings": {"api": {"enabled": true, "port": %1}}})").arg(port).toUtf8()));

    Program program(home.environment());
    const QByteArray answer = firstAnswer(port, "/v1/status");
    // No keyring here, so no key: the API says why instead of serving.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 ")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("\"error\": \"no_api_key\"")) << answer.toStdString();

    // The history's rewrite after start-up waits two seconds; the quit writes it at once.
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.process.exitCode(), 0);
    const QByteArray saved = qbtest::readFile(home.dataFile("history.json"));
    EXPECT_NE(saved, history);
    EXPECT_TRUE(saved.startsWith("[{\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"value\":\"kept\""));
}

// The data folder holds the user's own copies too: a start removes only what carries the mark
// of the program's own unfinished writes.
TEST(Program, ARestartKeepsTheUsersCopiesOfTheirFilesBesideThem)
{
    Home home;
    {
        Program first(home.environment());
        ASSERT_TRUE(waitForFile(home.dataFile("config.json")));
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finished());
    }
    std::map<QString, QByteArray> copies;
    for (const QString name : {"history.json.241216", "history.json.bak001", "config.json.Backup", "config.json.OLD123"}) {
        ASSERT_TRUE(QFile::copy(home.dataFile(name.section(u'.', 0, 1)), home.dataFile(name))) << name.toStdString();
        copies[name] = qbtest::readFile(home.dataFile(name));
        EXPECT_FALSE(copies[name].isEmpty()) << name.toStdString();
    }
    // Hidden files of the user's that carry the mark, after a name the program never writes or
    // with a word after it.
    for (const QString name : {".notes.txt.quillbarrow-before", ".todo.md.quillbarrow-x1Y2z3",
                               ".history.json.quillbarrow-backup"}) {
        ASSERT_TRUE(qbtest::writeFile(home.dataFile(name), "the user's"));
        copies[name] = "the user's";
    }
    const QString unfinished = home.dataFile(".history.json.quillbarrow-a8GqZ2");
    ASSERT_TRUE(qbtest::writeFile(unfinished, "half a write"));

    Program second(home.environment());
    ASSERT_TRUE(qbtest::spinUntil([&] { return !QFileInfo::exists(unfinished); }, 15000));
    second.signal(SIGTERM);
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.process.exitCode(), 0);
    for (const auto& [name, bytes] : copies)
        EXPECT_EQ(qbtest::readFile(home.dataFile(name)), bytes) << name.toStdString();
}

// A dotfile set-up: the data files are links into a folder of the user's where the files are not
// made yet. The program makes them through the links, which stay, and reads them back.
TEST(Program, DataFilesLinkedToFilesNotMadeYetAreMadeThroughTheLinksAndReadBack)
{
    Home home;
    QTemporaryDir sync;
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    for (const char* name : {"config.json", "history.json"})
        ASSERT_TRUE(QFile::link(QDir(sync.path()).filePath(name), home.dataFile(name)));
    {
        Program first(home.environment());
        ASSERT_TRUE(waitForFile(QDir(sync.path()).filePath("config.json")));
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finished());
        EXPECT_EQ(first.process.exitCode(), 0);
        for (const QString& line : first.errorLines())
            EXPECT_FALSE(line.contains("config.json") || line.contains("history.json")) << line.toStdString();
    }
    for (const char* name : {"config.json", "history.json"}) {
        EXPECT_TRUE(QFileInfo(home.dataFile(name)).isSymLink()) << name;
        EXPECT_TRUE(QFileInfo(QDir(sync.path()).filePath(name)).isFile()) << name;
    }
    EXPECT_TRUE(qbtest::readFile(QDir(sync.path()).filePath("history.json")).startsWith("["));
    EXPECT_TRUE(qbtest::readFile(QDir(sync.path()).filePath("config.json")).contains("\"settings\""));
}

// Links that lead where no file can be made: each file is told in one line at launch, a quit
// names what it could not write, and once the links are mended the files are made through them.
TEST(Program, DataFilesLinkedWhereNoFileCanBeMadeAreToldOnceNamedAtQuittingAndMadeOnceMended)
{
    const struct Case {
        const char* name;
        std::function<void(const Home&, const QDir& sync)> layOut;
        const char* failure;
    } cases[] = {
        {"links that lead round",
         [](const Home& home, const QDir&) {
             EXPECT_TRUE(QFile::link(home.dataFile("history.json"), home.dataFile("config.json")));
             EXPECT_TRUE(QFile::link(home.dataFile("config.json"), home.dataFile("history.json")));
         },
         std::strerror(ELOOP)},
        {"a file where a folder should be",
         [](const Home& home, const QDir& sync) {
             EXPECT_TRUE(qbtest::writeFile(sync.filePath("files"), "a file"));
             for (const char* name : {"config.json", "history.json"})
                 EXPECT_TRUE(QFile::link(sync.filePath(QStringLiteral("files/") + name), home.dataFile(name)));
         },
         std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
        ASSERT_TRUE(QDir().mkpath(home.folder.filePath("sync")));
        const QDir sync(QFileInfo(home.folder.filePath("sync")).canonicalFilePath());
        c.layOut(home, sync);
        {
            Program first(home.environment());
            QString told;
            ASSERT_TRUE(first.waitUntilSaid("Copies are kept only while Quillbarrow runs", told)) << told.toStdString();
            first.signal(SIGTERM);
            ASSERT_TRUE(first.finished());
            EXPECT_EQ(first.process.exitCode(), 0);
            told += QString::fromUtf8(first.process.readAllStandardError());
            const QStringList lines = told.split(u'\n', Qt::SkipEmptyParts);
            for (const QString name : {"config.json", "history.json"}) {
                const qsizetype launchLines = std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
                    return line.contains(name) && !line.startsWith("Quillbarrow: quitting");
                });
                EXPECT_EQ(launchLines, 1) << name.toStdString() << "\n" << told.toStdString();
            }
            EXPECT_FALSE(told.contains("will not be saved")) << told.toStdString();
            const QString failure = QString::fromLocal8Bit(c.failure);
            EXPECT_TRUE(lines.contains("Quillbarrow: quitting with changes unsaved: config.json (" + failure
                                       + ") and history.json (" + failure
                                       + ") could not be written, so each holds what it held before the changes"))
                << told.toStdString();
        }

        // Mended while it runs: the files are made through the links without a change to prompt it.
        Program second(home.environment());
        QString toldAgain;
        ASSERT_TRUE(second.waitUntilSaid("Copies are kept only while Quillbarrow runs", toldAgain))
            << toldAgain.toStdString();
        for (const char* name : {"config.json", "history.json"}) {
            ASSERT_TRUE(QFile::remove(home.dataFile(name)));
            ASSERT_TRUE(QFile::link(sync.filePath(QStringLiteral("made/") + name), home.dataFile(name)));
        }
        ASSERT_TRUE(sync.mkpath("made"));
        for (const char* name : {"config.json", "history.json"})
            ASSERT_TRUE(waitForFile(sync.filePath(QStringLiteral("made/") + name), qbtest::scaledTimeout(30000))) << name;
        second.signal(SIGTERM);
        ASSERT_TRUE(second.finished());
        EXPECT_EQ(second.process.exitCode(), 0);
        for (const QString& line : second.errorLines())
            EXPECT_FALSE(line.startsWith("Quillbarrow: quitting")) << line.toStdString();
        for (const char* name : {"config.json", "history.json"})
            EXPECT_TRUE(QFileInfo(home.dataFile(name)).isSymLink()) << name;
        EXPECT_TRUE(qbtest::readFile(sync.filePath("made/history.json")).startsWith("["));
    }
}

// ~/.local/share a link to ~/real/share, and the data files relative links out of it: the kernel
// reads "../../sync" from the real folder, and so does the program, at launch and in its sweep.
TEST(Program, DataFilesLinkedRelativelyFromAFolderReachedThroughALinkAreMadeWhereTheSystemSays)
{
    Home home;
    const QDir top(QFileInfo(home.folder.path()).canonicalFilePath());
    ASSERT_TRUE(top.mkpath("real/share/Quillbarrow"));
    ASSERT_TRUE(top.mkpath("real/sync"));
    ASSERT_TRUE(top.mkpath(".local"));
    ASSERT_TRUE(QFile::link(top.filePath("real/share"), top.filePath(".local/share")));
    for (const char* name : {"config.json", "history.json"})
        ASSERT_TRUE(QFile::link(QStringLiteral("../../sync/") + name, home.dataFile(name)));
    const QString leftover = top.filePath("real/sync/.history.json.quillbarrow-Ab12cD");
    ASSERT_TRUE(qbtest::writeFile(leftover, "half a write"));

    Program program(home.environment());
    ASSERT_TRUE(waitForFile(top.filePath("real/sync/config.json")));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.process.exitCode(), 0);
    for (const QString& line : program.errorLines())
        EXPECT_FALSE(line.contains("config.json") || line.contains("history.json")) << line.toStdString();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const char* name : {"config.json", "history.json"})
        EXPECT_TRUE(QFileInfo(home.dataFile(name)).isSymLink()) << name;
    EXPECT_TRUE(qbtest::readFile(top.filePath("real/sync/history.json")).startsWith("["));
}

// A configuration that a crash, a sync tool or a full disk damaged costs no history that the
// user's retention kept, at this launch or the next, and the run without a desktop hears of it.
TEST(Program, ADamagedConfigurationExpiresNoHistoryAndIsToldOnStandardError)
{
    // Twenty entries of 200 days ago kept by "forever", and three of today.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<qb::Entry> entries;
    for (int i = 0; i < 23; ++i) {
        qb::Entry entry;
        entry.current().value = QStringLiteral("entry %1").arg(i);
        entry.current().date = i < 3 ? now : now.addDays(-200);
        entries.push_back(std::move(entry));
    }
    const QByteArray history = qb::HistoryFile::encode(entries);
    const QByteArray config = R"({
  "listPositionsAreZeroBased": true,
  "settings": {
    "hasFinishedOnboarding": true,
    "hasReviewedRetention": true,
    "retention": {"files": "forever", "image": "forever", "text": "forever"}
  }
})";
    QByteArray randomBytes(2048, Qt::Uninitialized);
    for (qsizetype i = 0; i < randomBytes.size(); ++i)
        randomBytes[i] = char((i * 7919 + 13) % 251);
    QByteArray wrongType = config;
    wrongType.replace(R"("retention": {)", R"("retention": "forever", "was": {)");
    ASSERT_NE(wrongType, config);

    for (const auto& [name, damaged] : std::vector<std::pair<const char*, QByteArray>>{
             {"cut in half", config.left(config.size() / 2)}, {"random bytes", randomBytes}, {"a string for the retention", wrongType}}) {
        SCOPED_TRACE(name);
        Home home;
        ASSERT_TRUE(qbtest::writeFile(home.dataFile("history.json"), history));
        ASSERT_TRUE(qbtest::writeFile(home.dataFile("config.json"), damaged));
        for (int launch = 1; launch <= 2; ++launch) {
            Program program(home.environment());
            // Running once the configuration read at start-up has been saved back.
            ASSERT_TRUE(qbtest::spinUntil([&] {
                const QByteArray written = qbtest::readFile(home.dataFile("config.json"));
                return written != damaged && written.contains("listPositionsAreZeroBased");
            }, qbtest::scaledTimeout(15000)));
            program.signal(SIGTERM);
            ASSERT_TRUE(program.finished());
            const auto kept = qb::HistoryFile::decode(qbtest::readFile(home.dataFile("history.json")));
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->size(), 23u) << "launch " << launch;
            const QStringList told = program.errorLines();
            const auto damageLine = std::find_if(told.begin(), told.end(), [](const QString& line) {
                return line.startsWith("Quillbarrow: Could not read ");
            });
            if (launch == 1) {
                ASSERT_NE(damageLine, told.end()) << told.join('\n').toStdString();
                EXPECT_TRUE(damageLine->contains("Nothing will be removed from the history for its age until you choose"))
                    << damageLine->toStdString();
            } else {
                EXPECT_EQ(damageLine, told.end()) << "told again: " << damageLine->toStdString();
            }
        }
        const QStringList copies = QDir(home.dataFolder()).entryList({"config-damaged-*.json"});
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        EXPECT_EQ(qbtest::readFile(home.dataFile(copies.front())), damaged);
    }
}

// config.json a link into a sync folder that is not there yet: the user's periods are in the
// file that cannot be read, so an entry from 2020 outlives the launch and the quit, and the
// launch line says that nothing is removed for its age.
TEST(Program, AConfigurationLinkedIntoAMissingSyncFolderExpiresNoHistory)
{
    Home home;
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    ASSERT_TRUE(QFile::link(home.folder.filePath("Sync/Quillbarrow/config.json"), home.dataFile("config.json")));
    qb::Entry old;
    old.current().value = QStringLiteral("copied in 2020");
    old.current().date = QDateTime(QDate(2020, 5, 4), QTime(9, 0), Qt::UTC);
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("history.json"), qb::HistoryFile::encode(std::vector<qb::Entry>{old})));

    Program program(home.environment());
    QString told;
    ASSERT_TRUE(program.waitUntilSaid("saved once config.json can be made", told)) << told.toStdString();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.process.exitCode(), 0);
    const auto kept = qb::HistoryFile::decode(qbtest::readFile(home.dataFile("history.json")));
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().value(), "copied in 2020");
    const QStringList lines = told.split(u'\n');
    const auto launchLine = std::find_if(lines.begin(), lines.end(),
                                         [](const QString& line) { return line.contains("config.json can be made"); });
    ASSERT_NE(launchLine, lines.end());
    EXPECT_TRUE(launchLine->endsWith("whose folder does not exist. Nothing will be removed from the history for its age "
                                     "until you choose how long to keep it in Preferences → General."))
        << launchLine->toStdString();
}

TEST(Program, ALongHistoryStartsItAgainOnHugePagesWithTheUsersOwnTunablesKept)
{
    const QByteArray mode = qbtest::readFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.contains("[madvise]"))
        GTEST_SKIP() << "huge pages are not given on request here: " << mode.toStdString();

    Home home;
    const quint16 port = freePort();
    // Past the size that is worth starting again for, written as the program writes it.
    std::vector<qb::Entry> entries;
    for (int i = 0; i < 60000; ++i) {
        qb::Entry entry;
        entry.current().value = QString(240, u'x') + QString::number(i);
        entries.push_back(std::move(entry));
    }
    const QByteArray history = qb::HistoryFile::encode(entries);
    ASSERT_GE(history.size(), qb::heap::largeHistoryBytes);
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("history.json"), history));
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("config.json"),
                                  QStringLiteral(R"({"settings": {"api": {"enabled": true, "port": %1}}})").arg(port).toUtf8()));

    QProcessEnvironment environment = home.environment();
    environment.insert("GLIBC_TUNABLES", "glibc.malloc.tcache_count=7");
    Program program(environment);
    // Reading a history this long takes several times as long under the sanitizers.
    ASSERT_TRUE(firstAnswer(port, "/v1/status", qbtest::scaledTimeout(15000)).startsWith("HTTP/1.1 503 "));
    // What the process was last started with (what it runs gets its environment as it is now).
    // The C library cuts the tunables where it reads them, so only the first one shows whole.
    const QByteArrayList started = qbtest::readFile(QStringLiteral("/proc/%1/environ").arg(program.process.processId())).split('\0');
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [](const QByteArray& variable) {
        return variable == "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"
               || variable == "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=7";
    })) << started.join(' ').toStdString();
    EXPECT_TRUE(started.contains("QUILLBARROW_GLIBC_TUNABLES_BEFORE=glibc.malloc.tcache_count=7"));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished(qbtest::scaledTimeout(15000)));
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_EQ(program.errorLines(), headlessLines);
}

// A session bus of the test's own.
class ProgramOnABus : public ::testing::Test {
protected:
    void SetUp() override
    {
        address = daemon.address();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    }
    bool nameTaken()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("observer"));
        return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("app.quillbarrow")).value();
    }

    qbtest::PrivateSessionBus daemon;
    QString address;
};

TEST_F(ProgramOnABus, ASecondLaunchHandsOverWithoutTouchingTheDataFolder)
{
    Home home;
    ASSERT_TRUE(qbtest::writeFile(home.dataFile("config.json"), R"({"settings": {"showMenuBarIcon": false}})"));
    Program first(home.environment(address));
    ASSERT_TRUE(qbtest::spinUntil([&] { return nameTaken(); }, 15000));
    // Every file rewritten once after start-up before the second launch looks.
    ASSERT_TRUE(waitForFile(home.dataFile("history.json")));
    ASSERT_TRUE(qbtest::spinUntil([&] { return qbtest::readFile(home.dataFile("config.json")).contains("listPositionsAreZeroBased"); }));
    const std::map<QString, QByteArray> before = home.snapshot();
    std::map<QString, ino_t> inodes;
    for (const QString& name : {QStringLiteral("history.json"), QStringLiteral("shell-history.json")})
        inodes[name] = inode(home.dataFile(name));

    // An items file the first instance opens in its import window, from which nothing is brought in.
    const QString items = home.folder.filePath("items.json");
    ASSERT_TRUE(qbtest::writeFile(items, R"({"format": "quillbarrow.items", "version": 1, "exported": "2026-03-10T12:00:00Z",
        "actions": [], "triggers": [], "variables": [{"name": "city", "value": "Oslo"}], "abbreviations": []})"));
    Program second(home.environment(address), {items, home.folder.filePath("other.json")});
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.errorLines().filter("Quillbarrow:").filter("bus").isEmpty());

    // Only the first instance writes: the tray icon's setting, and nothing else.
    ASSERT_TRUE(qbtest::spinUntil([&] { return qbtest::readFile(home.dataFile("config.json")).contains("\"showMenuBarIcon\": true"); }));
    std::map<QString, QByteArray> expected = before;
    expected["config.json"].replace("\"showMenuBarIcon\": false", "\"showMenuBarIcon\": true");
    EXPECT_EQ(home.snapshot(), expected);
    // Not even rewritten with the same bytes: a save replaces the file.
    for (const QString& name : {QStringLiteral("history.json"), QStringLiteral("shell-history.json")})
        EXPECT_EQ(inode(home.dataFile(name)), inodes.at(name)) << name.toStdString();

    first.signal(SIGTERM);
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(first.process.exitCode(), 0);
    EXPECT_TRUE(first.errorLines().filter("items files cannot be imported").isEmpty());
    EXPECT_EQ(home.snapshot(), expected) << "an import window that was never confirmed changes nothing";
}

TEST_F(ProgramOnABus, ASecondLaunchGivesUpOnAnInstanceThatDoesNotAnswer)
{
    Home home;
    // Holds the name and never answers.
    QDBusConnection squatter = QDBusConnection::connectToBus(address, QStringLiteral("observer"));
    ASSERT_TRUE(squatter.registerService(QStringLiteral("app.quillbarrow")));
    Program second(home.environment(address));
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.process.exitCode(), 1);
    const QStringList lines = second.errorLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().startsWith("Quillbarrow: the running instance did not answer (")) << lines.back().toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.dataFolder()));
}

#endif
