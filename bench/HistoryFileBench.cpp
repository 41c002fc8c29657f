#include "store/AppState.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>

using namespace qb;

namespace {

// A history shaped like a long-used one: mostly short texts, some long ones, every fifth entry
// with older versions, every seventh with an HTML shape, every thirtieth an image.
std::deque<Entry> makeHistory(int count)
{
    std::deque<Entry> history;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray html = QByteArray("<p style=\"font-family: Helvetica\">").repeated(8) + "text</p>";
    for (int i = 0; i < count; ++i) {
        Entry entry;
        // Older versions are appended below, which may move the list: no reference outlives this block.
        const QDateTime date = start.addSecs(-i * 37);
        EntryVersion& version = entry.versions.front();
        version.date = date;
        if (i % 30 == 0) {
            version.image = StoredImage{.type = QStringLiteral("public.png"),
                                        .file = QStringLiteral("%1.png").arg(i, 64, 16, QLatin1Char('0')),
                                        .byteCount = 120000,
                                        .pixelWidth = 800,
                                        .pixelHeight = 600,
                                        .text = QStringLiteral("words read from image %1").arg(i)};
        } else if (i % 11 == 0) {
            version.value = QStringLiteral("A longer paragraph copied from a document, number %1. ").arg(i).repeated(12);
        } else {
            version.value = QStringLiteral("copied text %1 https://example.com/item/%1").arg(i);
        }
        if (i % 7 == 0 && !version.image)
            version.formatting = Formatting{{{QStringLiteral("public.html"), html}}};
        if (i % 97 == 0)
            entry.pinnedAt = date;
        if (i % 5 == 0 && !version.image) {
            for (int v = 1; v <= 3; ++v)
                entry.versions.push_back(EntryVersion{.value = QStringLiteral("older value %1 of %2").arg(v).arg(i),
                                                      .date = date.addSecs(-v * 60),
                                                      .source = QStringLiteral("trim")});
        }
        history.push_back(std::move(entry));
    }
    return history;
}

// Start-up: the file's bytes read, parsed, decoded entry by entry and repeats merged.
void BM_LoadHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    DataFile::write(HistoryFile::encode(makeHistory(int(state.range(0)))), path);
    for (auto _ : state) {
        const DataFile::Read read = DataFile::read(path);
        benchmark::DoNotOptimize(HistoryFile::decode(read.bytes));
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_LoadHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main thread's share of a debounced save: the copy of the history handed to the queue.
// The queue's encoding and writing are waited for outside the measured time.
void BM_DebouncedSaveOnTheMainThread(benchmark::State& state)
{
    QTemporaryDir dir;
    AppState app(AppState::Environment{.dataFolder = dir.path()});
    const std::deque<Entry> history = makeHistory(int(state.range(0)));
    for (auto _ : state) {
        // A save follows a change, so each round starts from a history just changed.
        state.PauseTiming();
        app.setHistory(history);
        state.ResumeTiming();
        app.saveHistory(false);
        state.PauseTiming();
        AppState::historyWriteQueue().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DebouncedSaveOnTheMainThread)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The history-write queue's share: encoding and the atomic write.
void BM_EncodeAndWriteHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    const std::deque<Entry> history = makeHistory(int(state.range(0)));
    for (auto _ : state)
        DataFile::write(HistoryFile::encode(history), path);
}
BENCHMARK(BM_EncodeAndWriteHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The state's timers and the history-write queue need an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
