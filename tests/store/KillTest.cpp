// A process that keeps changing the state and saving it is killed (SIGKILL) at random
// moments; after every kill the data folder must load whole: no load warning, no copy of a
// damaged file, every image a history entry shows still on disk, and nothing lost that the
// process had finished saving.
//
// The writer is this test program run again with only the disabled child test selected; it
// reports on standard output what it starts and what it has saved. It is killed 100 times on
// a debug build; under the sanitizers, or on a machine so loaded that two minutes pass first,
// fewer times, but at least 20. QB_KILL_COUNT sets the number of kills outright.
#include "store/AppState.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace qb;

namespace {

constexpr char folderVariable[] = "QB_KILL_CHILD_FOLDER";
constexpr char counterName[] = "counter";
constexpr char tag[] = "qb-kill: ";
/// History entries the writer keeps, so every history save rewrites a sizeable file.
constexpr std::size_t keptEntries = 300;

void report(const QString& line)
{
    const QByteArray bytes = tag + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

/// The number after `prefix` in the text, or -1.
qint64 numberAfter(const QString& text, const QString& prefix)
{
    if (!text.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint64 n = text.mid(prefix.size()).toLongLong(&ok);
    return ok ? n : -1;
}

/// The highest number written into the state so far, so a new writer goes on from there.
qint64 highestSoFar(const AppState& state)
{
    qint64 highest = 0;
    for (const Entry& variable : state.variables())
        if (variable.name == QLatin1String(counterName))
            highest = std::max(highest, variable.value().toLongLong());
    for (const Entry& entry : state.history())
        highest = std::max(highest, numberAfter(entry.value(), QStringLiteral("text ")));
    for (const QString& command : state.shellHistory())
        highest = std::max(highest, numberAfter(command, QStringLiteral("cmd ")));
    return highest;
}

/// What the writer said it had saved before it was killed, and what it was doing.
struct Saved {
    std::map<QString, qint64> last; // "config", "history", "shell", "image" → number
    QString lastImageFile;
    QString doing;                  // the step begun and not finished, if any
};

Saved readReport(const QByteArray& output)
{
    Saved saved;
    for (const QByteArray& raw : output.split('\n')) {
        if (!raw.startsWith(tag))
            continue;
        const QStringList words = QString::fromUtf8(raw.mid(qsizetype(std::strlen(tag)))).split(u' ');
        if (words.value(0) == QLatin1String("begin")) {
            saved.doing = words.value(1);
        } else if (words.value(0) == QLatin1String("saved")) {
            saved.last[words.value(1)] = words.value(2).toLongLong();
            if (words.value(1) == QLatin1String("image"))
                saved.lastImageFile = words.value(3);
            saved.doing.clear();
        }
    }
    return saved;
}

} // namespace

// Run only as the writer: keeps changing and saving until it is killed.
TEST(KillTestChild, DISABLED_Writes)
{
    const QString folder = qEnvironmentVariable(folderVariable);
    ASSERT_FALSE(folder.isEmpty());
    AppState state(AppState::Environment{.dataFolder = folder});
    qint64 n = highestSoFar(state);
    if (state.history().empty()) {
        History history;
        for (std::size_t i = 0; i < keptEntries; ++i)
            history.push_back(Entry{.versions = {EntryVersion{.value = QStringLiteral("filler %1 ").arg(i).repeated(40),
                                                              .date = state.now()}}});
        state.setHistory(std::move(history));
        state.files().saveHistory(true);
    }
    report(QStringLiteral("ready"));
    QRandomGenerator random(quint32(QCoreApplication::applicationPid()));
    for (;;) {
        ++n;
        switch (random.bounded(4)) {
        case 0:
            report(QStringLiteral("begin config"));
            state.variableEdits().setVariable(QLatin1String(counterName), QString::number(n));
            state.files().saveConfig();
            report(QStringLiteral("saved config %1").arg(n));
            break;
        case 1:
            report(QStringLiteral("begin history"));
            (void)state.recording().record(QStringLiteral("text %1").arg(n));
            state.files().saveHistory(true);
            report(QStringLiteral("saved history %1").arg(n));
            break;
        case 2:
            report(QStringLiteral("begin shell"));
            state.recording().recordShellCommand(QStringLiteral("cmd %1").arg(n));
            state.files().saveShellHistory();
            report(QStringLiteral("saved shell %1").arg(n));
            break;
        default: {
            report(QStringLiteral("begin image"));
            // Past the fiftieth, recording an image drops the oldest and deletes its file.
            const std::optional<StoredImage> image = state.imageStore().store(
                QByteArray("image ") + QByteArray::number(n) + QByteArray(4096, 'x'), QStringLiteral("public.png"));
            if (!image)
                break;
            (void)state.recording().record(*image);
            state.files().saveHistory(true);
            report(QStringLiteral("saved image %1 %2").arg(n).arg(image->file));
            break;
        }
        }
        if (state.history().size() > keptEntries + 60) {
            History history = state.history();
            history.resize(keptEntries);
            state.setHistory(std::move(history));
        }
        // Let the debounced saves and queued calls run too.
        QCoreApplication::processEvents();
    }
}

TEST(KillTest, DataFolderLoadsWholeAfterEveryKill)
{
    // Each kill starts the writer afresh, which takes seconds under the sanitizers on a busy
    // machine: the kills are paced to stay well inside the test's five minutes.
    const bool counted = qEnvironmentVariableIsSet("QB_KILL_COUNT");
    const int wanted = counted ? qEnvironmentVariableIntValue("QB_KILL_COUNT") : 100;
    const qbtest::RoundBudget budget(wanted, counted ? wanted : 20, 120'000);
    QTemporaryDir data;
    // The writers' own temporary homes, which a killed process cannot remove, end up in here.
    QTemporaryDir scratch;
    ASSERT_TRUE(data.isValid() && scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(folderVariable), data.path());
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());

    std::map<QString, int> killedDuring;
    std::map<QString, qint64> everSaved;
    QRandomGenerator random(20260314);
    int kill = 0;
    for (; budget.another(kill); ++kill) {
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=KillTestChild.DISABLED_Writes"),
                      QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(writer.waitForStarted(qbtest::scaledTimeout(10000)));
        QByteArray output;
        while (!output.contains(QByteArray(tag) + "ready\n") && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(qbtest::scaledTimeout(10000));
            output += writer.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains(QByteArray(tag) + "ready\n")) << writer.readAllStandardError().toStdString();
        // A random moment of its work, then the kill.
        QThread::usleep(random.bounded(1000, 60000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(qbtest::scaledTimeout(10000)));
        output += writer.readAllStandardOutput();
        const Saved saved = readReport(output);
        killedDuring[saved.doing.isEmpty() ? QStringLiteral("between steps") : saved.doing]++;
        for (const auto& [file, n] : saved.last)
            everSaved[file] = std::max(everSaved[file], n);

        // The folder as the next start of the program finds it.
        AppState loaded(AppState::Environment{.dataFolder = data.path()});
        ASSERT_EQ(loaded.loadWarning(), std::nullopt) << "after kill " << kill << " during " << saved.doing.toStdString();
        const QStringList damaged = QDir(data.path()).entryList({QStringLiteral("*-damaged-*")}, QDir::Files);
        ASSERT_TRUE(damaged.isEmpty()) << damaged.join(u' ').toStdString();

        qint64 counter = -1;
        for (const Entry& variable : loaded.variables())
            if (variable.name == QLatin1String(counterName))
                counter = variable.value().toLongLong();
        EXPECT_GE(counter, everSaved["config"] ? everSaved["config"] : -1) << "kill " << kill;
        qint64 newestText = -1;
        for (const Entry& entry : loaded.history())
            newestText = std::max(newestText, numberAfter(entry.value(), QStringLiteral("text ")));
        EXPECT_GE(newestText, everSaved["history"] ? everSaved["history"] : -1) << "kill " << kill;
        const qint64 newestCommand = numberAfter(loaded.shellHistory().value(0), QStringLiteral("cmd "));
        EXPECT_GE(newestCommand, everSaved["shell"] ? everSaved["shell"] : -1) << "kill " << kill;

        bool holdsLastImage = saved.lastImageFile.isEmpty();
        for (const Entry& entry : loaded.history()) {
            if (!entry.isImage())
                continue;
            const StoredImage& image = *entry.current().image;
            holdsLastImage = holdsLastImage || image.file == saved.lastImageFile;
            const QFileInfo file(loaded.imageStore().path(image));
            ASSERT_TRUE(file.isFile()) << "kill " << kill << " during " << saved.doing.toStdString()
                                       << ": the history shows " << image.file.toStdString() << ", which is gone";
            EXPECT_EQ(file.size(), image.byteCount) << image.file.toStdString();
        }
        EXPECT_TRUE(holdsLastImage) << "kill " << kill << ": " << saved.lastImageFile.toStdString();
        if (HasFailure())
            break;
    }
    QStringList spread;
    for (const auto& [step, count] : killedDuring)
        spread << QStringLiteral("%1 %2").arg(step).arg(count);
    std::printf("%d kills of %d planned; killed during: %s\n", kill, budget.planned(),
                qPrintable(spread.join(QStringLiteral(", "))));
}
