// The program itself, on a home of its own, with copies of many megabytes and a display that goes
// away under it.
#include "ProgramRun.h"

#include "store/AppState.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qb;
using namespace qbtest;

namespace {

/// How a program is started: the display (the test's own when empty), a session bus (none when
/// empty) and an open-file limit of its own (the test's when 0).
struct Launch {
    QString display;
    QString sessionBus;
    rlim_t openFiles = 0;
};

/// The program on a fresh home, its API on a port of its own.
class RunningProgram {
public:
    explicit RunningProgram(const QString& display = {})
        : RunningProgram(Launch{.display = display, .sessionBus = {}, .openFiles = 0})
    {
    }
    explicit RunningProgram(const Launch& launch)
    {
        seedServingProgram(home, port);
        QProcessEnvironment environment = programEnvironment(home);
        if (!launch.display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), launch.display);
        if (!launch.sessionBus.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), launch.sessionBus);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (launch.openFiles) {
            // Soft and hard alike: the program cannot raise it past what the test set.
            process.setChildProcessModifier([limit = launch.openFiles] {
                const rlimit openFiles{limit, limit};
                ::setrlimit(RLIMIT_NOFILE, &openFiles);
            });
        }
        process.start(QStringLiteral(QB_APP_BINARY), {});
        EXPECT_TRUE(process.waitForStarted(5000));
    }
    ~RunningProgram()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }

    [[nodiscard]] QString dataFolder() const { return home.filePath(QStringLiteral("data/Quillbarrow")); }
    [[nodiscard]] QByteArray history() const
    {
        QFile file(dataFolder() + QStringLiteral("/history.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Sends one request to the API (with the key, when given) and reads the answer whole.
    [[nodiscard]] Answer request(const QByteArray& method, const QByteArray& target, const QByteArray& key = {},
                                 const QByteArray& body = {}, int timeoutMs = 5000) const
    {
        return apiRequest(port, method, target, key, body, timeoutMs);
    }

    /// How long the API takes to answer a GET of the status (any answer: without a keyring it
    /// says why it cannot serve); -1 when it does not answer within `timeoutMs`.
    [[nodiscard]] qint64 statusAnswerMs(int timeoutMs = 5000) const { return qbtest::statusAnswerMs(port, timeoutMs); }

    QTemporaryDir home;
    const quint16 port = freeLocalPort();
    QProcess process;
};

/// Connections that connect and then say nothing, opened without waiting for the server, and
/// held, whatever the server does with them, until this goes.
class IdleClients {
public:
    IdleClients(quint16 port, int count)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            m_sockets.push_back(fd);
            // In progress: the system completes it, or retries while the server's backlog is full.
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~IdleClients()
    {
        for (const int fd : m_sockets)
            ::close(fd);
    }
    IdleClients(const IdleClients&) = delete;
    IdleClients& operator=(const IdleClients&) = delete;

    [[nodiscard]] int count() const { return int(m_sockets.size()); }

private:
    std::vector<int> m_sockets;
};

/// The longest an API answer may take while a huge copy is taken in. The pace itself is
/// bench/hugecopy/run's to measure; this bound only has to tell a stall (seconds, as when a copy
/// was read on the main thread) from a busy machine's scheduling, which alone reached a quarter
/// second.
int stallBound()
{
    return scaledTimeout(1500);
}

QString emoji(int count)
{
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\U0001F600");
    return text;
}

} // namespace

class HugeCopyEndToEndWithWindowManager : public ::testing::Test {
protected:
    void copy(const QString& text)
    {
        QProcess& xclip = processes.start(QStringLiteral("xclip"), {"-selection", "clipboard"}, text.toUtf8());
        spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, 30000);
    }
    QString xdotool(const QStringList& arguments)
    {
        return QString::fromUtf8(processes.run(QStringLiteral("xdotool"), arguments)).trimmed();
    }
    /// Copies until the program records copies.
    bool recording(const RunningProgram& program)
    {
        int tries = 0;
        return spinUntil([&] {
            copy(QStringLiteral("ready %1").arg(++tries));
            return spinUntil([&] { return program.history().contains("ready "); }, 3000);
        }, 30000);
    }

    X11Processes processes;
};

