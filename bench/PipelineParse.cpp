/*
 * Measures recognising and parsing pipeline text, from one typical line to a generated one of 200
 * rounds. Inputs are built before the timing loop, so the times cover the engine's calls alone.
 * The long-step benchmarks repeat at growing lengths and fit an order of growth to the times.
 */
#include "engine/PipelineEditing.h"
#include "engine/PipelineParser.h"

#include <benchmark/benchmark.h>

namespace pipeline = qb::pipeline;

namespace {

// What the overlay parses on every keystroke: a typical pipeline, and a long one.
const QString typical = QStringLiteral("$1 | trim | replace 'a b' \"c\" | upper $(| now) + 5 * 2 > @log");

// Round 0 adds " + 0 | wrap '<' '>' $(@<a, b> | join)", so every round carries a nested pipeline
// as well as a pipe of its own.
QString longPipeline()
{
    QString text = QStringLiteral("$1");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral(" + %1 | wrap '<' '>' $(@<a, b> | join)").arg(i);
    return text;
}

void BM_LooksLikePipeline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::looksLikePipeline(typical));
}
BENCHMARK(BM_LooksLikePipeline);

void BM_ParseTypical(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::parse(typical));
}
BENCHMARK(BM_ParseTypical);

void BM_ParseLong(benchmark::State& state)
{
    const QString text = longPipeline();
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::parse(text));
    // Two bytes a character, as QString holds UTF-16.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseLong);

void BM_TrailingFragments(benchmark::State& state)
{
    // Ends inside an unfinished reference, as while typing. Both searches share an iteration, so
    // the time reported is their sum.
    const QString text = longPipeline() + QStringLiteral(" | wrap $na");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline::trailingReferenceFragment(text));
        benchmark::DoNotOptimize(pipeline::trailingFilterFragment(text));
    }
}
BENCHMARK(BM_TrailingFragments);

// A long text pasted into the search bar: one step of plain words, as a search or as the
// argument of a filter.
QString longStep(qsizetype characters)
{
    QString text;
    // Grows by 8 characters at a time: 256 gives exactly 256, while 257 would give 264.
    while (text.size() < characters)
        text += QStringLiteral("word ab ");
    return text;
}

void BM_LooksLikePipelineLongSearch(benchmark::State& state)
{
    const QString text = QStringLiteral("'a' ") + longStep(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::looksLikePipeline(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LooksLikePipelineLongSearch)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_ParseLongStep(benchmark::State& state)
{
    const QString text = QStringLiteral("$1 | f ") + longStep(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::parse(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLongStep)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

} // namespace

BENCHMARK_MAIN();
