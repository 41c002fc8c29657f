#pragma once

#include <QObject>

class QCoreApplication;
class QPushButton;
class QWidget;

namespace qb {

/// The one rule for Return (and Enter) in every window of ours: it presses the focused button
/// (a push or tool button), or the window's default button when no button has the focus and
/// what has it passes the key on. A dialog's own default handling stays for the keys it gets;
/// a window that is not a dialog gets the same. Installed on the application once, at launch.
class ReturnKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Installs the rule on the application; it lives as long as the application.
    static void install(QCoreApplication& application);

    /// The enabled, shown default button of the window; none when it has none.
    [[nodiscard]] static QPushButton* defaultButton(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qb
