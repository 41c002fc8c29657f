#include "platform/linux/OwnerPasswordDialog.h"

#include "util/AppIdentity.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace qb {

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, Checker checker, QWidget* parent)
    : QDialog(parent), checker_(std::move(checker))
{
    const QString product = QString::fromLatin1(identity::productName);
    setWindowTitle(product);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("%1 is trying to %2.").arg(product, reason.toHtmlEscaped()), this);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* explanation = new QLabel(QStringLiteral("Enter your login password to allow this."), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("Password"));
    layout->addWidget(password_);

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #d9480f"));
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    unlock_ = buttons->addButton(QStringLiteral("Unlock"), QDialogButtonBox::AcceptRole);
    unlock_->setDefault(true);
    unlock_->setEnabled(false);
    layout->addWidget(buttons);

    connect(password_, &QLineEdit::textChanged, this,
            [this](const QString& text) { unlock_->setEnabled(!checking_ && !text.isEmpty()); });
    connect(password_, &QLineEdit::returnPressed, this, &OwnerPasswordDialog::check);
    connect(unlock_, &QPushButton::clicked, this, &OwnerPasswordDialog::check);
    connect(cancel_, &QPushButton::clicked, this, &OwnerPasswordDialog::reject);
    setMinimumWidth(360);
}

void OwnerPasswordDialog::check()
{
    if (checking_ || finished_ || password_->text().isEmpty())
        return;
    checking_ = true;
    password_->setEnabled(false);
    unlock_->setEnabled(false);
    auto password = std::make_shared<QString>(password_->text());
    password_->clear();

    QPointer<OwnerPasswordDialog> self(this);
    QThread* worker = QThread::create([self, checker = checker_, password] {
        const bool matches = checker(*password);
        password->fill(QChar(0));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, matches] {
                if (self)
                    self->checked(matches);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void OwnerPasswordDialog::checked(bool matches)
{
    checking_ = false;
    if (finished_)
        return;
    if (matches) {
        finish({OwnerAuthenticator::Outcome::authenticated, {}});
        accept();
        return;
    }
    if (++attempts_ >= attemptLimit) {
        finish({OwnerAuthenticator::Outcome::failed, QStringLiteral("Your login password was not accepted.")});
        QDialog::reject();
        return;
    }
    problem_->setText(QStringLiteral("That password is not right. Try again."));
    problem_->show();
    password_->setEnabled(true);
    password_->setFocus();
}

void OwnerPasswordDialog::reject()
{
    finish({OwnerAuthenticator::Outcome::cancelled, {}});
    QDialog::reject();
}

void OwnerPasswordDialog::finish(const OwnerAuthenticator::Reply& reply)
{
    if (finished_)
        return;
    finished_ = true;
    Q_EMIT answered(reply);
}

} // namespace qb
