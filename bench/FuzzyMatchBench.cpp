// Scoring one query against a whole history, single-threaded, as the overlay does on every
// keystroke: the goal is a pass over 100,000 entries inside one frame (16 ms).
#include "util/Fuzzy.h"

#include "TypicalTexts.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <random>
#include <vector>

using namespace qb;
using bench::Kind;
using bench::makeText;

namespace {

constexpr int historySize = 100'000;

/// A history whose entries are `wordShare` % single words, `lineShare` % 80-character lines and the
/// rest 4 KiB paragraphs; `accentedShare` % of the lines and paragraphs hold characters outside ASCII.
std::vector<QString> makeHistory(int wordShare, int lineShare, int accentedShare)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<QString> history;
    history.reserve(historySize);
    for (int i = 0; i < historySize; ++i) {
        const int p = percent(random);
        const Kind kind = p < wordShare ? Kind::word : p < wordShare + lineShare ? Kind::line : Kind::paragraph;
        history.push_back(makeText(random, kind, percent(random) < accentedShare));
    }
    return history;
}

const QStringList queries = {"e", "go", "fix", "todo", "commit", "wxyzqj"};

void scoreHistory(benchmark::State& state, const std::vector<QString>& history, bool content)
{
    const QString& typed = queries[int(state.range(0))];
    const FuzzyQuery query(typed);
    int64_t matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const QString& text : history) {
            const auto m = content ? fuzzy::matchContent(query, text) : fuzzy::match(query, text);
            matched += m.has_value();
            benchmark::DoNotOptimize(m);
        }
    }
    qsizetype units = 0;
    for (const QString& text : history)
        units += text.size();
    state.SetLabel(QStringLiteral("query \"%1\", %2 of %3 match").arg(typed).arg(matched).arg(history.size()).toStdString());
    state.SetItemsProcessed(state.iterations() * int64_t(history.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(units) * 2);
}

// Typical history: mostly short copies, some lines, a few long paragraphs; some prose outside ASCII.
void BM_MatchTypical(benchmark::State& state)
{
    static const auto history = makeHistory(60, 35, 10);
    scoreHistory(state, history, false);
}

void BM_MatchContentTypical(benchmark::State& state)
{
    static const auto history = makeHistory(60, 35, 10);
    scoreHistory(state, history, true);
}

void BM_MatchWords(benchmark::State& state)
{
    static const auto history = makeHistory(100, 0, 0);
    scoreHistory(state, history, false);
}

void BM_MatchLines(benchmark::State& state)
{
    static const auto history = makeHistory(0, 100, 0);
    scoreHistory(state, history, false);
}

void BM_MatchParagraphs(benchmark::State& state)
{
    static const auto history = makeHistory(0, 0, 0);
    scoreHistory(state, history, false);
}

void BM_MatchAccentedLines(benchmark::State& state)
{
    static const auto history = makeHistory(0, 100, 100);
    scoreHistory(state, history, false);
}

} // namespace

BENCHMARK(BM_MatchTypical)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchContentTypical)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchWords)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchLines)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchAccentedLines)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchParagraphs)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
