#include "ApplicationMain.h"

#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/Paster.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryKeyWatcher.h"
#include "store/AppState.h"

#include <QTemporaryDir>

using namespace qb;

namespace {

/// One key press through the abbreviation watcher, with `range(0)` armed abbreviations of
/// which none completes: the work done on the main thread for every key the user types.
void keyPress(benchmark::State& run)
{
    QTemporaryDir folder;
    AppState state(AppState::Environment{.dataFolder = folder.path()});
    std::vector<Abbreviation> list;
    for (qsizetype i = 0; i < run.range(0); ++i)
        list.push_back(Abbreviation{.typed = QStringLiteral(";abbreviation%1").arg(i), .expansion = QStringLiteral("x")});
    state.setAbbreviations(std::move(list));
    MemoryKeyWatcher keys;
    MemoryKeySynthesizer synthesizer;
    Paster paster({synthesizer});
    AbbreviationWatcher watcher(state, {keys, paster});
    watcher.start();

    // A run kept full, so each key also drops its oldest character.
    const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    std::vector<KeyWatcher::Event> events;
    for (const QChar c : text) {
        KeyWatcher::Event event;
        event.keysym = c.unicode();
        event.keycode = c.unicode();
        event.text = QString(c);
        events.push_back(event);
    }
    std::size_t next = 0;
    for (auto _ : run) {
        keys.play(events[next]);
        next = (next + 1) % events.size();
    }
    if (!synthesizer.sent().isEmpty())
        run.SkipWithError("an abbreviation fired");
}

} // namespace

BENCHMARK(keyPress)->Arg(1)->Arg(50)->Arg(500);
