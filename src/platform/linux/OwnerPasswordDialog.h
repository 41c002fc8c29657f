#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

/// Asks for the current user's login password, saying what it is for. The password is checked
/// away from the window's thread; a wrong one may be typed again, up to three times.
class OwnerPasswordDialog : public QDialog {
    Q_OBJECT
public:
    /// Answers whether the password is the owner's; runs on a worker thread.
    using Checker = std::function<bool(const QString& password)>;

    static constexpr int attemptLimit = 3;

    OwnerPasswordDialog(const QString& reason, Checker checker, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* problemLabel() const { return m_problem; }

Q_SIGNALS:
    /// Sent once, when the owner is known, has given up, or has tried too often.
    void answered(const qb::OwnerAuthenticator::Reply& reply);

protected:
    void reject() override;

private:
    void check();
    void checked(bool matches);
    void finish(const OwnerAuthenticator::Reply& reply);

    Checker m_checker;
    QLineEdit* m_password;
    QPushButton* m_unlock;
    QPushButton* m_cancel;
    QLabel* m_problem;
    int m_attempts = 0;
    bool m_checking = false;
    bool m_finished = false;
};

} // namespace qb
