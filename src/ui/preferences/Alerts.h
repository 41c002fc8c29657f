#pragma once

#include <QMessageBox>
#include <QString>

namespace qb {

/// Questions asked before a far-reaching change: an application-modal alert whose first button
/// confirms and is the default, with "Cancel" beside it. Tests answer them from a script.
class Alerts {
public:
    struct Question {
        QString message;
        QString informative;
        /// The first button's title.
        QString confirm;
        /// Return answers Cancel: for a question whose first button loses the user's work.
        bool cancelIsDefault = false;
    };

    virtual ~Alerts() = default;

    /// Blocks until answered; true for the first button.
    [[nodiscard]] virtual bool confirm(const Question& question) = 0;
};

/// The alerts on screen, as `QMessageBox`.
class DialogAlerts : public Alerts {
public:
    explicit DialogAlerts(QMessageBox::Icon icon = QMessageBox::Information) : m_icon(icon) {}
    [[nodiscard]] bool confirm(const Question& question) override;

private:
    QMessageBox::Icon m_icon;
};

namespace alerts {

/// Widens an alert so the window manager's title bar has room for its whole title: a message
/// box is otherwise only as wide as its text, and a short text leaves a long title cut.
void fitTitle(QMessageBox& box);

} // namespace alerts

} // namespace qb
