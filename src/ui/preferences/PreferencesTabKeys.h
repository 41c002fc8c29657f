#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QMainWindow;
class QToolBar;
class QWidget;

namespace qb {

/// Puts the preferences window's tab bar within reach of the keyboard, as a tab bar is on the
/// Linux desktops: the selected tab item is one stop of the Tab order (the other items take no
/// focus, so Tab goes on into the pane), Left and Right, Home and End move between the items,
/// and Ctrl+Tab / Ctrl+Shift+Tab and Ctrl+PgDown / Ctrl+PgUp step through the tabs from
/// anywhere in the window, round from the last to the first. The item that holds the focus
/// carries a ring in the highlight colour. Selecting goes through the items' own actions, so
/// the controller stays the one that switches tabs. Main thread only.
class PreferencesTabKeys : public QObject {
    Q_OBJECT
public:
    /// `tabs` holds the checkable tab actions of `toolbar` in the tabs' order.
    PreferencesTabKeys(QMainWindow* window, QToolBar* toolbar, QActionGroup* tabs);

    /// Selects the tab `step` places from the selected one, round at either end.
    void step(int step);
    /// The tool button that shows the tab action at the position.
    [[nodiscard]] QWidget* item(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int selected() const;
    void select(int index);
    /// Only the selected item takes the Tab focus.
    void follow();

    QPointer<QMainWindow> m_window;
    QToolBar* m_toolbar;
    QActionGroup* m_tabs;
    QWidget* m_ring = nullptr;
};

} // namespace qb
