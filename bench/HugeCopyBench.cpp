// Recording one huge text copy, as the program does it: the state records it, the overlay's
// model (hidden, as between two uses) follows the history, and the history file is written on its
// queue. Measured for texts of 4, 20 and 100 MB (UTF-8) of emoji, the worst case for text
// shaping and for the UTF-16 form (two code units a character):
//   main_ms    time on the main thread from the copy until the model is in step;
//   peak_MiB   the most resident memory above what the program held before the copy, while it
//              is recorded, the rows are made for a shown overlay, and the file is written;
//   settled_MiB what stays resident once all that is over.
// Both memory figures should stay a small multiple of the text's own size (text_MiB, UTF-16),
// and main_ms should not grow with it beyond the copy's own hashing.
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace qb;

namespace {

/// A field of /proc/self/status, in MiB.
double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

/// Starts the peak afresh from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void settle()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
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
        auto state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        OverlayModel model(*state);
        model.rows()->setShown(false);
        state->files().saveHistory(true);
        QString text = emojiText(megabytes);
        const double textMiB = double(text.size()) * 2 / (1024 * 1024);
        settle();
        const double before = statusMiB("VmRSS");
        resetPeak();

        QElapsedTimer main;
        main.start();
        state->recording().record(text);
        const double mainMs = double(main.nsecsElapsed()) / 1e6;
        text.clear();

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

        run.counters["text_MiB"] = textMiB;
        run.counters["main_ms"] = mainMs;
        run.counters["peak_MiB"] = peak;
        run.counters["settled_MiB"] = settled;
        run.SetIterationTime(mainMs / 1000);
    }
}

} // namespace

BENCHMARK(recordHugeText)->Arg(4)->Arg(20)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#include "ApplicationMain.h"
