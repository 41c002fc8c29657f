// The Abbreviations tab over many abbreviations, as the preferences window builds it: the pane
// made over the state's list and shown (off screen), then one abbreviation switched off, one
// renamed, one added and that one removed again, each through the pane as a click would. The
// keyboard watcher follows the list as in the program, so its share of each change is counted.
// 2,000, 20,000 (what the items file of the items benchmark imports) and 100,000 rows:
//   open_ms     wall time from making the pane until its first frame is drawn;
//   open_cpu_ms the main thread's CPU time for the same (the wall time on a busy machine is
//               mostly waiting for a core); each change below has its *_cpu_ms as well;
//   stall_ms    the longest the main thread went without turning its event loop, from making
//               the pane through its first frame;
//   edit_ms     one abbreviation's On switch turned off, the table brought up to date;
//   typed_ms    one abbreviation's Typed text written, the table brought up to date;
//   add_ms      the add button: one row more, selected, its detail shown;
//   remove_ms   the remove button on that row;
//   save_ms     the configuration save each of those changes sets off 300 ms later, on the
//               main thread: it is timed on its own and kept out of the figures above;
//   quit_ms     a quit right after a change: the debounced save has set off its write on the
//               queue, then everything is saved as a quit does, the main thread waiting;
//   unchanged_quit_ms the same again, nothing changed since: nothing to encode or write;
//   peak_MiB    the most resident memory above what the program held before the pane;
//   settled_MiB what stays resident with the pane open.
// open_ms, stall_ms and the memory figures should stay a small multiple of what the list
// itself needs; the edits should stay well under a quarter second at every size.
#include "ProcessMemory.h"

#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/Paster.h"
#include "models/Abbreviation.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryKeyWatcher.h"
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
#include <ctime>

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

/// CPU time of the calling thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timed {
    double wallMs;
    double cpuMs;
};

/// One change through the pane, until the pane has drawn what it made of it: wall time and the
/// main thread's CPU time. The configuration save the change starts is held back: `save_ms`
/// measures it alone.
template <class Change> Timed timed(AppState& state, QWidget* pane, Change&& change)
{
    auto* save = const_cast<QTimer*>(state.files().configSaveTimer());
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadMs();
    change();
    save->stop();
    QCoreApplication::processEvents();
    pane->repaint();
    const Timed took{double(clock.nsecsElapsed()) / 1e6, threadMs() - cpuBefore};
    save->stop();
    return took;
}

void openPane(benchmark::State& run)
{
    const int rows = int(run.range(0));
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.filePath(QStringLiteral("data"))}};
    state.setAbbreviations(abbreviations(rows));
    MemoryKeyWatcher keys;
    MemoryKeySynthesizer synthesizer;
    Paster paster({synthesizer});
    AbbreviationWatcher watcher(state, {keys, paster});
    watcher.start();
    auto* save = const_cast<QTimer*>(state.files().configSaveTimer());

    for (auto _ : run) {
        save->stop();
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
        const double cpuBefore = threadMs();
        sinceTurn.start();
        auto* pane = new AbbreviationsPreferencesView(state, nullptr);
        pane->resize(860, 560);
        pane->show();
        QCoreApplication::processEvents();
        pane->repaint();
        const double openMs = double(clock.nsecsElapsed()) / 1e6;
        const double openCpuMs = threadMs() - cpuBefore;
        QCoreApplication::processEvents();
        turns.stop();
        const double peak = statusMiB("VmHWM") - before;

        QAbstractItemModel* table = pane->table()->model();
        const auto middle = std::size_t(rows / 2);
        const Timed edit = timed(state, pane, [&] {
            table->setData(table->index(rows / 2, 0), Qt::Unchecked, Qt::CheckStateRole);
        });
        if (state.abbreviations()[middle].enabled)
            std::abort();
        const Timed typed = timed(state, pane, [&] {
            table->setData(table->index(rows / 2, 1), QStringLiteral(";renamed"), Qt::EditRole);
        });
        if (state.abbreviations()[middle].typed != QStringLiteral(";renamed"))
            std::abort();
        const Timed add = timed(state, pane, [&] { pane->addButton()->click(); });
        if (int(state.abbreviations().size()) != rows + 1 || table->rowCount() != rows + 1 || !pane->model().selected())
            std::abort();
        const Timed remove = timed(state, pane, [&] { pane->removeButton()->click(); });
        if (int(state.abbreviations().size()) != rows || table->rowCount() != rows)
            std::abort();

        QElapsedTimer saving;
        saving.start();
        state.files().saveConfig();
        const double saveMs = double(saving.nsecsElapsed()) / 1e6;

        // The change: the middle one switched back on, through the pane as before.
        table->setData(table->index(rows / 2, 0), Qt::Checked, Qt::CheckStateRole);
        save->stop();
        state.files().saveConfig(false);
        QElapsedTimer quitting;
        quitting.start();
        state.files().saveAll();
        const double quitMs = double(quitting.nsecsElapsed()) / 1e6;
        // And a quit with nothing changed since.
        quitting.start();
        state.files().saveAll();
        const double unchangedQuitMs = double(quitting.nsecsElapsed()) / 1e6;

        settle();
        run.counters["open_ms"] = openMs;
        run.counters["open_cpu_ms"] = openCpuMs;
        run.counters["stall_ms"] = double(stall);
        run.counters["edit_ms"] = edit.wallMs;
        run.counters["edit_cpu_ms"] = edit.cpuMs;
        run.counters["typed_ms"] = typed.wallMs;
        run.counters["typed_cpu_ms"] = typed.cpuMs;
        run.counters["add_ms"] = add.wallMs;
        run.counters["add_cpu_ms"] = add.cpuMs;
        run.counters["remove_ms"] = remove.wallMs;
        run.counters["remove_cpu_ms"] = remove.cpuMs;
        run.counters["save_ms"] = saveMs;
        run.counters["quit_ms"] = quitMs;
        run.counters["unchanged_quit_ms"] = unchangedQuitMs;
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
