// Surveying and reading another manager's history: an Alfred database of 100,000 text rows,
// half of them repeats, read through a private copy; Flycut's clippings at 10,000 to 100,000.
// What the main thread is held for: importing a file of 200,000 lines through the import run,
// and shortening the text period over a history of 100,000 entries; and what stays resident
// once the history is cleared.
#include "ProcessMemory.h"
#include "import/FileSource.h"
#include "import/ImportModel.h"
#include "import/MacSources.h"
#include "store/AppState.h"

#include <QTimer>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QString alfredDatabase(const QTemporaryDir& root, int rows)
{
    const QString path = root.filePath("clipboard.alfdb");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO clipboard VALUES (?, ?, 'Notes', '/Applications/Notes.app', 0)", -1, &insert,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
        // Every text comes twice: half the rows are repeats.
        const QByteArray text = QStringLiteral("copied line number %1 with some words after it").arg(i / 2).toUtf8();
        sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, 700000000.0 + i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void SurveyAndReadAlfred(benchmark::State& state)
{
    QTemporaryDir root;
    const QString database = alfredDatabase(root, int(state.range(0)));
    QDir().mkpath(root.filePath("tmp"));
    qb::ImportEnvironment environment = qb::ImportEnvironment::system();
    environment.home = root.filePath("home");
    environment.temporaryFolder = root.filePath("tmp");
    const qb::AlfredSource alfred;
    for (auto _ : state) {
        const qb::ImportSurvey survey = alfred.survey(environment, database);
        const std::vector<qb::Entry> entries = alfred.read(environment, database);
        benchmark::DoNotOptimize(survey.count + std::int64_t(entries.size()));
    }
}
BENCHMARK(SurveyAndReadAlfred)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Flycut's clippings as its own file holds them (XML), each a text of about 60 bytes, a tenth
/// of them repeats, every one from the same application.
QString flycutFile(const QTemporaryDir& root, int clippings)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>store</key>\n"
                     "<dict>\n<key>jcList</key>\n<array>\n";
    for (int i = 0; i < clippings; ++i) {
        xml += "<dict><key>Contents</key><string>clipping number ";
        xml += QByteArray::number(i % 10 == 9 ? i - 1 : i);
        xml += " with a few &amp; words after it</string><key>AppBundleURL</key>"
               "<string>file:///Applications/Notes.app/</string><key>AppLocalizedName</key><string>Notes</string>"
               "</dict>\n";
    }
    xml += "</array>\n</dict>\n</dict>\n</plist>\n";
    const QString path = root.filePath("com.generalarcade.flycut.plist");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml);
    return path;
}

// Reading Flycut grows with the number of clippings, no faster.
void ReadFlycut(benchmark::State& state)
{
    QTemporaryDir root;
    const QString file = flycutFile(root, int(state.range(0)));
    qb::ImportEnvironment environment = qb::ImportEnvironment::system();
    environment.home = root.filePath("home");
    const qb::FlycutSource flycut;
    for (auto _ : state)
        benchmark::DoNotOptimize(flycut.read(environment, file).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadFlycut)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The run's main-thread step: 100,000 read entries, a tenth of them already in a history of 10,000.
void MergeIntoHistory(benchmark::State& state)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qb::History existing;
    for (int i = 0; i < 10000; ++i)
        existing.push_back(qb::Entry{.versions = {qb::EntryVersion{
                                         .value = QStringLiteral("kept line %1 of the history").arg(i), .date = now.addSecs(-i)}}});
    std::vector<qb::Entry> imported;
    for (int i = 0; i < 100000; ++i) {
        const QString text = i % 10 == 0 ? QStringLiteral("kept line %1 of the history").arg(i / 10)
                                         : QStringLiteral("imported line %1 from elsewhere").arg(i);
        imported.push_back(qb::Entry{.versions = {qb::EntryVersion{.value = text, .date = now.addSecs(-i * 7)}}});
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
        app.setHistory(existing);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(app.merging().importIntoHistory(imported));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(MergeIntoHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// Runs the main thread's events until `done` and then for `after` more milliseconds; answers the
/// longest the main thread went without turning, in milliseconds (a timer of 1 ms notes every gap).
double longestHold(const std::function<bool()>& done, int after)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start();
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < after)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    longest = std::max(longest, sinceTick.elapsed());
    return double(longest);
}

/// A history of `count` texts, one a minute back from now, newest first.
qb::History textHistory(int count, const QString& form)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qb::History history;
    for (int i = 0; i < count; ++i)
        history.push_back(qb::Entry{.versions = {qb::EntryVersion{.value = form.arg(i), .date = now.addSecs(-i * 60)}}});
    return history;
}

