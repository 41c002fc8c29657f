#pragma once

#include <functional>

namespace qb::quitRequest {

/// Ends the run from whatever state it is in, as every way of quitting does (a quit signal,
/// the tray's "Quit Quillbarrow", an update that relaunches): every event loop ends, the
/// modal dialogs and alerts among them, and a drag or an open menu is called off; a dialog
/// still showing answers as if cancelled. The main loop then returns `status`, after which
/// the program saves and lets its windows go. The loops end only once the main loop runs;
/// before that, only the dialogs and menus are dismissed. Main thread only.
void quit(int status = 0);

/// A quit the user asked for (the tray's "Quit Quillbarrow", the main menu's, Ctrl+Q): ends the
/// run as `quit` does once the check, when one is set, answers true.
void quitAsked();

/// What `quitAsked` asks first (the program saves, and when that fails asks the user whether
/// to quit all the same); none takes it away.
void setQuitCheck(std::function<bool()> check);

} // namespace qb::quitRequest
