// Surveying and reading another manager's history: an Alfred database of 100,000 text rows,
// half of them repeats, read through a private copy.
#include "import/MacSources.h"

#include <QDateTime>
#include <QDir>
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

} // namespace

BENCHMARK_MAIN();