TEST_F(HugeCopyEndToEndWithWindowManager, AfterAMillionEmojiTheNextCopyIsRecordedAndTheAPIAnswersAtOnce)
{
    RunningProgram program;
    ASSERT_TRUE(recording(program));

    // The overlay opened and closed once, so its list exists, hidden, as in everyday use.
    ASSERT_FALSE(openOverlay(processes, {}).isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return xdotool({"search", "--onlyvisible", "--name", "^Quillbarrow$"}).isEmpty(); }, 5000));

    const QString huge = emoji(1'000'000);
    copy(huge);
    // Recorded and written (the file holds it as UTF-8: 4 bytes an emoji).
    ASSERT_TRUE(spinUntil([&] { return program.history().size() > 4'000'000; }, 60000));

    copy(QStringLiteral("the copy after the huge one"));
    // The API answers at once all the while the copy is taken in.
    QElapsedTimer during;
    during.start();
    while (during.elapsed() < 3000) {
        const qint64 took = program.statusAnswerMs(scaledTimeout(15000));
        ASSERT_GE(took, 0) << "no answer";
        EXPECT_LT(took, stallBound());
    }
    // And the copy is recorded: a quit writes it as the newest entry.
    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(15000));
    const QByteArray saved = program.history();
    const qsizetype after = saved.indexOf("the copy after the huge one");
    ASSERT_GE(after, 0);
    EXPECT_LT(after, saved.indexOf(huge.first(100).toUtf8())) << "the newest entry comes first";
}

TEST_F(HugeCopyEndToEndWithWindowManager, AHundredMegabyteCopyHoldsUpNeitherTheAPINorTheRemovalOfAnImage)
{
    X11Processes& desktop = processes;
    KeyringSession keyring(desktop);
    const QByteArray key = keyring.key.toUtf8();
    RunningProgram program(Launch{.display = {}, .sessionBus = keyring.address, .openFiles = 0});
    ASSERT_TRUE(recording(program));

    // An image entry, whose removal later sweeps the image files.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QProcess& xclip = desktop.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png"}, png);
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    QString imageId;
    ASSERT_TRUE(spinUntil([&] {
        const Answer top = program.request("GET", "/v1/history?limit=1", key);
        const QJsonObject entry = QJsonDocument::fromJson(top.body)["items"][0].toObject();
        imageId = entry["kind"] == QStringLiteral("image") ? entry["id"].toString() : QString();
        return !imageId.isEmpty();
    }, 10000));
    const QString imageFolder = program.dataFolder() + QStringLiteral("/images");
    ASSERT_EQ(QDir(imageFolder).entryList(QDir::Files).size(), 1);

    // 100 MB of text, in lines, as a log file would come.
    QByteArray huge;
    huge.reserve(100'000'000);
    for (int line = 0; huge.size() < 100'000'000; ++line)
        huge += "line " + QByteArray::number(line) + " of a very long log that someone copied whole\n";
    copy(QString::fromLatin1(huge));
    // The status is asked all the while the copy is read, recorded and saved: the main thread
    // the API answers on is never held up by the copy.
    const int bound = stallBound();
    qint64 longestStatus = 0;
    int asked = 0;
    const bool saved = spinUntil([&] {
        const qint64 took = program.statusAnswerMs(scaledTimeout(15000));
        EXPECT_GE(took, 0) << "no answer";
        EXPECT_LT(took, bound) << "status answer " << asked + 1;
        longestStatus = std::max(longestStatus, took);
        ++asked;
        return program.history().size() > 100'000'000;
    }, 120000);
    ASSERT_TRUE(saved);
    std::printf("100 MB copy: the longest of %d status answers while it was recorded and saved took %lld ms\n", asked,
                static_cast<long long>(longestStatus));

    // The page answers with the huge value on top, cut and marked.
    const Answer page = program.request("GET", "/v1/history?limit=1", key, {}, scaledTimeout(15000));
    ASSERT_EQ(page.status, 200) << "no answer within the API's deadline";
    std::printf("100 MB copy: GET /v1/history?limit=1 answered in %lld ms, %lld bytes\n",
                static_cast<long long>(page.ms), static_cast<long long>(page.body.size()));
    const QJsonObject top = QJsonDocument::fromJson(page.body)["items"][0].toObject();
    EXPECT_TRUE(top["truncated"].toBool());
    EXPECT_TRUE(huge.startsWith(top["value"].toString().toLatin1()));
    EXPECT_LT(page.body.size(), 10'000'000);

    // Removing the image answers at once, though it has the 100 MB history written before its
    // file goes.
    const Answer removed = program.request("DELETE", "/v1/history/" + imageId.toUtf8(), key, {}, scaledTimeout(15000));
    ASSERT_EQ(removed.status, 200) << "no answer within the API's deadline";
    std::printf("100 MB history: DELETE of an image entry answered in %lld ms\n", static_cast<long long>(removed.ms));
    EXPECT_LT(removed.ms, stallBound());
    // The file goes once a history without the entry is on disk: 100 MB written, once or twice
    // (the debounced save may come first), each a few seconds alone and several times that beside
    // other builds. The wait is for that, however long the machine takes within the bound.
    QElapsedTimer removal;
    removal.start();
    EXPECT_TRUE(spinUntil([&] { return QDir(imageFolder).entryList(QDir::Files).isEmpty(); }, 120000));
    std::printf("100 MB history: the image file went %lld ms after the DELETE was answered\n",
                static_cast<long long>(removal.elapsed()));

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(scaledTimeout(60000)));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    const QByteArray history = program.history();
    // Its first line, as JSON writes it: the line breaks are escaped in the file.
    EXPECT_TRUE(history.contains(huge.left(huge.indexOf('\n'))));
    EXPECT_FALSE(history.contains(imageId.toUtf8()));
}

