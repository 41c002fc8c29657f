// Applying an items file: 10,000 and 100,000 items, a quarter each of actions, triggers,
// variables and abbreviations, into a state that already holds a tenth of them, both leaving
// what is there and replacing it.
#include "items/ItemImportModel.h"
#include "store/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds items in memory and times two steps of importing them: applying them to a state that
// already holds some, and listing them with the clashes counted. Names depend only on the index,
// so a smaller bundle repeats the first items of a larger one, and that overlap is what both
// benchmarks rely on. Each trigger names the action made in the same turn, so its reference
// resolves within the bundle. The count is divided by four and rounded down: 10,000 items give
// 2,500 of each kind.
qb::ItemBundle bundleOf(int items)
{
    qb::ItemBundle bundle;
    const int each = items / 4;
    for (int i = 0; i < each; ++i) {
        qb::Action action;
        action.name = QStringLiteral("action-%1").arg(i);
        action.kind = qb::ActionKind::undo;
        bundle.actions.push_back(action);
        qb::Trigger trigger;
        trigger.name = QStringLiteral("Trigger %1").arg(i);
        trigger.conditions = {qb::TriggerCondition{}};
        trigger.actionNames = {action.name};
        bundle.triggers.push_back(trigger);
        bundle.variables.push_back({QStringLiteral("variable%1").arg(i), QStringLiteral("value %1").arg(i)});
        qb::Abbreviation abbreviation;
        abbreviation.typed = QStringLiteral(";a%1").arg(i);
        abbreviation.expansion = QStringLiteral("expansion %1").arg(i);
        bundle.abbreviations.push_back(abbreviation);
    }
    return bundle;
}

void ApplyItemsFile(benchmark::State& state)
{
    const qb::ItemBundle bundle = bundleOf(int(state.range(0)));
    // For 10,000 items this holds 250 of each kind, named exactly like the first 250 of each kind
    // in the bundle.
    qb::ItemBundle present = bundleOf(int(state.range(0) / 10));
    for (auto _ : state) {
        // Applying changes the state, so each iteration starts from a new one; the folder is
        // declared first and so outlives the state that uses it.
        QTemporaryDir folder;
        qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
        std::vector<qb::Action> actions = present.actions;
        // Keeps the actions the new state came with, after the ones that clash.
        actions.insert(actions.end(), app.actions().begin(), app.actions().end());
        app.setActions(actions);
        app.setTriggers(present.triggers);
        app.setAbbreviations(present.abbreviations);
        for (const auto& variable : present.variables)
            app.variableEdits().setVariable(variable.name, variable.value);
        qb::ItemImportModel model(bundle, QStringLiteral("items.qbitems"), app);
        model.setReplacesExisting(state.range(1) != 0);
        // The clock starts only here, leaving the filling of the state and the building of the
        // model out of the manual time.
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(model.apply());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ApplyItemsFile)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"items", "replace"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The window's list of what the file holds, with what is already here marked.
void ListItemsFile(benchmark::State& state)
{
    const qb::ItemBundle bundle = bundleOf(int(state.range(0)));
    QTemporaryDir folder;
    qb::AppState app{qb::AppState::Environment{.dataFolder = folder.path()}};
    // Only abbreviations are put in place: 250 of the file's 2,500 at 10,000 items.
    app.setAbbreviations(bundleOf(int(state.range(0) / 10)).abbreviations);
    const qb::ItemImportModel model(bundle, QStringLiteral("items.qbitems"), app);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.sections().size() + std::size_t(model.clashCount()));
}
BENCHMARK(ListItemsFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

#include "ApplicationMain.h"
