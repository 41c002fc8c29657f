/*
 * Builds the menu bar a main window carries, and provides the About dialog and the command that
 * closes the program's ordinary windows. The Edit items hold no text logic: each stores a slot
 * name, and both enabling and triggering look that slot up on the widget that has the window's
 * focus at that moment. The callbacks handed in are copied into connections whose context is the
 * window, so they end with it. The About dialog belongs to no window; a static guarded pointer to
 * it is the only state kept here between calls.
 */
#include "ui/preferences/MainMenu.h"

#include "ui/tray/StatusItemController.h"
#include "ui/windows/QuitRequest.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <vector>

namespace qb::mainMenu {

namespace {

// True when the field's class, or one it derives from, has a slot of that name without arguments.
// Qt looks slots up by full signature, so "copy" is searched for as "copy()". A null field, as
// when nothing has the focus, gives false.
bool answers(const QWidget* field, const char* slot)
{
    return field && field->metaObject()->indexOfSlot(QByteArray(slot).append("()").constData()) >= 0;
}

/// An Edit item: runs the slot of that name on the window's focused field, and is enabled only
/// while that field has one. Its chord is shown, not taken: the fields answer it themselves, and
/// a window-wide chord would reach widgets that treat the keys otherwise.
QAction* editItem(QMenu& menu, QMainWindow& window, const QString& title, const char* slot, QKeySequence keys)
{
    QAction* item = menu.addAction(title);
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    // The object name carries the slot name, which the menu reads back as it opens to decide what
    // to enable.
    item->setObjectName(QString::fromLatin1(slot));
    // The focus is looked up again on each trigger, since the enabled state dates from the last
    // opening of the menu. The lambda keeps the bare pointer to the slot name, so it must outlive
    // the window, as the literals passed by install do.
    QObject::connect(item, &QAction::triggered, &window, [&window, slot] {
        if (QWidget* field = window.focusWidget())
            if (answers(field, slot))
                QMetaObject::invokeMethod(field, slot);
    });
    return item;
}

// The guarded pointer turns null by itself once the dialog is deleted, which is how showAbout
// knows to build a new one.
QPointer<QDialog>& aboutWindow()
{
    static QPointer<QDialog> window;
    return window;
}

} // namespace

QMenuBar* install(QMainWindow& window, Actions actions)
{
    // The window makes its bar on first use and owns it. Call install once per window: the menus
    // are added without looking for earlier ones.
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));

    QMenu* app = bar->addMenu(QStringLiteral("Quillbarrow"));
    app->setObjectName(QStringLiteral("applicationMenu"));
    QAction* about = app->addAction(QStringLiteral("About Quillbarrow"));
    QObject::connect(about, &QAction::triggered, &window, [] { showAbout(); });
    app->addSeparator();
    QAction* preferences = app->addAction(QStringLiteral("Preferences…"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    QObject::connect(preferences, &QAction::triggered, &window, [show = actions.showPreferences] {
        if (show)
            show();
    });
    app->addSeparator();
    QAction* hide = app->addAction(QStringLiteral("Hide Quillbarrow"));
    hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QObject::connect(hide, &QAction::triggered, &window, [] { hideWindows(); });
    QAction* quit = app->addAction(QStringLiteral("Quit Quillbarrow"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &window, [quit = actions.quit] {
        if (quit)
            quit();
        else
            quitRequest::quitAsked();
    });
    // The menus' chords work while the window is active, also with the bar closed.
    window.addActions({preferences, hide, quit});

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // A braced list is evaluated from left to right, so the order here is the order in the menu.
    // The index used for the separator counts on it: Undo is 0, Redo 1, Cut 2.
    const std::vector<QAction*> editing{
        editItem(*edit, window, QStringLiteral("Undo"), "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)),
        editItem(*edit, window, QStringLiteral("Redo"), "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
        editItem(*edit, window, QStringLiteral("Cut"), "cut", QKeySequence(Qt::CTRL | Qt::Key_X)),
        editItem(*edit, window, QStringLiteral("Copy"), "copy", QKeySequence(Qt::CTRL | Qt::Key_C)),
        editItem(*edit, window, QStringLiteral("Paste"), "paste", QKeySequence(Qt::CTRL | Qt::Key_V)),
        editItem(*edit, window, QStringLiteral("Select All"), "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)),
    };
    // The separator goes between Redo and Cut.
    edit->insertSeparator(editing[2]);
    QObject::connect(edit, &QMenu::aboutToShow, &window, [&window, edit] {
        const QWidget* field = window.focusWidget();
        for (QAction* item : edit->actions())
            if (!item->isSeparator())
                item->setEnabled(answers(field, item->objectName().toLatin1().constData()));
    });
    return bar;
}

void hideWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The type is compared as a whole value because Qt's window types share bits: popups and
        // tool tips also contain the Qt::Window bit, and they must be passed over.
        const Qt::WindowType type = widget->windowType();
        if (!widget->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        // Frameless windows are the tray's and the notices' own, not windows a user closes.
        if (widget->windowFlags() & Qt::FramelessWindowHint)
            continue;
        // Closing instead of hiding lets each window's own close handling run, which may refuse.
        // The About dialog is also deleted this way, through its WA_DeleteOnClose.
        widget->close();
    }
}

QDialog* showAbout()
{
    // What a title bar takes besides the title: the window's icon and three buttons.
    constexpr int titleButtonsRoom = 100;
    QPointer<QDialog>& window = aboutWindow();
    if (!window) {
        // Without a parent the dialog does not go away with the window whose menu opened it.
        // CustomizeWindowHint drops the default title bar buttons, leaving just what is named
        // here.
        window = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("About Quillbarrow"));
        window->setObjectName(QStringLiteral("about"));
        auto* column = new QVBoxLayout(window);
        column->setContentsMargins(40, 24, 40, 24);
        column->setSpacing(8);
        auto* icon = new QLabel(window);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setPixmap(StatusItemController::menuBarImage().pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* name = new QLabel(QStringLiteral("Quillbarrow"), window);
        name->setObjectName(QStringLiteral("name"));
        QFont font = name->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        name->setFont(font);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(name);
        auto* version = new QLabel(QStringLiteral("Version %1").arg(UpdateChecker::currentVersion()), window);
        version->setObjectName(QStringLiteral("version"));
        version->setAlignment(Qt::AlignCenter);
        version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(version);
        // Wide enough for the window manager to show the whole title beside its buttons.
        name->setMinimumWidth(window->fontMetrics().horizontalAdvance(window->windowTitle()) + titleButtonsRoom);
        // The layout holds the dialog at its size hint, so the label's minimum width sets the
        // least width. For a title 120 pixels wide the label takes 220, and with the side margins
        // of 40 each the dialog is at least 300.
        column->setSizeConstraint(QLayout::SetFixedSize);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace qb::mainMenu
