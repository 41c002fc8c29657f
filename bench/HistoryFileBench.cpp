#include "store/AppState.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"

#include "MixedHistory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>

using namespace qb;

namespace {


// Start-up: the file's bytes read, parsed, decoded entry by entry and repeats merged.
void BM_LoadHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    DataFile::write(HistoryFile::encode(bench::makeHistory(int(state.range(0)))), path);
    for (auto _ : state) {
        const DataFile::Read read = DataFile::read(path);
        benchmark::DoNotOptimize(HistoryFile::decode(read.bytes));
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_LoadHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Start-up as the state reads the file: in pieces, each element decoded once it is whole.
void BM_ReadHistoryInPieces(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    DataFile::write(HistoryFile::encode(bench::makeHistory(int(state.range(0)))), path);
    for (auto _ : state) {
        HistoryFile::Reader reader;
        const DataFile::Read::Status status = DataFile::readInPieces(path, StateFiles::historyReadPieceBytes,
                               [&](QByteArrayView piece) { return reader.feed(piece); });
        if (status != DataFile::Read::Status::read)
            state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(reader.finish());
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_ReadHistoryInPieces)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main thread's share of a debounced save: the copy of the history handed to the queue.
// The queue's encoding and writing are waited for outside the measured time.
void BM_DebouncedSaveOnTheMainThread(benchmark::State& state)
{
    QTemporaryDir dir;
    AppState app(AppState::Environment{.dataFolder = dir.path()});
    const std::deque<Entry> history = bench::makeHistory(int(state.range(0)));
    for (auto _ : state) {
        // A save follows a change, so each round starts from a history just changed.
        state.PauseTiming();
        app.setHistory(history);
        state.ResumeTiming();
        app.files().saveHistory(false);
        state.PauseTiming();
        StateFiles::historyWriteQueue().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DebouncedSaveOnTheMainThread)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The history-write queue's share: encoding and the atomic write.
void BM_EncodeAndWriteHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    const std::deque<Entry> history = bench::makeHistory(int(state.range(0)));
    for (auto _ : state)
        DataFile::write(HistoryFile::encode(history), path);
}
BENCHMARK(BM_EncodeAndWriteHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The save after start-up over a file that already holds the history: encoded and compared
// piece by piece, nothing written.
void BM_SaveUnchangedHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    const std::deque<Entry> history = bench::makeHistory(int(state.range(0)));
    DataFile::write(HistoryFile::encode(history), path);
    for (auto _ : state) {
        DataFile::ChangeWriter writer(path);
        HistoryFile::encodeInto(history, [&](QByteArrayView piece) { writer.append(piece); });
        writer.commit();
        if (writer.replaced())
            state.SkipWithError("the unchanged history was written");
    }
}
BENCHMARK(BM_SaveUnchangedHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

#include "ApplicationMain.h"
