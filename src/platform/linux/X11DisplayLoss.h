#pragma once

#include <functional>

namespace qb::displayLoss {

/// When the X server goes away, Qt ends the process at once from inside the event loop, with
/// status 1 and no quit, and Xlib does the same from whichever thread's connection hears of it
/// first: nothing would be saved, or a save would race the exit. Once this is called, such an
/// end runs `save` first, on the main thread, and the process then exits with status 0, as a
/// quit does; a thread other than the main one waits for it rather than exiting. Call once, on
/// the main thread, with the program's way-out save (which passes `beginSave` itself).
void saveBeforeExit(std::function<void()> save);

/// The one gate of the way-out save: true once, to the caller that is to save now (the quit's
/// road, or this module's own when the display goes); false to every later caller, and while a
/// save is under way. Once it has answered true, a loss of the display heard on another thread
/// waits for the save to end. One heard on the main thread while the save runs (Xlib's handler,
/// or an exit, called from inside the save) cannot wait for what lies below it on the stack: it
/// ends the process at once, and each file, replaced in one step, holds either what it held or
/// the whole new state. Main thread only.
[[nodiscard]] bool beginSave();

/// The save `beginSave` let through has ended: a later loss of the display only ends the
/// process, and a thread that hears of it first no longer waits for a save. Main thread only.
void saved();

} // namespace qb::displayLoss
