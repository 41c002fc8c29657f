// A keystroke in the overlay, from the query's change to the published rows, over a long history:
// the typical mix of words, lines and paragraphs plus images with recognised text, 50 variables
// and the shipped actions. The aim is one frame (16 ms) at 100,000 entries and 4 ms at 10,000.
#include "TypicalTexts.h"

#include "store/AppState.h"
#include "store/HistoryIndex.h"
#include "ui/overlay/OverlayModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace qb;

namespace {

History makeHistory(int count)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> percent(0, 99);
    History history;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        if (i % 200 == 7) {
            entry.current().image = StoredImage{.type = QStringLiteral("public.png"),
                                                .file = QStringLiteral("%1.png").arg(i),
                                                .byteCount = 120000,
                                                .pixelWidth = 1280,
                                                .pixelHeight = 800,
                                                .text = makeText(random, bench::Kind::line, false)};
        } else {
            const int p = percent(random);
            const auto kind = p < 60 ? bench::Kind::word : p < 95 ? bench::Kind::line : bench::Kind::paragraph;
            entry.current().value = makeText(random, kind, percent(random) < 10);
        }
        history.push_back(std::move(entry));
    }
    return history;
}

struct Overlay {
    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
};

Overlay& overlay(int count)
{
    static std::map<int, std::unique_ptr<Overlay>> made;
    auto& o = made[count];
    if (!o) {
        o = std::make_unique<Overlay>();
        // A first run: the shipped actions.
        o->state = std::make_unique<AppState>(AppState::Environment{.dataFolder = o->folder.path()});
        std::vector<Entry> variables;
        std::mt19937 random(50);
        for (int i = 0; i < 50; ++i) {
            Entry variable;
            variable.name = QStringLiteral("var%1").arg(i);
            variable.current().value = makeText(random, bench::Kind::line, false);
            variables.push_back(std::move(variable));
        }
        o->state->setVariables(std::move(variables));
        o->state->setHistory(makeHistory(count));
        o->model = std::make_unique<OverlayModel>(*o->state);
    }
    return *o;
}

/// One kind of keystroke: the query (and filter) it starts from and the ones it types, in turn.
struct Keystrokes {
    const char* name;
    QString from;
    QStringList typed;
    std::optional<OverlayFilter> filter = std::nullopt;
};

const std::vector<Keystrokes>& kinds()
{
    static const std::vector<Keystrokes> list = {
        {"1 letter", {}, {"e"}},
        {"2 letters", {}, {"go"}},
        {"3 letters", {}, {"fix"}},
        {"4 letters", {}, {"todo"}},
        {"5 letters", {}, {"merge"}},
        {"6 letters", {}, {"commit"}},
        {"two words", {}, {"commit merge"}},
        {"typed letter by letter", {}, {"c", "co", "com", "comm", "commi", "commit"}},
        {"a deletion", "commit", {"commi"}},
        {"no match", {}, {"wxyzqj"}},
        {"kind filter", {}, {"go"}, OverlayFilter::text},
        {"\"$(\" search", "$1 ++ $(", {"$1 ++ $(c", "$1 ++ $(co", "$1 ++ $(com"}},
        {"\"$\" reference", "$1 | wrap ", {"$1 | wrap $", "$1 | wrap $v", "$1 | wrap $va"}},
    };
    return list;
}

/// Reports the mean time of one keystroke, and the slowest.
void BM_OverlayKeystroke(benchmark::State& state)
{
    Overlay& o = overlay(int(state.range(0)));
    const Keystrokes& kind = kinds()[size_t(state.range(1))];
    OverlayModel& model = *o.model;
    double slowest = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        model.setFilter(kind.filter);
        model.setQuery(QStringLiteral("\x01"));
        model.setQuery(kind.from);
        double total = 0;
        for (const QString& query : kind.typed) {
            QElapsedTimer clock;
            clock.start();
            model.setQuery(query);
            rows = model.rows()->count();
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            total += seconds;
            slowest = std::max(slowest, seconds);
        }
        state.SetIterationTime(total / double(kind.typed.size()));
    }
    state.counters["slowest_ms"] = slowest * 1000;
    state.counters["rows"] = double(rows);
    state.SetLabel(kind.name);
}

/// What start-up spends on the overlay's rows before anything is typed: every entry's search text
/// prepared, and the first rows laid out.
void BM_OverlayModelSetUp(benchmark::State& state)
{
    Overlay& o = overlay(int(state.range(0)));
    for (auto _ : state) {
        OverlayModel model(*o.state);
        benchmark::DoNotOptimize(model.rows()->count());
    }
}

/// What start-up spends filing a loaded history for lookups by text, image and date.
void BM_IndexHistory(benchmark::State& state)
{
    const History history = makeHistory(int(state.range(0)));
    for (auto _ : state) {
        HistoryIndex index;
        index.rebuild(history);
        benchmark::DoNotOptimize(index.pinned().size());
    }
}

} // namespace

BENCHMARK(BM_OverlayModelSetUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OverlayKeystroke)
    ->ArgNames({"entries", "kind"})
    ->ArgsProduct({{10000, 100000}, benchmark::CreateDenseRange(0, 12, 1)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#include "ApplicationMain.h"
