/*
 * Runs real shell scripts through ScriptRunner and checks what they receive, what comes back and
 * how they are ended. The input reaches a script on standard input, as "$1" and as QB_CLIPBOARD,
 * with extra arguments and variables beside it. A script that ends by itself gives a ScriptResult
 * whatever its status, while a run cut off by the limit or by a quit throws EngineError, and one
 * its starter stops throws RunStopped. Several tests write process ids to a temporary file to see
 * afterwards whether the processes are gone.
 */
#include "engine/EngineError.h"
#include "engine/PipelineStop.h"
#include "engine/ScriptRunner.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace qb;

namespace {

ScriptResult run(const QString& script, const QString& input = {}, const QStringList& arguments = {},
                 const VariableMap& variables = {})
{
    return ScriptRunner::run(script, input, arguments, variables);
}

/// Whether the process is gone (or only a zombie waiting for a parent to reap it).
bool isGone(qint64 pid)
{
    // Signal 0 is not delivered; the call only tells whether the process can be reached. A zombie
    // still can, hence the look at its state below.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    // The command name stands in parentheses and may itself contain spaces or ")", so the state is
    // looked for after the last ")". In "12 (sh) Z 1" it is two characters further on.
    const QByteArray stat = qbtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    // If the file cannot be read there is no ")" to find, and the process counts as still running.
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(ScriptRunner, WhatTheScriptSees)
{
    struct Case {
        const char* script;
        QStringList arguments;
        const char* expected;
    };
    const QString input = QString::fromUtf8("héllo\nworld");
    // Extra arguments start at "$2" because the input is "$1": two of them make "$#" 3. A first
    // line naming another interpreter is only a comment, since the text is always run by the
    // shell.
    const Case cases[] = {
        {"echo word", {}, "word\n"},
        {"cat", {}, "héllo\nworld"},
        {"printf '%s' \"$1\"", {}, "héllo\nworld"},
        {"printf '%s' \"$QB_CLIPBOARD\"", {}, "héllo\nworld"},
        {"printf '%s|%s|%s|%s' \"$0\" \"$2\" \"$3\" \"$#\"", {"a", "b c"}, "quillbarrow|a|b c|3"},
        {"#!/usr/bin/env python3\necho still sh", {}, "still sh\n"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        const ScriptResult result = run(QString::fromUtf8(c.script), input, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.script;
        EXPECT_EQ(result.standardOutput(), QString::fromUtf8(c.expected)) << c.script;
        EXPECT_EQ(result.standardError, QString()) << c.script;
    }
}

TEST(ScriptRunner, ExitStatusAndStandardErrorAreResultsNotErrors)
{
    const ScriptResult failed = run("echo out; printf '  oops\\n' >&2; exit 3");
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.standardOutput(), "out\n");
    EXPECT_EQ(failed.standardError, "  oops\n");

    const ScriptResult killed = run("kill -9 $$");
    // A script ended by a signal reports the signal's own number, 9, not the 137 a shell would
    // show.
    EXPECT_EQ(killed.exitCode, SIGKILL);

    const ScriptResult notFound = run("no-such-command-anywhere");
    EXPECT_EQ(notFound.exitCode, 127);
    EXPECT_TRUE(notFound.standardError.contains("not found"));
}

TEST(ScriptRunner, InvalidUtf8StaysInTheBytes)
{
    const ScriptResult result = run("printf 'a\\377b'; printf '\\376' >&2");
    // The literal is in two parts because "b" is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(result.standardOutputData, QByteArray("a\xff" "b"));
    // Only the decoded text gets the replacement character. Code that needs the exact bytes has to
    // use standardOutputData.
    EXPECT_EQ(result.standardOutput(), QString::fromUtf8("a\uFFFDb"));
    EXPECT_EQ(result.standardError, QString::fromUtf8("\uFFFD"));
}

TEST(ScriptRunner, VariablesAndSecretsInTheEnvironment)
{
    // Four names get through: three as QB_VAR_ and "!token" as QB_SECRET_token. The rules are
    // narrower than for patterns, where names made of digits, such as "!12", are valid.
    const VariableMap variables{{"name", "v1"},    {QString::fromUtf8("año"), "v2"}, {"!token", "s3"},
                                {"2x", "no"},      {"my-var", "no"}, {"a b", "no"},
                                {"!", "no"},       {"!1", "no"},     {"_u", "v4"}};
    // Sorting in the C locale goes by bytes, which puts "_u" before "año" on any machine.
    const ScriptResult result = run("env | grep '^QB_' | LC_ALL=C sort", "in", {}, variables);
    EXPECT_EQ(result.standardOutput(), QString::fromUtf8("QB_CLIPBOARD=in\nQB_SECRET_token=s3\nQB_VAR__u=v4\n"
                                                         "QB_VAR_a\u00F1o=v2\nQB_VAR_name=v1\n"));
}

TEST(ScriptRunner, StandInsComeFirstOnThePath)
{
    const QString tools = ScriptRunner::toolsFolder();
    ASSERT_FALSE(tools.isEmpty());
    // The system normally has a tail of its own, so finding the one in the tools folder shows that
    // this folder is searched first.
    EXPECT_EQ(run("command -v osascript; command -v tail").standardOutput(),
              tools + "/osascript\n" + tools + "/tail\n");
}

TEST(ScriptRunner, ScriptThatNeverReadsALargeInputFinishes)
{
    // Far more than a pipe holds, so the input is still being written when the script ends. That
    // must neither block the run nor make it fail.
    const QString big(6 * 1024 * 1024, QLatin1Char('x'));
    const ScriptResult result = run("echo done", big);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput(), "done\n");
}

TEST(ScriptRunner, SeveralMegabytesReachTheScriptWhole)
{
    // Quotes, dollars and backticks in each line would change the byte count if the shell read the
    // values as code.
    QString big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += QStringLiteral("line %1 with 'quotes', \"double\", $dollar and `ticks`\n").arg(i);
    const QString bytes = QString::number(big.toUtf8().size());
    // The five counts are for "$1", QB_CLIPBOARD, standard input, "$2" and QB_VAR_big. The scripts
    // see all of them whole, but env lists just one QB_ name, the short QB_VAR_small.
    const QString script = "printf '%s' \"$1\" | wc -c; printf '%s' \"$QB_CLIPBOARD\" | wc -c; wc -c;"
                           " printf '%s' \"$2\" | wc -c; printf '%s' \"$QB_VAR_big\" | wc -c;"
                           // Commands the script runs must still start: the over-long
                           // values are not exported to them.
                           " env | grep -c '^QB_' ; printf '%s|%s' \"$0\" \"$3\"";
    const ScriptResult result = run(script, big, {big, "small"}, {{"big", big}, {"small", "s"}});
    EXPECT_EQ(result.standardError, QString());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput(),
              QStringList({bytes, bytes, bytes, bytes, bytes, "1", "quillbarrow|small"}).join('\n'));
}

TEST(ScriptRunner, ManyMediumVariablesStillLetCommandsStart)
{
    // Thirty values of 100 KiB come to about 3 MB, so it is their total, more than the size of
    // one, that could keep a command from starting.
    VariableMap variables;
    for (int i = 0; i < 30; ++i)
        variables[QStringLiteral("v%1").arg(i)] = QString(100 * 1024, QLatin1Char('a' + i % 26));
    // /bin/echo is a program of its own and has to be started with the environment; the echo built
    // into the shell would prove nothing.
    const ScriptResult result = run("/bin/echo started; printf '%s' \"$QB_VAR_v29\" | wc -c", "x", {}, variables);
    EXPECT_EQ(result.standardError, QString());
    EXPECT_EQ(result.standardOutput(), "started\n102400\n");
}

TEST(ScriptRunner, TimesOutAfterTheLimit)
{
    // The sleep has to be longer than the time limit. "partial" was already printed, but a
    // timed-out run throws and returns no result.
    try {
        (void)run("echo partial; sleep 20");
        FAIL() << "the script should have timed out";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Case::scriptTimedOut);
        EXPECT_EQ(error.errorDescription(), "Script timed out.");
    }
}

