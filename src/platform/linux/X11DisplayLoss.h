#pragma once

#include <functional>

namespace qb::displayLoss {

/// When the X server goes away, Qt ends the process at once from inside the event loop, with
/// status 1 and no quit, and Xlib does the same from whichever thread's connection hears of it
/// first: nothing would be saved, or a save would race the exit. Once this is called, such an
/// end runs `save` first, on the main thread, and the process then exits with status 0, as a
/// quit does; a thread other than the main one waits for it rather than exiting. Call once, on
/// the main thread, with the program's way-out hook.
void saveBeforeExit(std::function<void()> save);

/// The program has saved on its way out by another road: a later loss of the display only
/// ends the process, and a thread that hears of it first no longer waits for a save. Main
/// thread only.
void saved();

} // namespace qb::displayLoss
