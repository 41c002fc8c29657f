#include "ProgramRun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

using namespace qbtest;

// The first start offers the import, and the tutorial after it. A quit while the import
// window shows closes it; the tutorial's offer must not open in its place and hold the end.
TEST(FirstRunQuit, AQuitWhileTheImportIsOfferedEndsAtOnceAndKeepsTheRestForTheNextStart)
{
    // The import is offered only when some other clipboard manager is there to read.
    QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(),
                  "copyq not found: the first run offers an import only when there is one");
    QTemporaryDir home;
    // CopyQ's desktop file, which the program looks for, where the test's own home has it.
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("data/applications/com.github.hluk.copyq.desktop")),
                          "[Desktop Entry]\nType=Application\nName=CopyQ\nExec=copyq\n"));
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));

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
