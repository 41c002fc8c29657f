#include "platform/linux/OwnerPasswordDialog.h"
#include "platform/linux/PamAuthenticator.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qb;
using Outcome = OwnerAuthenticator::Outcome;
using Reply = OwnerAuthenticator::Reply;

namespace {

struct DialogRun {
    explicit DialogRun(const QString& rightPassword)
        : dialog(QStringLiteral("reveal “!token”"), [rightPassword](const QString& typed) { return typed == rightPassword; })
    {
        QObject::connect(&dialog, &OwnerPasswordDialog::answered, [this](const Reply& reply) { replies.push_back(reply); });
        dialog.show();
    }

    // Types a password, presses Unlock and waits until the check is back.
    void submit(const QString& password)
    {
        dialog.passwordField()->setText(password);
        EXPECT_TRUE(dialog.unlockButton()->isEnabled());
        dialog.unlockButton()->click();
        EXPECT_TRUE(dialog.passwordField()->text().isEmpty()); // the typed password is not kept
        EXPECT_TRUE(qbtest::spinUntil([&] { return !dialog.passwordField()->isReadOnly() || !replies.empty(); }));
    }

    OwnerPasswordDialog dialog;
    std::vector<Reply> replies;
};

} // namespace

TEST(OwnerPasswordDialog, TheRightPasswordAuthenticates)
{
    DialogRun run(QStringLiteral("s3cret"));
    EXPECT_FALSE(run.dialog.unlockButton()->isEnabled()); // nothing typed yet
    run.submit(QStringLiteral("wrong"));
    EXPECT_TRUE(run.replies.empty());
    EXPECT_TRUE(run.dialog.problemLabel()->isVisible());
    run.submit(QStringLiteral("s3cret"));
    ASSERT_EQ(run.replies.size(), 1u);
    EXPECT_EQ(run.replies[0], (Reply{Outcome::authenticated, {}}));
    EXPECT_FALSE(run.dialog.isVisible());
}

TEST(OwnerPasswordDialog, ReturnInTheFieldChecksThePasswordAndNeverCancels)
{
    DialogRun run(QStringLiteral("s3cret"));
    run.dialog.activateWindow();
    run.dialog.passwordField()->setFocus();
    ASSERT_TRUE(qbtest::spinUntil([&] { return run.dialog.passwordField()->hasFocus(); }));
    const auto pressReturn = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(run.dialog.passwordField(), &press);
    };

    // A wrong password: the check runs, the dialog stays, and the field is ready for another try.
    run.dialog.passwordField()->setText(QStringLiteral("wrong"));
    pressReturn();
    ASSERT_TRUE(qbtest::spinUntil([&] { return run.dialog.problemLabel()->isVisible() || !run.replies.empty(); }));
    EXPECT_TRUE(run.replies.empty());
    EXPECT_TRUE(run.dialog.passwordField()->hasFocus());

    // Return while nothing is typed does nothing at all.
    pressReturn();
    qbtest::spinFor(50);
    EXPECT_TRUE(run.replies.empty());
    EXPECT_TRUE(run.dialog.isVisible());

    run.dialog.passwordField()->setText(QStringLiteral("s3cret"));
    pressReturn();
    // A second Return while the check runs changes nothing either.
    pressReturn();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !run.replies.empty(); }));
    ASSERT_EQ(run.replies.size(), 1u);
    EXPECT_EQ(run.replies[0], (Reply{Outcome::authenticated, {}}));
}

TEST(OwnerPasswordDialog, TooManyWrongPasswordsFail)
{
    DialogRun run(QStringLiteral("s3cret"));
    for (int i = 0; i < OwnerPasswordDialog::attemptLimit; ++i)
        run.submit(QStringLiteral("wrong"));
    ASSERT_EQ(run.replies.size(), 1u);
    EXPECT_EQ(run.replies[0], (Reply{Outcome::failed, QStringLiteral("Your login password was not accepted.")}));
}

TEST(OwnerPasswordDialog, CancellingIsNotAFailure)
{
    DialogRun run(QStringLiteral("s3cret"));
    run.dialog.cancelButton()->click();
    ASSERT_EQ(run.replies.size(), 1u);
    EXPECT_EQ(run.replies[0].outcome, Outcome::cancelled);

    DialogRun closed(QStringLiteral("s3cret"));
    closed.dialog.close(); // the window's close box, or Escape
    ASSERT_EQ(closed.replies.size(), 1u);
    EXPECT_EQ(closed.replies[0].outcome, Outcome::cancelled);
}

TEST(PamAuthenticator, AsksInItsDialogAndReportsACancel)
{
    PamAuthenticator authenticator;
    EXPECT_EQ(authenticator.unavailableReason(), std::nullopt);
    std::vector<Reply> replies;
    authenticator.authenticate(QStringLiteral("reveal “!token”"), [&](const Reply& r) { replies.push_back(r); });
    authenticator.authenticate(QStringLiteral("run"), [&](const Reply& r) { replies.push_back(r); });
    OwnerPasswordDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<OwnerPasswordDialog*>(widget); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    ASSERT_EQ(replies.size(), 2u); // one dialog answered both
    EXPECT_EQ(replies[0].outcome, Outcome::cancelled);
    EXPECT_EQ(replies[1].outcome, Outcome::cancelled);
}

TEST(PamAuthenticator, AWrongPasswordIsRefused)
{
    EXPECT_FALSE(PamAuthenticator::checkPassword(QStringLiteral("quillbarrow"), PamAuthenticator::currentUser(),
                                                 QStringLiteral("not the password 7c1e")));
    EXPECT_FALSE(PamAuthenticator::checkPassword(QStringLiteral("quillbarrow"), QStringLiteral("no-such-user-qb"),
                                                 QStringLiteral("x")));
}
