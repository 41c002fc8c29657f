// The login-password prompt on a real display, typed into as a user types: the keys come from
// the X server, so Return travels the dialog's own way to its buttons.
#include "platform/linux/OwnerPasswordDialog.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qb;
using Outcome = OwnerAuthenticator::Outcome;
using Reply = OwnerAuthenticator::Reply;

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString();
}

} // namespace

TEST(OwnerPasswordDialogWithWindowManager, ReturnAfterTheRightPasswordUnlocks)
{
    // The checker stands in for PAM: it knows one password.
    std::vector<QString> checked;
    OwnerPasswordDialog dialog(QStringLiteral("reveal “!token”"), [&checked](const QString& typed) {
        checked.push_back(typed);
        return typed == QStringLiteral("s3cret");
    });
    std::vector<Reply> replies;
    QObject::connect(&dialog, &OwnerPasswordDialog::answered, [&](const Reply& reply) { replies.push_back(reply); });
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    ASSERT_TRUE(qbtest::spinUntil([&] { return dialog.isActiveWindow() && dialog.passwordField()->hasFocus(); }, 10000));

    // A wrong one first: the dialog stays up and takes the next try.
    xdotool({"type", "--delay", "20", "wrong"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return dialog.passwordField()->text() == QStringLiteral("wrong"); }));
    xdotool({"key", "Return"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return dialog.problemLabel()->isVisible() || !replies.empty(); }, 10000));
    EXPECT_TRUE(replies.empty()) << "Return after a wrong password ended the prompt";
    EXPECT_TRUE(dialog.isVisible());

    xdotool({"type", "--delay", "20", "s3cret"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return dialog.passwordField()->text() == QStringLiteral("s3cret"); }));
    xdotool({"key", "Return"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return !replies.empty(); }, 10000));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (Reply{Outcome::authenticated, {}}));
    EXPECT_EQ(checked, (std::vector<QString>{QStringLiteral("wrong"), QStringLiteral("s3cret")}));
    EXPECT_FALSE(dialog.isVisible());
}
