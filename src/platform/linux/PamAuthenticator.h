#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QByteArray>
#include <QPointer>

#include <vector>

namespace qb {

class OwnerPasswordDialog;

/// Checks the current user's login password through PAM, asked for in a dialog of our own.
class PamAuthenticator : public OwnerAuthenticator {
public:
    /// `pamService` names the PAM configuration; one without a file of its own in /etc/pam.d
    /// gets the system's "other" configuration, which normally checks the login password.
    explicit PamAuthenticator(QString pamService = QStringLiteral("quillbarrow"));
    ~PamAuthenticator() override;

    std::optional<QString> unavailableReason() const override;
    void authenticate(const QString& reason, Completion completion) override;

    /// Whether `password` is `user`'s password for `pamService`. Blocks (PAM may pause after a
    /// wrong password); call it away from the main thread.
    [[nodiscard]] static bool checkPassword(const QString& pamService, const QString& user, const QString& password);

    /// The login name of the user running the program; empty when it cannot be found.
    [[nodiscard]] static QString currentUser();

private:
    QString m_pamService;
    QPointer<OwnerPasswordDialog> m_dialog;
    std::vector<Completion> m_waiting;
};

} // namespace qb
