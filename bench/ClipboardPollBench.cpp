// What the clipboard poll costs: a tick with no change, and reading one copy (text and its
// shapes). Against the X server of $DISPLAY with xclip owning the clipboard when there is one;
// Qt's in-process clipboard otherwise (as in CI).
#include "clipboard/ClipboardMonitor.h"
#include "platform/linux/X11Pasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace qb;

namespace {

X11Pasteboard* pasteboard = nullptr;

void BM_PollWithoutChange(benchmark::State& state)
{
    QTemporaryDir folder;
    ImageStore images(folder.path());
    ClipboardMonitor monitor(*pasteboard, images);
    int copies = 0;
    monitor.onCopy = [&](auto&&...) { ++copies; };
    for (auto _ : state)
        monitor.poll();
    benchmark::DoNotOptimize(copies);
}
BENCHMARK(BM_PollWithoutChange);

// What a poll reads of a text copy after a change: the types, the text, the shapes. Qt keeps the
// owner's list of targets until the next change, so past the first iteration this is the text's
// transfer and the look-ups of the shapes.
void BM_ReadTextCopy(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(pasteboard->types());
        benchmark::DoNotOptimize(pasteboard->text());
        for (const QString& type : Formatting::types)
            benchmark::DoNotOptimize(pasteboard->data(type));
    }
}
// A fixed count: xclip, the owner here, stops answering after some thousands of requests in a row.
BENCHMARK(BM_ReadTextCopy)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    X11Pasteboard owned;
    pasteboard = &owned;

    QProcess owner;
    const QByteArray text = QByteArray("A copied line of text, as long as most are. ").repeated(4);
    if (QGuiApplication::platformName() == QLatin1String("xcb")
        && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        const qint64 before = owned.changeCount();
        owner.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i"});
        owner.write(text);
        owner.closeWriteChannel();
        QDeadlineTimer deadline(5000);
        while (owned.changeCount() == before && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    } else {
        auto* mime = new QMimeData;
        mime->setText(QString::fromUtf8(text));
        QGuiApplication::clipboard()->setMimeData(mime);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (owner.state() != QProcess::NotRunning) {
        owner.kill();
        owner.waitForFinished(5000);
    }
}
