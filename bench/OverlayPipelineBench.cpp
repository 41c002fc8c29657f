// A keystroke in a pipeline query, measured on the main thread from the query's change until
// it returns: the rows, the preview's classification and parse, the context copied for the
// evaluation queue. The evaluation itself runs off the main thread and is not counted; the
// same keystroke without the preview attached is the baseline.
//
// And Return on `$1 | md-escape` over a history whose newest entry is a log of 4, 20 or 100 MB:
// the main thread's CPU time from the Return until the result is on the clipboard and in the
// history (main_ms, also the time reported), and the wall time that takes with the evaluation
// (ready_ms). main_ms should not grow with the text.
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ResultWriter.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPipeline.h"
#include "util/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace qb;

namespace {

struct Overlay {
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
    std::unique_ptr<OverlayPipeline> pipeline;
};

Overlay make(int count, bool withPreview)
{
    Overlay o;
    o.vault = std::make_unique<SecretStore>(SecretStore::Services{o.folder.path(), std::make_shared<MemoryKeychain>(),
                                                                  std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    o.state = std::make_unique<AppState>(AppState::Environment{.dataFolder = o.folder.path(), .secrets = o.vault.get()});
    History history;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.current().value = QStringLiteral("entry %1: a line of text someone copied").arg(i);
        history.push_back(std::move(entry));
    }
    o.state->setHistory(std::move(history));
    o.model = std::make_unique<OverlayModel>(*o.state);
    if (withPreview)
        o.pipeline = std::make_unique<OverlayPipeline>(*o.model, *o.state, OverlayPipeline::Services{});
    return o;
}

const QStringList typed{"$1 | t", "$1 | tr", "$1 | tri", "$1 | trim", "$1 | trim | u", "$1 | trim | up",
                        "$1 | trim | upp", "$1 | trim | uppe", "$1 | trim | upper", "$1 | trim | upper > $t"};

void BM_PipelineKeystroke(benchmark::State& state)
{
    Overlay o = make(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QString& query : typed)
            o.model->setQuery(query);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9 / double(typed.size()));
        // The queued previews run and their results are delivered outside the timing.
        OverlayPipeline::evaluationQueue().drain();
        QCoreApplication::processEvents();
        o.model->setQuery(QString());
    }
    state.SetLabel(state.range(1) != 0 ? "with preview" : "rows only");
}

/// CPU time of the calling thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// A pasted log of about `megabytes` MB, nothing in it that md-escape changes.
QString logText(qint64 megabytes)
{
    QString text;
    text.reserve(megabytes * 1000 * 1000 + 100);
    for (qint64 line = 0; text.size() < megabytes * 1000 * 1000; ++line)
        text += QStringLiteral("line %1 of a very long log that someone copied whole\n").arg(line);
    return text;
}

void BM_ReturnOnHugeResult(benchmark::State& state)
{
    Overlay o = make(100, false);
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor(pasteboard, o.state->imageStore());
    ResultWriter writer(monitor, *o.state, nullptr);
    History history = o.state->history();
    history.push_front(Entry{.versions = {EntryVersion{.value = logText(state.range(0))}}});
    o.state->setHistory(std::move(history));
    // The overlay hides as the result is written, and its query goes.
    o.pipeline = std::make_unique<OverlayPipeline>(
        *o.model, *o.state, OverlayPipeline::Services{.writer = &writer, .hide = [&] { o.model->setQuery(QString()); }});
    const QString query = QStringLiteral("$1 | md-escape");
    // Recording the result is the last of what Return does.
    bool recorded = false;
    QObject::connect(o.state.get(), &AppState::historyChanged, o.state.get(), [&] { recorded = true; });
    for (auto _ : state) {
        o.model->setQuery(query);
        // The preview of the query as typed is over before the Return.
        OverlayPipeline::evaluationQueue().drain();
        QCoreApplication::processEvents();
        recorded = false;
        QElapsedTimer wall;
        wall.start();
        const double started = threadMs();
        o.pipeline->run();
        // Each wait ends at the next event, so a wait costs the thread nothing.
        while (!recorded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double mainMs = threadMs() - started;
        state.SetIterationTime(mainMs / 1000);
        state.counters["main_ms"] = mainMs;
        state.counters["ready_ms"] = double(wall.nsecsElapsed()) / 1e6;
        OverlayPipeline::evaluationQueue().drain();
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_ReturnOnHugeResult)->Arg(4)->Arg(20)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PipelineKeystroke)
    ->ArgNames({"entries", "preview"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

#include "ApplicationMain.h"
