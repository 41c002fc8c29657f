#include "app/ExitSave.h"

#include "engine/ScriptRunner.h"
#include "platform/linux/X11DisplayLoss.h"

#include <utility>

namespace qb::exitSave {

namespace {

/// Never destroyed: a way out may come while statics are torn down.
std::function<void()>& saver()
{
    static auto* save = new std::function<void()>();
    return *save;
}

/// Past the gate: whichever road took it runs this once.
void save()
{
    // Scripts run in sessions of their own, which nothing else ends: told first, so they go
    // while the save is written, and made sure of after it.
    ScriptRunner::stopAll();
    if (saver())
        saver()();
    ScriptRunner::endAll();
}

} // namespace

void arm(std::function<void()> whatToSave)
{
    saver() = std::move(whatToSave);
    // The display's loss takes the same gate as the quit: one flag says whether a save is still
    // to come, under way, or done, so neither road can end the other's save half-way.
    displayLoss::saveBeforeExit(&save);
}

void run()
{
    if (!displayLoss::beginSave())
        return;
    save();
    displayLoss::saved();
}

} // namespace qb::exitSave
