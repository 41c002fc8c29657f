#include "app/ExitSave.h"

#include "engine/ScriptRunner.h"

#include <utility>

namespace qb::exitSave {

namespace {

bool armed = false;

/// Never destroyed: a way out may come while statics are torn down.
std::function<void()>& saver()
{
    static auto* save = new std::function<void()>();
    return *save;
}

} // namespace

void arm(std::function<void()> save)
{
    saver() = std::move(save);
    armed = true;
}

void run()
{
    if (!std::exchange(armed, false))
        return;
    // Scripts run in sessions of their own, which nothing else ends: told first, so they go
    // while the save is written, and made sure of after it.
    ScriptRunner::stopAll();
    if (saver())
        saver()();
    ScriptRunner::endAll();
}

} // namespace qb::exitSave
