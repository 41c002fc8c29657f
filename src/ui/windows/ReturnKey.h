#pragma once

#include <QObject>

class QCoreApplication;
class QPushButton;
class QWidget;

namespace qb {

/// The one rule for Return (and Enter) in every window of ours: it presses the focused button
/// (a push or tool button), or the window's default button when no button has the focus and
/// what has it passes the key on. A button the window itself put the focus on (as it opened, or
/// from code) leaves Return to the window's default, the button drawn as the one Return presses;
/// only a button the user moved to (Tab, a click, a shortcut) takes it. While a control holds the
/// keyboard (a chord being recorded) every key is that control's. A dialog's own default
/// handling stays for the keys it gets; a window that is not a dialog gets the same. Installed
/// on the application once, at launch.
class ReturnKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Installs the rule on the application; it lives as long as the application.
    static void install(QCoreApplication& application);

    /// The enabled, shown default button of the window; none when it has none.
    [[nodiscard]] static QPushButton* defaultButton(QWidget* window);

    /// Whether the user moved the focus to the widget (Tab, Shift+Tab, a click or a shortcut) the
    /// last time it took it; the focus coming back with its window or after a popup keeps what
    /// was. Known for the time the rule is installed.
    [[nodiscard]] static bool focusMovedByUser(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qb
