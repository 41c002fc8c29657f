/*
 * Times pipeline::evaluate on three workloads: a map over many lines, an expansion of text full of
 * `$`, and deeply nested substitutions. Each benchmark builds a context and parses its query once
 * before the loop, so neither step is counted. The queries find their actions by the names that
 * context() registers, so a name changed there must change in the query strings too.
 */
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "models/Action.h"

#include <benchmark/benchmark.h>

using qb::Action;
using qb::ActionKind;
using qb::Entry;
namespace pipeline = qb::pipeline;

namespace {

Action action(const QString& keyword, ActionKind kind)
{
    Action made;
    made.name = keyword;
    made.kind = kind;
    return made;
}

// A history of one large copy, a few variables and the actions the runs below name.
pipeline::Context context(const QString& newest)
{
    pipeline::Context made;
    Entry entry;
    entry.versions.front().value = newest;
    // The only history entry, so `$1` in the queries reads this text.
    made.history = {entry};
    for (int i = 0; i < 20; ++i) {
        Entry variable;
        variable.name = QStringLiteral("v%1").arg(i);
        variable.versions.front().value = QStringLiteral("value %1").arg(i);
        made.variables.push_back(variable);
    }
    Action suffix = action(QStringLiteral("sfx"), ActionKind::concat);
    suffix.concatText = QStringLiteral("!");
    made.actions = {suffix, action(QStringLiteral("each"), ActionKind::listMap),
                    action(QStringLiteral("ev"), ActionKind::eval), action(QStringLiteral("join"), ActionKind::join)};
    return made;
}

QString lines(int count)
{
    QStringList elements;
    for (int i = 0; i < count; ++i)
        elements.append(QStringLiteral("line %1 of the copied text").arg(i));
    // Joining puts no newline after the last element, so the text has exactly `count` lines,
    // matching the item count BM_MapLines reports.
    return elements.join(u'\n');
}

// Mapping every line of a large copy through a filter: one frame per element.
void BM_MapLines(benchmark::State& state)
{
    const pipeline::Context c = context(lines(int(state.range(0))));
    const pipeline::Expression expression = pipeline::parse(QStringLiteral("$1 | each sfx | join"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::evaluate(expression, c, true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapLines)->Arg(1000)->Arg(10000);

// Expanding a copied shell script full of "$" references that name nothing.
void BM_EvalDollars(benchmark::State& state)
{
    QString text;
    // The names run from v0 to v39 while context() defines v0 to v19, so half of each full cycle
    // of 40 lines names a variable that exists. The `$(` at each line's end is never closed, as
    // the text holds no `)`.
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("echo \"$HOME/$v%1\" $$ ${x} $(\n").arg(i % 40);
    const pipeline::Context c = context(text);
    const pipeline::Expression expression = pipeline::parse(QStringLiteral("$1 | ev"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::evaluate(expression, c, true));
    // A QString stores two bytes per UTF-16 unit, hence the factor of 2.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_EvalDollars)->Arg(100)->Arg(1000);

// Substitutions nested inside one another, each a level deeper.
void BM_NestedSubstitutions(benchmark::State& state)
{
    QString text = QStringLiteral("'x'");
    for (int i = 0; i < state.range(0); ++i)
        text = QStringLiteral("$(") + text + QStringLiteral(" | sfx)");
    const pipeline::Context c = context(QStringLiteral("x"));
    const pipeline::Expression expression = pipeline::parse(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::evaluate(expression, c, true));
}
BENCHMARK(BM_NestedSubstitutions)->Arg(10)->Arg(200);

} // namespace

BENCHMARK_MAIN();
