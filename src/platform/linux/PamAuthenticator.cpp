#include "platform/linux/PamAuthenticator.h"

#include "platform/linux/OwnerPasswordDialog.h"
#include "util/Wipe.h"

#include <QApplication>

#include <security/pam_appl.h>

#include <pwd.h>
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

PamAuthenticator::PamAuthenticator(QString pamService) : pamService_(std::move(pamService)) {}

PamAuthenticator::~PamAuthenticator()
{
    if (dialog_)
        delete dialog_.data();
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
    if (currentUser().isEmpty())
        return QStringLiteral("the current user's login name cannot be found.");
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
    waiting_.push_back(std::move(completion));
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    const QString user = currentUser();
    dialog_ = new OwnerPasswordDialog(reason, [service = pamService_, user](const QString& password) {
        return checkPassword(service, user, password);
    });
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog_, &OwnerPasswordDialog::answered, dialog_, [this](const Reply& reply) {
        const std::vector<Completion> completions = std::exchange(waiting_, {});
        for (const Completion& done : completions)
            done(reply);
    });
    dialog_->open();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace qb
