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

using namespace qb;
using namespace qbtest;

namespace {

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
    [[nodiscard]] qint64 statusAnswerMs(int timeoutMs = 5000) const { return qbtest::statusAnswerMs(port, timeoutMs); }

    QTemporaryDir home;
    const quint16 port = freeLocalPort();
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

TEST(DisplayLossEndToEnd, TheProgramSavesAndQuitsWhenTheXServerGoesAway)
{
    // A display of its own, so that killing it leaves the test's alone.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    ASSERT_TRUE(spinUntil([&] {
        number += server.readAllStandardOutput();
        return number.contains('\n');
    }, 10000));
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    RunningProgram program(display);
    X11Processes processes;
    const auto copy = [&](const QString& text) {
        auto& xclip = processes.start(QStringLiteral("env"), {QStringLiteral("DISPLAY=") + display, "xclip", "-selection",
                                                              "clipboard"},
                                      text.toUtf8());
        spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    };
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        copy(QStringLiteral("ready %1").arg(++tries));
        return spinUntil([&] { return program.history().contains("ready "); }, 3000);
    }, 30000));

    copy(QStringLiteral("copied just before the display went"));
    // The display goes 0.8 s after the copy: the copy has been taken in by then, and its own
    // save (2 s after it) has not run yet. The wait is the case itself, not a wait for an event.
    QThread::msleep(800);
    server.kill();
    server.waitForFinished(5000);

    ASSERT_TRUE(program.process.waitForFinished(15000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.history().contains("copied just before the display went")) << program.history().toStdString();
}
