// A pipeline of many pipes, as a pasted or generated action can hold: parsing it, checking it
// as the action editor does, and running it as the editor's test run does, at 1,000, 10,000
// and 100,000 pipes. Each should grow with the length, not with its square.
#include "engine/PipelineContext.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineReview.h"
#include "engine/RulesEngine.h"
#include "models/Action.h"

#include <benchmark/benchmark.h>

namespace pipeline = qb::pipeline;

namespace {

// Shipped filters that start no script (a script's process would be all that is measured),
// arithmetic among them, whose order the editor's check explains.
QString pipes(qsizetype count)
{
    static const QString steps[] = {QStringLiteral(" | + 1"), QStringLiteral(" | * 1"), QStringLiteral(" | trim")};
    QString text = QStringLiteral("$1");
    text.reserve(count * 8 + 2);
    for (qsizetype i = 0; i < count; ++i)
        text += steps[i % 3];
    return text;
}

qb::Action longAction(qsizetype count)
{
    qb::Action action;
    action.name = QStringLiteral("long");
    action.kind = qb::ActionKind::pipeline;
    action.pipeline = pipes(count);
    return action;
}

void BM_ParseManyPipes(benchmark::State& state)
{
    const QString text = pipes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::parse(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseManyPipes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReviewManyPipes(benchmark::State& state)
{
    const qb::Action action = longAction(state.range(0));
    std::vector<qb::Action> actions = qb::Action::standardLibrary();
    actions.insert(actions.begin(), action);
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::review(action.pipeline, action.name, actions, true));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReviewManyPipes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RunManyPipes(benchmark::State& state)
{
    const qb::Action action = longAction(state.range(0));
    pipeline::Context context;
    context.actions = qb::Action::standardLibrary();
    context.actions.insert(context.actions.begin(), action);
    const QString sample = QStringLiteral(" 3 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(qb::RulesEngine::apply(action, sample, context));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunManyPipes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
