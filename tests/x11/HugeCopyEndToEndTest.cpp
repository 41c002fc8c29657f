// The program itself, on a home of its own, with copies of many megabytes and a display that goes
// away under it.
#include "ProgramRun.h"

#include "store/AppState.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

using namespace qb;
using namespace qbtest;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

/// The program on a fresh home, its API on a port of its own, on the display given (the test's
/// own when empty).
class RunningProgram {
public:
    explicit RunningProgram(const QString& display = {})
    {
        {
            AppState seed(AppState::Environment{.dataFolder = dataFolder()});
            Settings settings = seed.settings();
            settings.hasFinishedOnboarding = true;
            settings.api.enabled = true;
            settings.api.port = port;
            seed.setSettings(settings);
            seed.files().saveConfig();
        }
        QProcessEnvironment environment = programEnvironment(home);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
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

    /// How long the API takes to answer a GET of the status (any answer: there is no keyring, so
    /// it says why it cannot serve); -1 when it does not answer within `timeoutMs`.
    [[nodiscard]] qint64 statusAnswerMs(int timeoutMs = 5000) const
    {
        QElapsedTimer took;
        took.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(timeoutMs))
            return -1;
        socket.write("GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && took.elapsed() < timeoutMs)
            if (socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - took.elapsed()))))
                answer += socket.readAll();
        return answer.startsWith("HTTP/1.1 ") ? took.elapsed() : -1;
    }

    QTemporaryDir home;
    const quint16 port = freePort();
    QProcess process;
};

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

    X11Processes processes;
};

TEST_F(HugeCopyEndToEndWithWindowManager, AfterAMillionEmojiTheNextCopyIsRecordedAndTheAPIAnswersAtOnce)
{
    RunningProgram program;
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        copy(QStringLiteral("ready %1").arg(++tries));
        return spinUntil([&] { return program.history().contains("ready "); }, 3000);
    }, 30000));

    // The overlay opened and closed once, so its list exists, hidden, as in everyday use.
    xdotool({"key", "--clearmodifiers", "ctrl+alt+c"});
    ASSERT_TRUE(spinUntil([&] {
        return xdotool({"getwindowname", xdotool({"getactivewindow"})}) == QStringLiteral("Quillbarrow");
    }, 5000));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return xdotool({"search", "--onlyvisible", "--name", "^Quillbarrow$"}).isEmpty(); }, 5000));

    const QString huge = emoji(1'000'000);
    copy(huge);
    // Recorded and written (the file holds it as UTF-8: 4 bytes an emoji).
    ASSERT_TRUE(spinUntil([&] { return program.history().size() > 4'000'000; }, 60000));

    copy(QStringLiteral("the copy after the huge one"));
    // The API answers within a second all the while the copy is taken in.
    QElapsedTimer during;
    during.start();
    while (during.elapsed() < 3000) {
        const qint64 took = program.statusAnswerMs();
        ASSERT_GE(took, 0) << "no answer";
        EXPECT_LT(took, 1000);
    }
    // And the copy is recorded: a quit writes it as the newest entry.
    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(15000));
    const QByteArray saved = program.history();
    const qsizetype after = saved.indexOf("the copy after the huge one");
    ASSERT_GE(after, 0);
    EXPECT_LT(after, saved.indexOf(huge.first(100).toUtf8())) << "the newest entry comes first";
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
    /// Starts the program here and waits until it records copies.
    [[nodiscard]] std::unique_ptr<RunningProgram> startProgram()
    {
        auto program = std::make_unique<RunningProgram>(name);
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
    const std::unique_ptr<RunningProgram> program = display.startProgram();

    display.copy(QStringLiteral("copied just before the display went"));
    // The display goes 0.8 s after the copy: the copy has been taken in by then, and its own
    // save (2 s after it) has not run yet. The wait is the case itself, not a wait for an event.
    QThread::msleep(800);
    display.kill();

    ASSERT_TRUE(program->process.waitForFinished(15000));
    EXPECT_EQ(program->process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->process.exitCode(), 0);
    EXPECT_TRUE(program->history().contains("copied just before the display went")) << program->history().toStdString();
}

// The display goes at a random moment after a copy, from just after the program has taken it in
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
    // Long enough for the program to take the copy in; then up to past the 2 s debounce.
    std::uniform_int_distribution<int> delay(scaledTimeout(300), scaledTimeout(300) + 2500);
    std::printf("[ rounds  ] %d, seed %u\n", rounds, seed);
    int failed = 0;
    for (int round = 1; round <= rounds; ++round) {
        OwnDisplay display;
        const std::unique_ptr<RunningProgram> program = display.startProgram();
        const QString copied = QStringLiteral("round %1, the last copy").arg(round);
        display.copy(copied);
        const int after = delay(random);
        // The moment is the case itself, not a wait for an event.
        QThread::msleep(after);
        display.kill();
        const bool ended = program->process.waitForFinished(scaledTimeout(15000));
        const bool clean = ended && program->process.exitStatus() == QProcess::NormalExit
                        && program->process.exitCode() == 0;
        const bool saved = program->history().contains(copied.toUtf8());
        EXPECT_TRUE(ended && clean && saved)
            << "round " << round << ", display killed " << after << " ms after the copy: "
            << (!ended ? "still running" : !clean ? "ended with status " + std::to_string(program->process.exitCode())
                                                  : "ended cleanly")
            << (saved ? ", copy saved" : ", copy lost");
        failed += ended && clean && saved ? 0 : 1;
    }
    std::printf("[ rounds  ] %d of %d saved the copy and ended with status 0\n", rounds - failed, rounds);
}
