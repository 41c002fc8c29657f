#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <vector>

namespace qb {

class OwnerPasswordDialog;

/// Checks the current user's login password through PAM, asked for in a dialog of our own.
class PamAuthenticator : public OwnerAuthenticator {
public:
    /// What the account database holds in the place of a user's password: the hash, or what
    /// stands there when there is none ("", "*", "!…"); nothing when it cannot be read here.
    using PasswordRecord = std::function<std::optional<QByteArray>(const QString& user)>;

    /// `pamService` names the PAM configuration; one without a file of its own in /etc/pam.d
    /// gets the system's "other" configuration, which normally checks the login password.
    explicit PamAuthenticator(QString pamService = QStringLiteral("quillbarrow"),
                              PasswordRecord passwordRecord = systemPasswordRecord);
    ~PamAuthenticator() override;

    std::optional<QString> unavailableReason() const override;
    void authenticate(const QString& reason, Completion completion) override;

    /// Whether `password` is `user`'s password for `pamService`. Blocks (PAM may pause after a
    /// wrong password); call it away from the main thread.
    [[nodiscard]] static bool checkPassword(const QString& pamService, const QString& user, const QString& password);

    /// The login name of the user running the program; empty when it cannot be found.
    [[nodiscard]] static QString currentUser();

    /// The user's record from the shadow file when this process may read it, or an empty one
    /// from the password file; nothing when neither says.
    [[nodiscard]] static std::optional<QByteArray> systemPasswordRecord(const QString& user);

private:
    QString m_pamService;
    PasswordRecord m_passwordRecord;
    QPointer<OwnerPasswordDialog> m_dialog;
    std::vector<Completion> m_waiting;
};

} // namespace qb
