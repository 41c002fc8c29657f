#pragma once

namespace qb::quitRequest {

/// Ends the run from whatever state it is in, as every way of quitting does (a quit signal,
/// the tray's "Quit Quillbarrow", an update that relaunches): every event loop ends, the
/// modal dialogs and alerts among them, and a drag or an open menu is called off; a dialog
/// still showing answers as if cancelled. The main loop then returns `status`, after which
/// the program saves and lets its windows go. The loops end only once the main loop runs;
/// before that, only the dialogs and menus are dismissed. Main thread only.
void quit(int status = 0);

} // namespace qb::quitRequest
