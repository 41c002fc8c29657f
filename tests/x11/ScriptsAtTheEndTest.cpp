// The program itself, on a display of its own that goes away while a trigger's script runs: the
// script runs in a session of its own, which nothing but the program ends.
#include "ProgramRun.h"

#include "models/Action.h"
#include "models/Trigger.h"
#include "store/AppState.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

using namespace qb;
using namespace qbtest;

namespace {

/// Whether the process is gone (a zombie counts as gone: it runs nothing).
bool gone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    const QByteArray status = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype afterName = status.lastIndexOf(')');
    return afterName > 0 && status.mid(afterName + 2, 1) == "Z";
}

} // namespace

TEST(ScriptsAtTheEnd, AScriptStillRunningWhenTheDisplayGoesIsStopped)
{
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    ASSERT_TRUE(spinUntil([&] {
        number += server.readAllStandardOutput();
        return number.contains('\n');
    }));
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QTemporaryDir home;
    const QString pidFile = home.filePath(QStringLiteral("script.pid"));
    {
        AppState seed(AppState::Environment{.dataFolder = programDataFolder(home)});
        Settings settings = seed.settings();
        settings.hasFinishedOnboarding = true;
        seed.setSettings(settings);
        Action hold;
        hold.name = QStringLiteral("hold");
        hold.kind = ActionKind::script;
        hold.script = QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile);
        Trigger trigger;
        trigger.name = QStringLiteral("Hold");
        trigger.conditions = {TriggerCondition{.kind = ConditionKind::regexMatch, .source = QStringLiteral("^hold on")}};
        trigger.actionNames = {QStringLiteral("hold")};
        seed.setActions({hold});
        seed.setTriggers({trigger});
        seed.files().saveConfig();
    }
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // Copies until one reaches the script: the first ones may come before the program listens.
    X11Processes processes;
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        processes.start(QStringLiteral("env"), {QStringLiteral("DISPLAY=") + display, "xclip", "-selection", "clipboard"},
                        QStringLiteral("hold on %1").arg(++tries).toUtf8());
        return spinUntil([&] { return QFile::exists(pidFile); }, 3000);
    }, 30000));
    pid_t script = 0;
    ASSERT_TRUE(spinUntil([&] { return (script = pid_t(readFile(pidFile).trimmed().toInt())) > 0; }));
    ASSERT_FALSE(gone(script));

    server.kill();
    ASSERT_TRUE(server.waitForFinished(5000));
    ASSERT_TRUE(program.waitForFinished(scaledTimeout(15000)));
    EXPECT_EQ(program.exitCode(), 0);
    const bool stopped = spinUntil([&] { return gone(script); }, 5000);
    EXPECT_TRUE(stopped) << "the script outlived the program";
    if (!stopped)
        ::kill(-script, SIGKILL);
}
