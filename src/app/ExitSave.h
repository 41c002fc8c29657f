#pragma once

#include <functional>

/// The one save every way out of the program takes: a quit (the tray, Preferences, a signal,
/// the session's end) on its way out of the main loop, and a display that goes away under it.
/// Whichever comes first stops the scripts still running and saves; the others find it done or
/// under way, and none ends a save another has begun.
namespace qb::exitSave {

/// What the way out saves; from here a loss of the display saves it too. Call once, on the main
/// thread, before the main loop runs.
void arm(std::function<void()> save);

/// The program ends: every running script is stopped, with what it started, and everything is
/// saved, once; a later call does nothing. Main thread only.
void run();

} // namespace qb::exitSave
