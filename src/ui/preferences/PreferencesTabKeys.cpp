#include "ui/preferences/PreferencesTabKeys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QShortcut>
#include <QToolBar>

#include <algorithm>

namespace qb {

namespace {

/// The ring around the focused tab item. The items are the toolbar's own tool buttons, whose
/// style draws little or no keyboard focus, so the ring lies over the item instead.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 2);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
};

} // namespace

PreferencesTabKeys::PreferencesTabKeys(QMainWindow* window, QToolBar* toolbar, QActionGroup* tabs)
    : QObject(window), m_window(window), m_toolbar(toolbar), m_tabs(tabs), m_ring(new FocusRing(toolbar))
{
    for (int i = 0; i < m_tabs->actions().size(); ++i)
        if (QWidget* button = item(i))
            button->installEventFilter(this);
    for (QAction* action : m_tabs->actions())
        connect(action, &QAction::toggled, this, [this](bool on) {
            if (on)
                follow();
        });
    m_toolbar->installEventFilter(this);

    // The Qt and KDE keys between tabs, from anywhere in the window.
    const auto bind = [this, window](QList<QKeySequence> keys, int by) {
        auto* shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, by] { step(by); });
    };
    bind({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Shift+Tab arrives as Backtab, but the X keyboard offers the press to shortcuts as
    // Ctrl+Shift+Tab, and the shortcut map tries a Backtab that matches nothing as Shift+Tab:
    // bound so, it answers on every platform (as Ctrl+Shift+Backtab it never did under X).
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}, -1);
    follow();
}

QWidget* PreferencesTabKeys::item(int index) const
{
    const QList<QAction*> actions = m_tabs->actions();
    return index >= 0 && index < actions.size() ? m_toolbar->widgetForAction(actions[index]) : nullptr;
}

int PreferencesTabKeys::selected() const
{
    return int(m_tabs->actions().indexOf(m_tabs->checkedAction()));
}

void PreferencesTabKeys::step(int by)
{
    const int count = int(m_tabs->actions().size());
    if (count == 0)
        return;
    select(((std::max(selected(), 0) + by) % count + count) % count);
}

void PreferencesTabKeys::select(int index)
{
    QAction* action = m_tabs->actions().value(index);
    if (!action)
        return;
    // Moved by keys, so the item that takes the focus shows it, whichever way the focus got
    // there first (following the selection moves it without a keyboard reason).
    if (m_window)
        m_window->setAttribute(Qt::WA_KeyboardFocusChange);
    if (!action->isChecked())
        action->trigger();
    // A pane that held the focus is gone with its tab, so the focus goes to the tab item, as it
    // follows the selection along the bar.
    if (m_window && m_window->isActiveWindow())
        if (QWidget* button = item(selected()))
            button->setFocus(Qt::ShortcutFocusReason);
    follow();
}

void PreferencesTabKeys::follow()
{
    const int current = selected();
    for (int i = 0; i < m_tabs->actions().size(); ++i)
        if (QWidget* button = item(i))
            button->setFocusPolicy(i == current ? Qt::TabFocus : Qt::NoFocus);
    QWidget* focus = QApplication::focusWidget();
    // The focus on the bar stays with the selected item, however the selection moved.
    if (focus && focus->parentWidget() == m_toolbar && focus != item(current) && item(current)) {
        focus = item(current);
        focus->setFocus(Qt::OtherFocusReason);
    }
    const bool ringed = focus && focus->parentWidget() == m_toolbar && focus != m_ring
                        && focus->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (ringed) {
        m_ring->setGeometry(focus->geometry());
        m_ring->raise();
    }
    m_ring->setVisible(ringed);
}

bool PreferencesTabKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        follow();
        break;
    case QEvent::KeyPress: {
        if (watched == m_toolbar)
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        // Left and Right follow the bar as it is drawn; the ends hold, as a tab bar's do.
        const int forward = m_toolbar->layoutDirection() == Qt::RightToLeft ? -1 : 1;
        const int last = int(m_tabs->actions().size()) - 1;
        int target = -1;
        switch (key->key()) {
        case Qt::Key_Left: target = selected() - forward; break;
        case Qt::Key_Right: target = selected() + forward; break;
        case Qt::Key_Up: target = selected() - 1; break;
        case Qt::Key_Down: target = selected() + 1; break;
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = last; break;
        default: return QObject::eventFilter(watched, event);
        }
        select(std::clamp(target, 0, last));
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb
