// A keystroke in a pipeline query, measured on the main thread from the query's change until
// it returns: the rows, the preview's classification and parse, the context copied for the
// evaluation queue. The evaluation itself runs off the main thread and is not counted; the
// same keystroke without the preview attached is the baseline.
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPipeline.h"
#include "util/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_PipelineKeystroke)
    ->ArgNames({"entries", "preview"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

#include "ApplicationMain.h"
