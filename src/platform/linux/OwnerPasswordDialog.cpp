/*
 * Asks for the login password in a dialog, has it checked on a worker thread and reports one
 * outcome through answered(). check() takes the text out of the field and starts the worker, whose
 * result comes back to checked() on the application's thread; that accepts, allows another try or
 * gives up at the attempt limit. m_checking stops a second check from starting during the first,
 * and m_finished makes sure a single answer is sent, even if the user cancels while a check still
 * runs.
 */
#include "platform/linux/OwnerPasswordDialog.h"

#include "util/AppIdentity.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace qb {

namespace {

const QString passwordPlaceholder = QStringLiteral("Password");

/// The problem line as a screen reader reads it: an alert, said as it is shown, in its own words.
class ProblemLineAccessible : public QAccessibleWidget {
public:
    explicit ProblemLineAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override
    {
        // Taken from the label at each request, so the name follows the text that checked() sets.
        if (kind == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// Qt offers every widget needing an accessible interface to this factory. Returning null leaves
// the widget to the other factories, so the heading and the explanation, also labels in this
// dialog, keep their usual interface.
QAccessibleInterface* problemLineAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLabel"))
        return nullptr;
    auto* dialog = qobject_cast<OwnerPasswordDialog*>(object->parent());
    if (!dialog || object != dialog->problemLabel())
        return nullptr;
    return new ProblemLineAccessible(static_cast<QLabel*>(object));
}

} // namespace

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, Checker checker, QWidget* parent)
    : QDialog(parent), m_checker(std::move(checker))
{
    // The static runs its initializer once per process, so opening further dialogs does not
    // install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(problemLineAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    const QString product = QString::fromLatin1(identity::productName);
    setWindowTitle(product);
    auto* layout = new QVBoxLayout(this);

    // The reason has to read on from "is trying to" and bring no full stop: "show a password"
    // gives "… is trying to show a password."
    auto* heading = new QLabel(QStringLiteral("%1 is trying to %2.").arg(product, reason.toHtmlEscaped()), this);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* explanation = new QLabel(QStringLiteral("Enter your login password to allow this."), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(passwordPlaceholder);
    // Named separately because the placeholder changes to "Checking…" during a check.
    m_password->setAccessibleName(QStringLiteral("Login password"));
    layout->addWidget(m_password);

    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #d9480f"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_unlock = buttons->addButton(QStringLiteral("Unlock"), QDialogButtonBox::AcceptRole);
    // Return in the field reaches the dialog, which presses its default button: Unlock, and
    // never Cancel, even when a check under way has left Cancel with the focus.
    m_cancel->setAutoDefault(false);
    m_unlock->setAutoDefault(false);
    m_unlock->setDefault(true);
    // The field starts empty, and its textChanged handler enables the button with the first
    // character.
    m_unlock->setEnabled(false);
    layout->addWidget(buttons);

    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_unlock->setEnabled(!m_checking && !text.isEmpty()); });
    connect(m_unlock, &QPushButton::clicked, this, &OwnerPasswordDialog::check);
    // Escape and closing the window also end in reject(), so they count as cancelling too.
    connect(m_cancel, &QPushButton::clicked, this, &OwnerPasswordDialog::reject);
    setMinimumWidth(360);
}

void OwnerPasswordDialog::check()
{
    if (m_checking || m_finished || m_password->text().isEmpty())
        return;
    // Set before the field is cleared below, since clearing runs the textChanged handler, which
    // reads it.
    m_checking = true;
    // Read-only rather than disabled, so the focus stays in the field while the check runs. PAM
    // may take seconds after a wrong password: the field says why it takes no keys meanwhile,
    // and the last problem goes, so that the next one is said as new.
    m_password->setReadOnly(true);
    m_unlock->setEnabled(false);
    // Shared with the worker, so the string stays alive even if the dialog is destroyed during the
    // check.
    auto password = std::make_shared<QString>(m_password->text());
    m_password->clear();
    m_password->setPlaceholderText(QStringLiteral("Checking…"));
    m_problem->hide();

    QPointer<OwnerPasswordDialog> self(this);
    // The worker gets its own copy of the checker and does not touch the dialog. The checker
    // therefore runs outside the GUI thread and may block without freezing the window.
    QThread* worker = QThread::create([self, checker = m_checker, password] {
        const bool matches = checker(*password);
        password->fill(QChar(0));
        // Posted to the application object because the dialog may be gone by then; self is tested
        // only on the application's thread, and a result for a destroyed dialog is dropped.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, matches] {
                if (self)
                    self->checked(matches);
            },
            Qt::QueuedConnection);
    });
    // The thread object has no parent, so it deletes itself once it has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void OwnerPasswordDialog::checked(bool matches)
{
    m_checking = false;
    // Cancelled while the check ran: the answer has been sent, and even a right password changes
    // nothing now.
    if (m_finished)
        return;
    if (matches) {
        finish({OwnerAuthenticator::Outcome::authenticated, {}});
        accept();
        return;
    }
    // Counted before comparing, so with a limit of 3 the third wrong password ends the dialog.
    if (++m_attempts >= attemptLimit) {
        finish({OwnerAuthenticator::Outcome::failed, QStringLiteral("Your login password was not accepted.")});
        // The base version is enough, as the failure has already been reported.
        QDialog::reject();
        return;
    }
    m_problem->setText(QStringLiteral("That password is not right. Try again."));
    m_problem->show();
    // Undoes what check() did to the field. Unlock stays disabled until something is typed.
    m_password->setPlaceholderText(passwordPlaceholder);
    m_password->setReadOnly(false);
    m_password->setFocus();
}

void OwnerPasswordDialog::reject()
{
    // Answers before the dialog closes. If an answer was already given, finish() ignores this one.
    finish({OwnerAuthenticator::Outcome::cancelled, {}});
    QDialog::reject();
}

void OwnerPasswordDialog::finish(const OwnerAuthenticator::Reply& reply)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that closes the dialog in response cannot cause a second
    // answer.
    m_finished = true;
    Q_EMIT answered(reply);
}

} // namespace qb
