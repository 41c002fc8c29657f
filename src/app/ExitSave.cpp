#include "app/ExitSave.h"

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
    if (saver())
        saver()();
}

} // namespace qb::exitSave
