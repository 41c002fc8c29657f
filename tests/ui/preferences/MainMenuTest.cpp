/*
 * The menu bar is checked through its actions, found by their visible titles and triggered in
 * code, with no mouse or opened menu. Some tests go through the real preferences controller;
 * others install the menus on a bare window with counting callbacks, or with none. The Edit items
 * depend on which field has the focus, so those tests set the focus and emit aboutToShow before
 * they read the enabled states. The quit test ends its process and therefore runs as a death test.
 */
#include "engine/EngineError.h"
#include "engine/ScriptRunner.h"
#include "store/StateFixture.h"
#include "ui/preferences/MainMenu.h"
#include "ui/preferences/PreferencesController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// Takes the first top-level entry that opens a menu and whose text is exactly the title, or null
// when there is none. A mnemonic ampersand would be part of the text and spoil the match.
QMenu* menu(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// Looks at the menu's direct items and not into submenus. Null means no such title, and several
// callers use the result unchecked, so a renamed item has to be renamed in the tests too.
QAction* item(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

/// The menu's items as "title chord", separators as "-".
QStringList listing(QMenu* menu)
{
    QStringList out;
    // An item without a shortcut would end in a space, which trimmed() removes: "About Quillbarrow
    // " becomes "About Quillbarrow".
    for (QAction* action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-")
                                         : (action->text() + QLatin1Char(' ') + action->shortcut().toString()).trimmed());
    return out;
}

class MainMenuTest : public qbtest::StateTest {};

TEST_F(MainMenuTest, ThePreferencesWindowHasTheApplicationAndEditMenus)
{
    PreferencesController controller(*state);
    controller.show();
    QMenuBar* bar = controller.window()->menuBar();
    ASSERT_TRUE(bar);
    QMenu* app = menu(bar, "Quillbarrow");
    QMenu* edit = menu(bar, "Edit");
    ASSERT_TRUE(app && edit);
    EXPECT_EQ(listing(app), (QStringList{"About Quillbarrow", "-", "Preferences… Ctrl+,", "-", "Hide Quillbarrow Ctrl+H",
                                         "Quit Quillbarrow Ctrl+Q"}));
    EXPECT_EQ(listing(edit), (QStringList{"Undo Ctrl+Z", "Redo Ctrl+Shift+Z", "-", "Cut Ctrl+X", "Copy Ctrl+C",
                                          "Paste Ctrl+V", "Select All Ctrl+A"}));
    controller.window()->close();
}

// The window's "Quit Quillbarrow" quits the way the tray and the signals do: a test run going in
// an editor is stopped at once rather than holding the end back for its whole time limit. In a
// process of its own: the stop is for the rest of the process's life.
TEST_F(MainMenuTest, ThePreferencesWindowsQuitStopsRunningScriptsAsEveryQuitDoes)
{
    // In this style the child process starts the test program afresh and runs this test alone,
    // instead of carrying on from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code tells what happened: 4 when the Quit item is missing, 3 when the
    // script ended in the wrong way or too late, and 0 when it was stopped promptly.
    EXPECT_EXIT(
        {
            PreferencesController controller(*state);
            controller.show();
            QMenu* app = menu(controller.window()->menuBar(), "Quillbarrow");
            QAction* quit = app ? item(app, "Quit Quillbarrow") : nullptr;
            if (!quit)
                std::exit(4);
            quit->trigger();
            QElapsedTimer clock;
            clock.start();
            int status = 1;
            try {
                (void)ScriptRunner::run(QStringLiteral("sleep 30"), {}, {}, {});
            } catch (const EngineError& error) {
                // A script that is stopped reports the same kind of error as one that ran out of
                // time. The clock tells them apart: under half the time limit can't be a real
                // timeout.
                status = error.kind() == EngineError::Case::scriptTimedOut ? 0 : 2;
            }
            std::exit(status == 0 && clock.elapsed() < ScriptRunner::timeLimitMs / 2 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MainMenu, EditActsOnTheFocusedFieldAndIsOffWithoutOne)
{
    QMainWindow window;
    int quits = 0, preferences = 0;
    mainMenu::install(window, {.showPreferences = [&] { ++preferences; }, .quit = [&] { ++quits; }});
    auto* central = new QWidget(&window);
    auto* field = new QLineEdit(QStringLiteral("hello world"), central);
    auto* button = new QPushButton(QStringLiteral("OK"), central);
    // There is no layout here, so the button is moved down by hand to keep it off the field.
    button->move(0, 40);
    window.setCentralWidget(central);
    window.show();
    QMenu* edit = menu(window.menuBar(), "Edit");
    ASSERT_TRUE(edit);

    field->setFocus();
    field->deselect();
    // The menu is never opened, so the signal that would come with opening it is sent by hand
    // before the enabled states are read.
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(item(edit, "Select All")->isEnabled());
    item(edit, "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), "hello world");
    item(edit, "Cut")->trigger();
    EXPECT_EQ(field->text(), "");
    // Undo brings back the text that Cut removed, which the Copy step below needs.
    item(edit, "Undo")->trigger();
    EXPECT_EQ(field->text(), "hello world");
    item(edit, "Select All")->trigger();
    item(edit, "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "hello world");
    // Moves the cursor to the end and drops the selection. With the text still selected, Paste
    // would replace it and leave a single "hello world".
    field->end(false);
    item(edit, "Paste")->trigger();
    EXPECT_EQ(field->text(), "hello worldhello world");

    button->setFocus();
    Q_EMIT edit->aboutToShow();
    for (const char* title : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
        EXPECT_FALSE(item(edit, title)->isEnabled()) << title;
    // Triggering a disabled action does nothing, so the field keeps its text although the
    // clipboard still holds some.
    item(edit, "Paste")->trigger();
    EXPECT_EQ(field->text(), "hello worldhello world") << "nothing reaches a field without the focus";

    QMenu* app = menu(window.menuBar(), "Quillbarrow");
    item(app, "Preferences…")->trigger();
    item(app, "Quit Quillbarrow")->trigger();
    EXPECT_EQ(preferences, 1);
    EXPECT_EQ(quits, 1);
}

TEST(MainMenu, HideClosesOurWindowsAndAboutShowsNameVersionAndGlyph)
{
    QMainWindow window;
    // No callbacks are given, so this test keeps to Hide and leaves Preferences and Quit alone.
    mainMenu::install(window, {});
    window.show();
    QDialog* about = mainMenu::showAbout();
    ASSERT_TRUE(about);
    // The dialog may be deleted once it is closed. The guarded pointer turns null in that case, so
    // the check after hiding can accept either a deleted or a hidden dialog.
    QPointer<QDialog> aboutAlive = about;
    EXPECT_EQ(about->windowTitle(), "About Quillbarrow");
    // The title's own width plus 100 leaves room for the title bar's other parts.
    EXPECT_GE(about->width(), about->fontMetrics().horizontalAdvance(about->windowTitle()) + 100)
        << "a title bar this narrow cuts the title";
    EXPECT_EQ(about->findChild<QLabel*>("name")->text(), "Quillbarrow");
    EXPECT_TRUE(about->findChild<QLabel*>("version")->text().startsWith("Version "));
    EXPECT_FALSE(about->findChild<QLabel*>("icon")->pixmap().isNull());
    EXPECT_EQ(mainMenu::showAbout(), about) << "one About window";
    EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // This frameless tool window stands in for the program's small helper windows, which Hide must
    // leave on screen while it closes the ordinary ones.
    QWidget frameless(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    frameless.show();
    item(menu(window.menuBar(), "Quillbarrow"), "Hide Quillbarrow")->trigger();
    EXPECT_FALSE(window.isVisible());
    // Lets events left over from the hiding be handled before the dialog is looked at.
    QApplication::processEvents();
    EXPECT_TRUE(aboutAlive.isNull() || !aboutAlive->isVisible());
    EXPECT_TRUE(frameless.isVisible()) << "the tray's and the notices' windows stay";
}

} // namespace