TEST_F(HugeCopyEndToEndWithWindowManager, TheAPIAnswersWhileACopyIsHandedOverSlowly)
{
    RunningProgram program;
    ASSERT_TRUE(recording(program));

    // 8 MB by INCR in 64 kB pieces, 20 ms before each: 2.5 s or more to hand over.
    QProcess& owner = processes.helper({"--incr", "8000000", "20"}, "owning", QStringLiteral(QB_SLOW_OWNER));
    QByteArray said;
    int answered = 0;
    qint64 longest = 0;
    ASSERT_TRUE(spinUntil([&] {
        said += owner.readAllStandardOutput();
        if (said.contains("handed over"))
            return true;
        const qint64 took = program.statusAnswerMs(scaledTimeout(15000));
        EXPECT_GE(took, 0) << "no answer";
        longest = std::max(longest, took);
        ++answered;
        return false;
    }, 60000)) << "the program never took the copy";
    std::printf("8 MB handed over slowly: %d status answers meanwhile, the longest %lld ms\n", answered,
                static_cast<long long>(longest));
    // Read on the main thread, the copy held every answer until it was over.
    EXPECT_GE(answered, 10);
    EXPECT_TRUE(spinUntil([&] { return program.history().contains("slow copy\\nline 0 of a copy handed over slowly"); },
                          30000));
}