TEST(ScriptRunner, ScriptThatIgnoresSigtermIsStoppedWithEverythingItStarted)
{
    QTemporaryDir dir;
    const QString pids = dir.filePath("pids");
    // An ignored signal stays ignored in child processes, so neither the shell nor its sleep ends
    // on SIGTERM. Both ids are written down, the shell's first.
    const QString script = QStringLiteral("trap '' TERM; echo $$ > '%1'; sleep 30 & echo $! >> '%1'; wait; wait")
                               .arg(pids);
    EXPECT_THROW((void)run(script), EngineError);
    const QList<QByteArray> lines = qbtest::readFile(pids).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The processes may take a moment to disappear after run has thrown, so each is given up to
    // three seconds.
    for (const QByteArray& pid : lines)
        EXPECT_TRUE(qbtest::spinUntil([&] { return isGone(pid.toLongLong()); }, 3000)) << pid.constData();
}

TEST(ScriptRunner, OutputABackgroundChildWritesSoonAfterTheShellEndsIsKept)
{
    // The child in the background inherits both pipes and keeps them open for 0.3 seconds after
    // the shell has ended, so run has to wait for them to close, not just for the shell.
    const ScriptResult result = run("(sleep 0.3; echo late; echo late too >&2) & echo early");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput(), "early\nlate\n");
    EXPECT_EQ(result.standardError, "late too\n");
}

