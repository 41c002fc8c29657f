// Surveying and reading another manager's history: an Alfred database of 100,000 text rows,
// half of them repeats, read through a private copy; Flycut's clippings at 10,000 to 100,000.
#include "import/MacSources.h"
#include "store/AppState.h"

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

} // namespace

#include "ApplicationMain.h"