TEST(DescriptorFloodEndToEnd, IdleConnectionsPastTheOpenFileLimitEndNothing)
{
    // The program may open 1,024 descriptors; the flood is five times as many connections.
    constexpr rlim_t programLimit = 1024;
    int flood = 5000;
    // Held by this process, which needs its own descriptors for the rest of the test.
    const rlim_t ownLimit = raisedOpenFileLimit();
    if (ownLimit < rlim_t(flood) + 256) {
        flood = int(ownLimit) - 256;
        std::printf("this process may open only %llu descriptors: the flood is %d connections\n",
                    static_cast<unsigned long long>(ownLimit), flood);
    }
    ASSERT_GT(flood, int(programLimit)) << "too few descriptors here to flood the program past its limit";

    X11Processes processes;
    KeyringSession keyring(processes);
    const QByteArray key = keyring.key.toUtf8();
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    RunningProgram program(Launch{.display = {}, .sessionBus = keyring.address, .openFiles = programLimit});
    ASSERT_TRUE(spinUntil([&] { return program.statusAnswerMs(1000) >= 0; }, 30000)) << "the API did not start";

    IdleClients idle(program.port, flood);
    ASSERT_EQ(idle.count(), flood);
    // The desktop side goes on meanwhile: copies are recorded and saved.
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        copyWithXclip(processes, QStringLiteral("copied during the flood %1").arg(++tries));
        return spinUntil([&] { return program.history().contains("copied during the flood"); }, 5000);
    }, 30000));
    // The case itself: the connections are held for 30 seconds from launch, twice the server's
    // deadline for a connection. That deadline is the program's own and does not stretch with a
    // slow build, so neither does the hold.
    while (sinceLaunch.elapsed() < 30000 && program.process.state() == QProcess::Running)
        qbtest::spinFor(100);
    ASSERT_EQ(program.process.state(), QProcess::Running) << "the flood ended the program";

    const Answer put =
        program.request("PUT", "/v1/variables/flood", key, R"({"value": "kept through the flood"})", scaledTimeout(15000));
    ASSERT_EQ(put.status, 201) << put.body.toStdString();
    std::printf("after 30 s of %d idle connections a keyed PUT was answered in %lld ms\n", flood,
                static_cast<long long>(put.ms));
    EXPECT_LT(put.ms, stallBound());
    copyWithXclip(processes, QStringLiteral("copied after the flood"));
    ASSERT_TRUE(spinUntil([&] {
        const Answer top = program.request("GET", "/v1/history?limit=1", key);
        return top.body.contains("copied after the flood");
    }, 10000));

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(scaledTimeout(15000)));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.history().contains("copied after the flood"));
    EXPECT_TRUE(program.history().contains("copied during the flood"));
    QFile config(program.dataFolder() + QStringLiteral("/config.json"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("kept through the flood"));
}

namespace {

/// An X server of its own for one run of the program, so that killing it leaves the test's alone.
class OwnDisplay {
public:
    OwnDisplay()
    {
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        EXPECT_TRUE(server.waitForStarted(5000));
        QByteArray number;
        EXPECT_TRUE(spinUntil([&] {
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() == QProcess::NotRunning;
        }, 10000));
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~OwnDisplay()
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    /// Puts the text on this display's clipboard.
    void copy(const QString& text)
    {
        auto& xclip = processes.start(QStringLiteral("env"), {QStringLiteral("DISPLAY=") + name, "xclip", "-selection",
                                                              "clipboard"},
                                      text.toUtf8());
        spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    }
    /// Starts the program here (on the session bus given, none when empty) and waits until it
    /// records copies.
    [[nodiscard]] std::unique_ptr<RunningProgram> startProgram(const QString& sessionBus = {})
    {
        auto program = std::make_unique<RunningProgram>(Launch{.display = name, .sessionBus = sessionBus, .openFiles = 0});
        int tries = 0;
        EXPECT_TRUE(spinUntil([&] {
            copy(QStringLiteral("ready %1").arg(++tries));
            return spinUntil([&] { return program->history().contains("ready "); }, 3000);
        }, 30000));
        return program;
    }
    void kill()
    {
        server.kill();
        server.waitForFinished(5000);
    }

    QProcess server;
    QString name;
    X11Processes processes;
};

} // namespace

TEST(DisplayLossEndToEnd, TheProgramSavesAndQuitsWhenTheXServerGoesAway)
{
    OwnDisplay display;
    // A keyring, for the API to show the copy before it is saved.
    KeyringSession keyring(display.processes);
    const std::unique_ptr<RunningProgram> program = display.startProgram(keyring.address);

    display.copy(QStringLiteral("copied just before the display went"));
    // The display goes once the copy has been taken in, which is read on a queue of its own:
    // as a rule before its own save, 2 s after it.
    ASSERT_TRUE(spinUntil([&] { return keyring.newestEntryHolds(program->port, "copied just before the display went"); }));
    display.kill();

    ASSERT_TRUE(program->process.waitForFinished(15000));
    EXPECT_EQ(program->process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->process.exitCode(), 0);
    EXPECT_TRUE(program->history().contains("copied just before the display went")) << program->history().toStdString();
}

// A quit's save under way when the display goes: the loss, heard through a message on the main
// thread in the middle of the save, must not end the process before the save has ended.
TEST(DisplayLossEndToEnd, AQuitsSaveUnderWayIsFinishedWhenTheDisplayGoesDuringIt)
{
    OwnDisplay display;
    QTemporaryDir folder;
    const QString done = folder.filePath(QStringLiteral("done"));
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QB_EXIT_SAVE_PROBE), {QString::number(display.server.processId()), done});
    ASSERT_TRUE(probe.waitForFinished(scaledTimeout(20000)));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QFile written(done);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the save was cut short";
    EXPECT_EQ(written.readAll(), "saved whole");
}