TEST(ScriptRunner, APipeHeldOpenPastTheGraceCountsAsEmpty)
{
    QTemporaryDir dir;
    const QString pid = dir.filePath("pid");
    QElapsedTimer elapsed;
    elapsed.start();
    // Only standard output is held; standard error closes with the shell.
    const ScriptResult result =
        run(QStringLiteral("sleep 30 2>/dev/null & echo $! > '%1'; echo started; echo note >&2").arg(pid));
    // The lower bound shows that the run did wait for the held pipe, the upper one that it gave up
    // long before the 30 seconds of the sleep.
    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_EQ(result.exitCode, 0);
    // "started" had been written, but output from a pipe that never closes is dropped whole, not
    // returned in part. Standard error did close and keeps its line.
    EXPECT_EQ(result.standardOutputData, QByteArray());
    EXPECT_EQ(result.standardError, "note\n");
    // What the script left running is its own business after it ended normally.
    const qint64 sleeper = qbtest::readFile(pid).trimmed().toLongLong();
    // Has to stop the test here: kill with 0 or a negative number would reach a whole group of
    // processes.
    ASSERT_GT(sleeper, 0);
    EXPECT_FALSE(isGone(sleeper));
    ::kill(pid_t(sleeper), SIGKILL);
}

// Whoever started the run stops it (the overlay closed, the editor gone): the script under way
// is ended with what it started, not left to its limit, and the run learns it was stopped.
TEST(ScriptRunner, ARunAskedToStopEndsItsScript)
{
    QTemporaryDir dir;
    const QString pid = dir.filePath("pid");
    const QString said = dir.filePath("said");
    auto stop = std::make_shared<std::atomic_bool>(false);
    bool stopped = false;
    // The sleep runs in the background with wait after it because a shell runs its trap at once
    // during wait, but only after a command in the foreground has ended.
    std::thread runner([&] {
        // Opened on the same thread that calls run, so that the run finds the stop flag.
        const pipeline::StopScope scope(stop);
        try {
            (void)run(QStringLiteral("trap 'echo ended > \"%2\"; exit 143' TERM; echo $$ > '%1'; sleep 30 & wait $!")
                          .arg(pid, said));
        } catch (const pipeline::RunStopped&) {
            stopped = true;
        } catch (const std::exception&) {
        }
    });
    // The script sets its trap before it writes its id, so once the id can be read, the stop will
    // meet the trap.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !qbtest::readFile(pid).trimmed().isEmpty(); }));
    *stop = true;
    // After the join the thread's write to stopped is visible here, so a plain bool is enough.
    runner.join();
    EXPECT_TRUE(stopped);
    // The trap had time to write this, so the script was first asked to end and not killed
    // outright.
    EXPECT_EQ(qbtest::readFile(said), "ended\n");
    EXPECT_TRUE(isGone(qbtest::readFile(pid).trimmed().toLongLong()));
}

// Once the program quits, a script running or starting is stopped at once, as timed out, long
// before its own limit. In a process of its own: the stop is for the rest of the process's life.
TEST(ScriptRunnerDeathTest, AQuitStopsScriptsAtOnce)
{
    // In this style the child process starts the test program afresh instead of going on from a
    // fork of the running one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptRunner::stopAll();
            QElapsedTimer clock;
            clock.start();
            int status = 1;
            try {
                (void)run(QStringLiteral("sleep 30"));
            } catch (const EngineError& error) {
                // Status 1 means that run returned normally and 2 that it failed for another
                // reason. Both end in exit code 3, as does a stop that took half the limit or
                // longer.
                status = error.kind() == EngineError::Case::scriptTimedOut ? 0 : 2;
            }
            // Stopped at once takes the grace of a stop; left alone it would take the whole limit.
            std::exit(status == 0 && clock.elapsed() < ScriptRunner::timeLimitMs / 2 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
