#include "ProgramRun.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

using namespace qbtest;

namespace {

/// Starts the program for the first time on `home`.
void startFirstRun(QProcess& program, const QTemporaryDir& home)
{
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));
}

/// CopyQ's desktop file, which the program looks for to count CopyQ as installed, where the
/// test's own home has it.
void installCopyQ(const QTemporaryDir& home)
{
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("data/applications/com.github.hluk.copyq.desktop")),
                          "[Desktop Entry]\nType=Application\nName=CopyQ\nExec=copyq\n"));
}

} // namespace

// The first start offers the import, and the tutorial after it. A quit while the import
// window shows closes it; the tutorial's offer must not open in its place and hold the end.
TEST(FirstRunQuit, AQuitWhileTheImportIsOfferedEndsAtOnceAndKeepsTheRestForTheNextStart)
{
    // The import is offered only when some other clipboard manager is there to read.
    QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(),
                  "copyq not found: the first run offers an import only when there is one");
    QTemporaryDir home;
    ASSERT_NO_FATAL_FAILURE(installCopyQ(home));
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startFirstRun(program, home));

    X11Processes processes;
    ASSERT_TRUE(spinUntil([&] {
        return !runXdotool(processes, {"search", "--onlyvisible", "--name", "^Import Clipboard History$"}).isEmpty();
    }, 30000));

    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(scaledTimeout(5000));
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the quit was held back";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // The offer was made; the tutorial is still to come.
    QFile config(programDataFolder(home) + QStringLiteral("/config.json"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    EXPECT_TRUE(saved.contains("\"hasOfferedImport\": true") || saved.contains("\"hasOfferedImport\":true"))
        << saved.constData();
    EXPECT_FALSE(saved.contains("\"hasFinishedOnboarding\": true") || saved.contains("\"hasFinishedOnboarding\":true"));
}

// The first run's import window under real keys: Tab puts the focus on "Not Now", and Return
// then presses that button (the window closes, nothing is imported), not the import button.
TEST(FirstRunKeys, ReturnPressesTheImportWindowsFocusedButton)
{
    QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(),
                  "copyq not found: the first run offers an import only when there is one");
    QTemporaryDir home;
    ASSERT_NO_FATAL_FAILURE(installCopyQ(home));
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startFirstRun(program, home));
    const auto end = qScopeGuard([&] {
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(scaledTimeout(5000)))
            program.kill();
    });

    X11Processes processes;
    const auto importWindow = [&] {
        return runXdotool(processes, {"search", "--onlyvisible", "--name", "^Import Clipboard History$"});
    };
    QString window;
    ASSERT_TRUE(spinUntil([&] { return !(window = importWindow()).isEmpty(); }, 30000));
    window = window.section(u'\n', 0, 0);
    runXdotool(processes, {"windowfocus", "--sync", window});
    // The window opens with the focus on its first button, "Add a File…"; one Tab reaches "Not Now".
    runXdotool(processes, {"key", "Tab"});
    runXdotool(processes, {"key", "Return"});
    EXPECT_TRUE(spinUntil([&] { return importWindow().isEmpty(); }, scaledTimeout(5000)))
        << "Return did not press the focused “Not Now”";
    EXPECT_FALSE(programHistory(home).contains("\"value\""));
}
