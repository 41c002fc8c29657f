// Recording one huge text copy, as the program does it: the clipboard coordinator takes the copy
// from the monitor, its text is read on the copy queue, the state records it, the overlay's model
// (hidden, as between two uses) follows the history, and the history file is written on its
// queue. Measured for texts of 4, 20 and 100 MB (UTF-8) of emoji, the worst case for text
// shaping and for the UTF-16 form (two code units a character):
//   main_ms     CPU time the main thread spends from the clipboard's change until the copy is
//               recorded and the model is in step (the wait for the copy queue costs it none);
//   ready_ms    the wall time that takes, the copy queue's reading included;
//   again_ms    main_ms for a second copy of an equal text (a buffer of its own), which refreshes
//               the entry: the comparison with the entry's text is the copy queue's too;
//   peak_MiB    the most resident memory above what the program held before the copy, while it
//               is recorded, the rows are made for a shown overlay, and the file is written;
//   settled_MiB what stays resident once all that is over.
// Both memory figures should stay a small multiple of the text's own size (text_MiB, UTF-16);
// main_ms and again_ms should not grow with it at all.
#include "clipboard/ClipboardCoordinator.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/overlay/OverlayModel.h"

#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

using namespace qb;

namespace {

using qbbench::resetPeak;
using qbbench::settle;
using qbbench::statusMiB;

/// CPU time of the calling thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Another application copies the text; answers the main thread's CPU time until the copy is in
/// the history, its walk is over and the model has followed, and the wall time that took.
std::pair<double, double> copyAndWait(MemoryPasteboard& pasteboard, ClipboardMonitor& monitor,
                                      const ClipboardCoordinator& coordinator, const AppState& state, QString text)
{
    QElapsedTimer wall;
    wall.start();
    const double before = threadMs();
    pasteboard.copy(Pasteboard::Contents{.text = std::move(text)});
    monitor.poll();
    // Each wait ends at the next event, so a wait costs the thread nothing.
    while (coordinator.isProcessing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double main = threadMs() - before;
    if (state.history().empty())
        std::abort();
    return {main, double(wall.nsecsElapsed()) / 1e6};
}

QString emojiText(qint64 megabytes)
{
    // Four bytes of UTF-8 each; a line feed now and then, as a pasted log would have.
    const QString emoji = QStringLiteral("\U0001F600");
    const qint64 count = megabytes * 1000 * 1000 / 4;
    QString text;
    text.reserve(count * 2 + count / 80);
    for (qint64 i = 0; i < count; ++i) {
        text += emoji;
        if (i % 80 == 79)
            text += u'\n';
    }
    return text;
}

void recordHugeText(benchmark::State& run)
{
    const qint64 megabytes = run.range(0);
    for (auto _ : run) {
        QTemporaryDir folder;
        // Each copy's trigger walk reads the variables, whose secrets the vault holds.
        SecretStore vault({folder.path(), std::make_shared<MemoryKeychain>(),
                           std::make_shared<MemoryOwnerAuthenticator>(), nullptr, {}});
        auto state =
            std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = &vault});
        MemoryPasteboard pasteboard;
        ClipboardMonitor monitor(pasteboard, state->imageStore());
        ClipboardCoordinator coordinator(*state, {.monitor = monitor});
        coordinator.start();
        OverlayModel model(*state);
        model.rows()->setShown(false);
        state->files().saveHistory(true);
        // The program has been running: its queues and tables are made.
        copyAndWait(pasteboard, monitor, coordinator, *state, QStringLiteral("warming up"));
        QString text = emojiText(megabytes);
        const double textMiB = double(text.size()) * 2 / (1024 * 1024);
        settle();
        const double before = statusMiB("VmRSS");
        resetPeak();

        const auto [mainMs, readyMs] = copyAndWait(pasteboard, monitor, coordinator, *state, std::move(text));

        // The overlay is opened on it: the rows it shows are made.
        model.rows()->setShown(true);
        for (int row = 0; row < model.rows()->count(); ++row)
            benchmark::DoNotOptimize(model.rows()->data(model.rows()->index(row), OverlayRowList::ValuesRole));
        model.rows()->setShown(false);
        state->files().saveHistory(false);
        StateFiles::historyWriteQueue().drain();
        QCoreApplication::processEvents();
        const double peak = statusMiB("VmHWM") - before;
        settle();
        const double settled = statusMiB("VmRSS") - before;

        // The same text copied again, from a buffer of its own.
        const double againMs = copyAndWait(pasteboard, monitor, coordinator, *state, emojiText(megabytes)).first;
        if (state->history().size() != 2)
            std::abort();

        run.counters["text_MiB"] = textMiB;
        run.counters["main_ms"] = mainMs;
        run.counters["ready_ms"] = readyMs;
        run.counters["again_ms"] = againMs;
        run.counters["peak_MiB"] = peak;
        run.counters["settled_MiB"] = settled;
        run.SetIterationTime(mainMs / 1000);
    }
}

} // namespace

BENCHMARK(recordHugeText)->Arg(4)->Arg(20)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#include "ApplicationMain.h"
