/*
 * Measures inlineRuns on three repetitive inputs that leave many brackets or raw HTML openers
 * unfinished. Each benchmark builds its text once, outside the timing loop, and parses that same
 * text in every iteration. The reported throughput can then be compared across the three sizes
 * registered at the end.
 */
#include "util/MarkdownInline.h"

#include <benchmark/benchmark.h>

using qb::markdown::inlineRuns;

namespace {

// Texts of about `bytes` characters that once made the bracket scanning walk back over every
// bracket still open: the time per byte must stay flat from 0.3 to 1.2 MB.
QString repeatedTo(const QString& piece, qsizetype bytes)
{
    // Division rounds down to whole pieces: 300000 with the six-character `[a](b)` gives 50000
    // copies. An empty piece would divide by zero.
    return piece.repeated(bytes / piece.size());
}

void BM_ImagesAroundEmptyLinks(benchmark::State& state)
{
    const QString text = repeatedTo(QStringLiteral("![[]()"), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(inlineRuns(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_OpenBracketsThenLinks(benchmark::State& state)
{
    const qsizetype half = state.range(0) / 2;
    const QString text = repeatedTo(QStringLiteral("["), half) + repeatedTo(QStringLiteral("[a](b)"), half);
    for (auto _ : state)
        benchmark::DoNotOptimize(inlineRuns(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_UnclosedRawHtml(benchmark::State& state)
{
    // No `>` occurs anywhere in this text, so none of its three kinds of opener is ever closed.
    const QString text = repeatedTo(QStringLiteral("<!-- <a b=' <?x "), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(inlineRuns(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

constexpr int kB = 1000;

} // namespace

BENCHMARK(BM_ImagesAroundEmptyLinks)->Arg(300 * kB)->Arg(600 * kB)->Arg(1200 * kB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBracketsThenLinks)->Arg(300 * kB)->Arg(600 * kB)->Arg(1200 * kB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedRawHtml)->Arg(300 * kB)->Arg(600 * kB)->Arg(1200 * kB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
