#include "X11Processes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    X11Processes processes;
    const auto shown = [&](const char* title) {
        return !processes.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", title}).trimmed().isEmpty();
    };
    ASSERT_TRUE(spinUntil([&] { return shown("^Import Clipboard History$"); }, 30000));

    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(scaledTimeout(5000));
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the quit was held back";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // The offer was made; the tutorial is still to come.
    QFile config(home.filePath(QStringLiteral("data/Quillbarrow/config.json")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    EXPECT_TRUE(saved.contains("\"hasOfferedImport\": true") || saved.contains("\"hasOfferedImport\":true"))
        << saved.constData();
    EXPECT_FALSE(saved.contains("\"hasFinishedOnboarding\": true") || saved.contains("\"hasFinishedOnboarding\":true"));
}
