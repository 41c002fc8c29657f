#pragma once

#include <functional>

namespace qb::displayLoss {

/// When the X server goes away, Qt ends the process at once from inside the event loop, with
/// status 1 and no quit: nothing would be saved. Once this is called, such an end runs `save`
/// first (on the main thread, where it happens) and the process then exits with status 0, as a
/// quit does. Any other end of the process is left alone. Call on the main thread; calling again
/// replaces `save`, and an empty function stands down.
void saveBeforeExit(std::function<void()> save);

} // namespace qb::displayLoss
