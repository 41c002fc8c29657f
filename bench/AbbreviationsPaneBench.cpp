// The Abbreviations tab over many abbreviations, as the preferences window builds it: the pane
// made over the state's list and shown (off screen), then one abbreviation edited and one added.
// 2,000, 20,000 (what the items file of the items benchmark imports) and 100,000 rows:
//   open_ms     wall time from making the pane until its first frame is drawn;
//   stall_ms    the longest the main thread went without turning its event loop, from making
//               the pane through its first frame;
//   edit_ms     one abbreviation's On switch turned off through the pane, the table brought up
//               to date;
//   add_ms      the add button: one row more, selected, the table brought up to date;
//   peak_MiB    the most resident memory above what the program held before the pane;
//   settled_MiB what stays resident with the pane open.
// open_ms, stall_ms and the memory figures should stay a small multiple of what the list
// itself needs; edit_ms and add_ms should not grow faster than the list.
#include "ProcessMemory.h"

#include "models/Abbreviation.h"
#include "store/AppState.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

using namespace qb;

namespace {

using qbbench::resetPeak;
using qbbench::settle;
using qbbench::statusMiB;

std::vector<Abbreviation> abbreviations(int rows)
{
    std::vector<Abbreviation> list;
    list.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        Abbreviation abbreviation;
        abbreviation.typed = QStringLiteral(";a%1").arg(i);
        abbreviation.kind = i % 10 == 0 ? AbbreviationKind::pipeline : AbbreviationKind::text;
        abbreviation.expansion = i % 10 == 0 ? QStringLiteral("$1 | trim")
                                             : QStringLiteral("Expansion %1: kind regards from the team,\nthe office").arg(i);
        list.push_back(std::move(abbreviation));
    }
    return list;
}

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void openPane(benchmark::State& run)
{
    const int rows = int(run.range(0));
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.filePath(QStringLiteral("data"))}};
    state.setAbbreviations(abbreviations(rows));

    for (auto _ : run) {
        settle();
        const double before = statusMiB("VmRSS");
        resetPeak();

        // The gaps between turns of the event loop: a zero timer fires at every turn.
        QElapsedTimer sinceTurn;
        qint64 stall = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] { stall = std::max(stall, sinceTurn.restart()); });
        turns.start();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        sinceTurn.start();
        auto* pane = new AbbreviationsPreferencesView(state, nullptr);
        pane->resize(860, 560);
        pane->show();
        QCoreApplication::processEvents();
        pane->repaint();
        const double openMs = msSince(clock);
        QCoreApplication::processEvents();
        turns.stop();
        const double peak = statusMiB("VmHWM") - before;

        QAbstractItemModel* table = pane->table()->model();
        QElapsedTimer editing;
        editing.start();
        if (!table->setData(table->index(rows / 2, 0), Qt::Unchecked, Qt::CheckStateRole)) {
            // A pane whose switch is a widget of its own.
            Abbreviation changed = state.abbreviations()[std::size_t(rows / 2)];
            changed.enabled = false;
            pane->model().setAbbreviation(changed);
        }
        QCoreApplication::processEvents();
        pane->repaint();
        const double editMs = msSince(editing);
        if (state.abbreviations()[std::size_t(rows / 2)].enabled)
            std::abort();

        QElapsedTimer adding;
        adding.start();
        pane->addButton()->click();
        QCoreApplication::processEvents();
        pane->repaint();
        const double addMs = msSince(adding);
        if (int(state.abbreviations().size()) != rows + 1 || table->rowCount() != rows + 1)
            std::abort();

        settle();
        run.counters["open_ms"] = openMs;
        run.counters["stall_ms"] = double(stall);
        run.counters["edit_ms"] = editMs;
        run.counters["add_ms"] = addMs;
        run.counters["peak_MiB"] = peak;
        run.counters["settled_MiB"] = statusMiB("VmRSS") - before;
        run.SetIterationTime(openMs / 1000);
        delete pane;
        state.setAbbreviations(abbreviations(rows));
    }
}
BENCHMARK(openPane)->Arg(2000)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
