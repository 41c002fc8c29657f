#include "ui/windows/ReturnKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace qb {

namespace {

bool isReturn(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

/// Set on a widget while the focus it last took was moved there by the user.
constexpr char movedByUser[] = "quillbarrowFocusMovedByUser";

/// The window's shown default button, pressable now or not.
QPushButton* shownDefault(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isDefault() && button->window() == window && button->isVisible())
            return button;
    return nullptr;
}

void noteFocus(QObject* widget, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        widget->setProperty(movedByUser, true);
        break;
    case Qt::OtherFocusReason:
    case Qt::NoFocusReason:
        widget->setProperty(movedByUser, QVariant());
        break;
    default:
        // Back with its window, or after a popup or the menu bar: where it was, as it was.
        break;
    }
}

/// The button Return presses when it has the focus: a push or tool button, not a box to tick.
QAbstractButton* pressable(QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return nullptr;
    return button->hasFocus() && button->isEnabled() && button->isVisible() ? button : nullptr;
}

} // namespace

void ReturnKey::install(QCoreApplication& application)
{
    application.installEventFilter(new ReturnKey(&application));
}

QPushButton* ReturnKey::defaultButton(QWidget* window)
{
    QPushButton* button = shownDefault(window);
    return button && button->isEnabled() ? button : nullptr;
}

bool ReturnKey::focusMovedByUser(const QWidget* widget)
{
    return widget->property(movedByUser).toBool();
}

bool ReturnKey::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn && watched->isWidgetType()) {
        noteFocus(watched, static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType() || !isReturn(event))
        return false;
    if (QWidget::keyboardGrabber())
        return false;
    if (QAbstractButton* button = pressable(watched)) {
        QPushButton* drawn = shownDefault(button->window());
        if (drawn && drawn != button && !focusMovedByUser(button)) {
            // The window put the focus here; Return does what the window shows it does. A
            // window shortcut for Return, if it has one, presses the same default.
            if (type == QEvent::KeyPress && drawn->isEnabled())
                drawn->click();
            return type == QEvent::KeyPress;
        }
        // Before a window's Return shortcut can take the key from the button that has the focus.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        button->click();
        return true;
    }
    // What has the focus passed the key on up to its window. A dialog presses its own default.
    auto* widget = static_cast<QWidget*>(watched);
    if (type != QEvent::KeyPress || !widget->isWindow() || qobject_cast<QDialog*>(widget))
        return false;
    if (QPushButton* button = defaultButton(widget)) {
        button->click();
        return true;
    }
    return false;
}

} // namespace qb
