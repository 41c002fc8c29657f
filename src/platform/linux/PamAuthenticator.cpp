#include "platform/linux/PamAuthenticator.h"

#include "platform/linux/OwnerPasswordDialog.h"
#include "util/Wipe.h"

#include <QApplication>

#include <security/pam_appl.h>

#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace qb {

namespace {

// Answers PAM's hidden prompt with the password and lets every other message pass.
int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || !messages || !responses)
        return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    const auto* password = static_cast<const QByteArray*>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            replies[i].resp = strndup(password->constData(), static_cast<size_t>(password->size()));
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j)
                    std::free(replies[j].resp);
                std::free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

} // namespace

PamAuthenticator::PamAuthenticator(QString pamService, PasswordRecord passwordRecord)
    : m_pamService(std::move(pamService)), m_passwordRecord(std::move(passwordRecord))
{
}

PamAuthenticator::~PamAuthenticator()
{
    if (m_dialog)
        delete m_dialog.data();
}

QString PamAuthenticator::currentUser()
{
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

std::optional<QString> PamAuthenticator::unavailableReason() const
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QStringLiteral("there is no window in which to ask for the login password.");
    const QString user = currentUser();
    if (user.isEmpty())
        return QStringLiteral("the current user's login name cannot be found.");
    // An empty or locked password (root in many containers, an account that logs in by key) is
    // refused by PAM exactly as a wrong one is: asking for it would only say "not right" three
    // times. The empty reason is the one the interface keeps for it.
    const std::optional<QByteArray> record = m_passwordRecord(user);
    if (record && (record->isEmpty() || record->startsWith('!') || record->startsWith('*')))
        return QString();
    return std::nullopt;
}

std::optional<QByteArray> PamAuthenticator::systemPasswordRecord(const QString& user)
{
    const QByteArray name = user.toLocal8Bit();
    // The shadow file is readable by root and the shadow group only; elsewhere PAM's helper
    // checks the password, and the record stays unknown.
    if (const spwd* shadowed = getspnam(name.constData()))
        return QByteArray(shadowed->sp_pwdp ? shadowed->sp_pwdp : "");
    // Accounts from a directory (LDAP, SSSD) stand as "*" or "x" here and are checked elsewhere:
    // only an empty field says there is no password.
    const passwd* entry = getpwnam(name.constData());
    if (entry && entry->pw_passwd && entry->pw_passwd[0] == '\0')
        return QByteArray();
    return std::nullopt;
}

bool PamAuthenticator::checkPassword(const QString& pamService, const QString& user, const QString& password)
{
    QByteArray secret = password.toUtf8();
    const QByteArray service = pamService.toLocal8Bit();
    const QByteArray name = user.toLocal8Bit();
    const pam_conv conversation{converse, &secret};
    pam_handle_t* handle = nullptr;
    int status = pam_start(service.constData(), name.constData(), &conversation, &handle);
    if (status == PAM_SUCCESS)
        status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (handle)
        pam_end(handle, status);
    wipe(secret);
    return status == PAM_SUCCESS;
}

void PamAuthenticator::authenticate(const QString& reason, Completion completion)
{
    m_waiting.push_back(std::move(completion));
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    const QString user = currentUser();
    m_dialog = new OwnerPasswordDialog(reason, [service = m_pamService, user](const QString& password) {
        return checkPassword(service, user, password);
    });
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(m_dialog, &OwnerPasswordDialog::answered, m_dialog, [this](const Reply& reply) {
        const std::vector<Completion> completions = std::exchange(m_waiting, {});
        for (const Completion& done : completions)
            done(reply);
    });
    m_dialog->open();
    m_dialog->raise();
    m_dialog->activateWindow();
}

} // namespace qb
