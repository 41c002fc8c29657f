#include "platform/linux/OwnerPasswordDialog.h"
#include "platform/linux/PamAuthenticator.h"
#include "support/ListeningAccessibility.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// PAM may pause for seconds after a wrong password: meanwhile the field says a check is under
// way and takes no keys, then takes the next try.
TEST(OwnerPasswordDialog, ACheckUnderWayIsShownAndTheFieldWaitsForIt)
{
    std::atomic<bool> answer{false};
    const std::shared_ptr<void> release(nullptr, [&answer](void*) { answer = true; });
    OwnerPasswordDialog dialog(QStringLiteral("reveal “!token”"), [&answer](const QString& typed) {
        while (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return typed == QStringLiteral("s3cret");
    });
    std::vector<Reply> replies;
    QObject::connect(&dialog, &OwnerPasswordDialog::answered, [&](const Reply& reply) { replies.push_back(reply); });
    dialog.show();
    QLineEdit* field = dialog.passwordField();
    EXPECT_EQ(field->placeholderText(), "Password");

    field->setText(QStringLiteral("wrong"));
    dialog.unlockButton()->click();
    EXPECT_EQ(field->placeholderText(), "Checking…");
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(dialog.unlockButton()->isEnabled());
    QTest::keyClicks(field, QStringLiteral("s3c"));
    EXPECT_TRUE(field->text().isEmpty());

    answer = true;
    ASSERT_TRUE(qbtest::spinUntil([&] { return !field->isReadOnly(); }));
    EXPECT_EQ(field->placeholderText(), "Password");
    EXPECT_TRUE(dialog.problemLabel()->isVisible());
    QTest::keyClicks(field, QStringLiteral("s3cret"));
    EXPECT_EQ(field->text(), "s3cret");
    EXPECT_TRUE(replies.empty());
}

// A screen reader hears what the field is for, and each "not right" as a new alert.
TEST(OwnerPasswordDialog, TheFieldIsNamedAndEachProblemIsAnAlert)
{
    const qbtest::ListeningAccessibility listening;
    DialogRun run(QStringLiteral("s3cret"));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(run.dialog.passwordField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), "Login password");

    run.submit(QStringLiteral("wrong"));
    run.submit(QStringLiteral("wrong again"));
    QStringList alerts;
    for (const auto& event : qbtest::ListeningAccessibility::all())
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::AlertMessage)
            alerts << event.name;
    EXPECT_EQ(alerts, QStringList(2, QStringLiteral("That password is not right. Try again.")));
}

// The hash a user's password has, as the accounts hold it; what PAM would check it against.
constexpr char someHash[] = "$y$j9T$F5Jx5fExrKuPp53xLKQ..1$X3DX6M94c7o.9agCG9G317fhZg9SqC.5i5rd.RhAtQ7";

TEST(PamAuthenticator, AsksInItsDialogAndReportsACancel)
{
    PamAuthenticator authenticator(QStringLiteral("quillbarrow"), [](const QString&) { return QByteArray(someHash); });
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

// An account whose password is empty or locked (root in many containers) cannot be checked:
// PAM refuses every try as wrong, so it is told at once instead of after three tries.
TEST(PamAuthenticator, AnAccountWithoutAPasswordToCheckIsToldSoAtOnce)
{
    const std::vector<std::pair<std::optional<QByteArray>, std::optional<QString>>> cases{
        {QByteArray(someHash), std::nullopt},
        {QByteArray(), QString()},
        {QByteArray("*"), QString()},
        {QByteArray("!"), QString()},
        {QByteArray("!") + someHash, QString()}, // locked with passwd -l
        {std::nullopt, std::nullopt},            // the shadow file is not ours to read: PAM decides
    };
    for (const auto& [record, reason] : cases) {
        PamAuthenticator authenticator(QStringLiteral("quillbarrow"), [record](const QString&) { return record; });
        EXPECT_EQ(authenticator.unavailableReason(), reason) << record.value_or("(unknown)").constData();
    }
}

TEST(PamAuthenticator, AWrongPasswordIsRefused)
{
    EXPECT_FALSE(PamAuthenticator::checkPassword(QStringLiteral("quillbarrow"), PamAuthenticator::currentUser(),
                                                 QStringLiteral("not the password 7c1e")));
    EXPECT_FALSE(PamAuthenticator::checkPassword(QStringLiteral("quillbarrow"), QStringLiteral("no-such-user-qb"),
                                                 QStringLiteral("x")));
}
