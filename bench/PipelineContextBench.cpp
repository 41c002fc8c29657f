/*
 * Times runs().context() alone: the vault, history and variables are set up once before the loop,
 * and every iteration asks the same unchanged state for its context.
 */
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace qb;

namespace {

/// The snapshot a pipeline run reads, taken from a history of `range(0)` entries of three
/// versions each and 50 variables, with the vault locked.
void buildContext(benchmark::State& run)
{
    // Locals are destroyed in reverse order, so the folder outlasts the vault and the state that
    // use its path, and the vault outlasts the state that is given a pointer to it.
    QTemporaryDir folder;
    SecretStore vault({folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(),
                       nullptr, {}});
    AppState state(AppState::Environment{.dataFolder = folder.path(), .secrets = &vault});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    History history;
    for (qsizetype i = 0; i < run.range(0); ++i) {
        // A default Entry already has one version. Emptying the list first keeps the count at
        // three, so 1000 entries hold 3000 versions, not 4000.
        Entry entry{.versions = {}};
        for (int v = 0; v < 3; ++v)
            entry.versions.push_back(
                EntryVersion{.value = QStringLiteral("entry %1, version %2 with some words").arg(i).arg(v), .date = now});
        history.push_back(std::move(entry));
    }
    state.setHistory(std::move(history));
    for (int i = 0; i < 50; ++i)
        state.variableEdits().setVariable(QStringLiteral("variable%1").arg(i), QStringLiteral("value %1").arg(i));

    for (auto _ : run)
        benchmark::DoNotOptimize(state.runs().context());
}

} // namespace

BENCHMARK(buildContext)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

#include "ApplicationMain.h"
