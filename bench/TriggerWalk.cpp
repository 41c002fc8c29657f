/*
 * Measures one walk over the sample triggers for a copied text, once with plain prose and once
 * with a link. Each benchmark builds its World before the loop and passes it on as const, so setup
 * stays out of the times.
 */
#include "engine/PipelineContext.h"
#include "engine/RulesEngine.h"
#include "models/Action.h"

#include <benchmark/benchmark.h>

using qb::Action;
namespace pipeline = qb::pipeline;
using qb::RulesEngine;
using qb::Trigger;

namespace {

// The sample triggers, all switched on, over the shipped actions and a few variables: what
// every copy pays before anything fires.
struct World {
    pipeline::Context context;
    std::vector<Trigger> triggers = Trigger::samples();

    World()
    {
        context.actions = Action::standardLibrary();
        for (int i = 0; i < 50; ++i) {
            // Relies on a new Entry already holding one version, since front() on an empty list is
            // undefined. The names run from v0 to v49.
            qb::Entry variable;
            variable.name = QStringLiteral("v%1").arg(i);
            variable.versions.front().value = QStringLiteral("value %1").arg(i);
            context.variables.push_back(variable);
        }
        for (Trigger& trigger : triggers)
            trigger.enabled = true;
    }
};

void walkNothingFires(benchmark::State& state)
{
    const World world;
    // The sentence has 61 characters with its closing space, so the arguments 1 and 100 give
    // copies of 61 and 6100 characters.
    const QString copy = QStringLiteral("An ordinary sentence someone copied, which no trigger wants. ").repeated(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RulesEngine::applyTriggers(copy, world.triggers, world.context));
}
BENCHMARK(walkNothingFires)->Arg(1)->Arg(100);

void walkTrackingLinkFires(benchmark::State& state)
{
    const World world;
    const QString copy = QStringLiteral("https://shop.example/item?utm_source=mail&utm_medium=news&id=7");
    for (auto _ : state)
        benchmark::DoNotOptimize(RulesEngine::applyTriggers(copy, world.triggers, world.context));
}
BENCHMARK(walkTrackingLinkFires);

} // namespace

BENCHMARK_MAIN();