// The display goes at a random moment after a copy, from the moment the program has taken it in
// to past its debounced save, so that every thread may be the first to hear of it: Qt's main
// loop, the key watcher's and the key synthesizer's connections, and a history write under way.
// Every round saves the copy and ends with status 0. Its own ctest entry: 50 rounds at a debug
// build's pace, fewer under the sanitizers (never under 12); QB_DISPLAY_LOSS_ROUNDS sets the count.
TEST(DisplayLossRounds, EveryRoundSavesTheLastCopyAndEndsWithStatusZero)
{
    bool set = false;
    int rounds = qEnvironmentVariable("QB_DISPLAY_LOSS_ROUNDS").toInt(&set);
    if (!set || rounds <= 0)
        rounds = std::max(12, int(50 / timeScale()));
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    // From the moment the copy is taken in to past the 2 s debounce that follows it.
    std::uniform_int_distribution<int> delay(0, 2500);
    std::printf("[ rounds  ] %d, seed %u\n", rounds, seed);
    // A keyring, for the API to show each round's copy taken in before it is saved.
    X11Processes processes;
    KeyringSession keyring(processes);
    int failed = 0;
    for (int round = 1; round <= rounds; ++round) {
        OwnDisplay display;
        const std::unique_ptr<RunningProgram> program = display.startProgram(keyring.address);
        const QString copied = QStringLiteral("round %1, the last copy").arg(round);
        display.copy(copied);
        // The copy is read on a queue of its own: the moment counts from when it has been taken
        // in, however long a busy machine took to read it.
        const bool taken = spinUntil([&] { return keyring.newestEntryHolds(program->port, copied.toUtf8()); });
        const int after = delay(random);
        // The moment is the case itself, not a wait for an event.
        QThread::msleep(after);
        display.kill();
        const bool ended = program->process.waitForFinished(scaledTimeout(15000));
        const bool clean = ended && program->process.exitStatus() == QProcess::NormalExit
                        && program->process.exitCode() == 0;
        const bool saved = program->history().contains(copied.toUtf8());
        EXPECT_TRUE(taken && ended && clean && saved)
            << "round " << round << (taken ? "" : ", the copy never shown taken in") << ", display killed " << after
            << " ms after: "
            << (!ended ? "still running" : !clean ? "ended with status " + std::to_string(program->process.exitCode())
                                                  : "ended cleanly")
            << (saved ? ", copy saved" : ", copy lost");
        failed += taken && ended && clean && saved ? 0 : 1;
    }
    std::printf("[ rounds  ] %d of %d saved the copy and ended with status 0\n", rounds - failed, rounds);
}