// A file of 200,000 lines brought in through the import run, into a history of 10,000: the longest
// the main thread is held from pressing Import to the summary and the save after it (hold_ms), and
// what stays resident once the window has closed and the history is cleared (rss_after_MiB).
void ImportFileRows(benchmark::State& state)
{
    QTemporaryDir root;
    const QString path = root.filePath("lines.txt");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < int(state.range(0)); ++i)
            file.write(QStringLiteral("imported line %1 with a few words after it\n").arg(i).toUtf8());
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
        app.setHistory(textHistory(10000, QStringLiteral("kept line %1 of the history")));
        auto model = std::make_unique<qb::ImportModel>(app, std::vector<std::shared_ptr<const qb::ImportSource>>{});
        model->add(path);
        longestHold([&] { return !model->rows().empty() && model->rows().front().survey(); }, 0);
        bool finished = false;
        model->run([&](const QString&) { finished = true; });
        QElapsedTimer took;
        took.start();
        const double hold = longestHold([&] { return finished; }, 2500);
        state.SetIterationTime(double(took.elapsed()) / 1000);
        state.counters["hold_ms"] = hold;
        state.counters["entries"] = double(app.history().size());
        // The window closed, the history replaced by a short one: what stays resident.
        model.reset();
        app.clearing().clearHistoryAndPins();
        longestHold([] { return true; }, 1000);
        state.counters["rss_after_MiB"] = qbbench::statusMiB("VmRSS");
    }
}
BENCHMARK(ImportFileRows)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// "Keep text for" shortened from forever to a day over a history of 100,000 texts, most of them
// older than a day: the longest the main thread is held by the change and what follows it
// (hold_ms), and what is resident before and after.
void ShortenTextRetention(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
        qb::Settings settings = app.settings();
        settings.retention = {qb::RetentionPeriod::forever, qb::RetentionPeriod::forever, qb::RetentionPeriod::forever};
        app.setSettings(settings);
        app.setHistory(textHistory(int(state.range(0)), QStringLiteral("a line copied some time ago, number %1")));
        longestHold([] { return true; }, 2500);
        qbbench::settle();
        const double before = qbbench::statusMiB("VmRSS");
        settings.retention.text = qb::RetentionPeriod::day;
        bool changed = false;
        QTimer::singleShot(0, [&] {
            app.setSettings(settings);
            changed = true;
        });
        QElapsedTimer took;
        took.start();
        const double hold = longestHold([&] { return changed; }, 2500);
        state.SetIterationTime(double(took.elapsed()) / 1000);
        state.counters["hold_ms"] = hold;
        state.counters["entries"] = double(app.history().size());
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_MiB"] = qbbench::statusMiB("VmRSS");
    }
}
BENCHMARK(ShortenTextRetention)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Clear History over 100,000 texts: what is resident with the history, and 2.5 s after the clear
// (its save done), as the program leaves it.
void ClearHistoryMemory(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
        app.setHistory(textHistory(int(state.range(0)), QStringLiteral("a line copied some time ago, number %1, with more words after it to make it as long as a sentence")));
        longestHold([] { return true; }, 2500);
        const double before = qbbench::statusMiB("VmRSS");
        app.clearing().clearHistory();
        const double hold = longestHold([] { return true; }, 2500);
        state.SetIterationTime(hold / 1000);
        state.counters["hold_ms"] = hold;
        state.counters["rss_with_history_MiB"] = before;
        state.counters["rss_after_clear_MiB"] = qbbench::statusMiB("VmRSS");
    }
}
BENCHMARK(ClearHistoryMemory)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

#include "ApplicationMain.h"
