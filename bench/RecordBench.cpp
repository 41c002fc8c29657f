#include "store/AppState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace qb;

namespace {

/// A state whose history holds `size` distinct texts copied over the last few hours, so
/// nothing expires while it is measured.
std::unique_ptr<AppState> stateWithHistory(const QTemporaryDir& folder, qsizetype size)
{
    auto state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    History history;
    for (qsizetype i = 0; i < size; ++i)
        history.push_back(Entry{.versions = {EntryVersion{.value = QStringLiteral("entry number %1 with some words").arg(i),
                                                          .date = now.addSecs(-i / 10)}}});
    state->setHistory(std::move(history));
    return state;
}

/// A text nobody copied before: a new entry on top, then the prune.
void recordNewText(benchmark::State& run)
{
    QTemporaryDir folder;
    auto state = stateWithHistory(folder, run.range(0));
    qint64 counter = 0;
    for (auto _ : run) {
        const Entry recorded = state->recording().record(QStringLiteral("a new copy %1").arg(++counter));
        run.PauseTiming();
        state->clearing().forget(recorded.id);
        run.ResumeTiming();
    }
}

/// A text the history holds: its entry is refreshed and raised. `range(1)` says where it
/// stands, in hundredths of the history (0 is the top, 100 the bottom).
void recordKnownText(benchmark::State& run)
{
    QTemporaryDir folder;
    auto state = stateWithHistory(folder, run.range(0));
    const qsizetype size = run.range(0);
    const qsizetype position = std::min(size - 1, size * run.range(1) / 100);
    for (auto _ : run) {
        run.PauseTiming();
        const QString text = state->history()[std::size_t(position)].value();
        run.ResumeTiming();
        benchmark::DoNotOptimize(state->recording().record(text));
    }
}

} // namespace

BENCHMARK(recordNewText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(recordKnownText)
    ->Args({1000, 0})
    ->Args({1000, 50})
    ->Args({1000, 100})
    ->Args({100000, 0})
    ->Args({100000, 50})
    ->Args({100000, 100})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
