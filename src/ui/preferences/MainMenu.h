#pragma once

#include <QPointer>

#include <functional>

class QDialog;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace qb::mainMenu {

/// What the application menu's items do beyond the window they sit in.
struct Actions {
    std::function<void()> showPreferences;
    /// Replaces the quit every other way out takes (`quitRequest::quit`): tests only.
    std::function<void()> quit;
};

/// Gives `window` the menu bar the program's windows share: "Quillbarrow" (About, Preferences…,
/// Hide, Quit) and "Edit" (Undo … Select All, acting on the window's focused field).
QMenuBar* install(QMainWindow& window, Actions actions);

/// Closes every window of the program that a user closes: the menu's "Hide Quillbarrow". The
/// tray icon and the menus stay.
void hideWindows();

/// The About window: the program's name, version and glyph. Made on first use, then fronted.
QDialog* showAbout();

} // namespace qb::mainMenu
