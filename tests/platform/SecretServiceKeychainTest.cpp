#include "platform/linux/SecretServiceKeychain.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qb;
using Status = Keychain::Status;

// Without a session bus there is no keyring to ask: a failure, never "no such item".
TEST(SecretServiceKeychain, NoBusIsUnavailableNotNotFound)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    SecretServiceKeychain keychain;
    for (const Keychain::Result& result :
         {keychain.read(QStringLiteral("s"), QStringLiteral("a")), keychain.store(QStringLiteral("s"), QStringLiteral("a"), "x", {}),
          keychain.remove(QStringLiteral("s"), QStringLiteral("a"))}) {
        EXPECT_EQ(result.status, Status::unavailable);
        EXPECT_FALSE(Keychain::describe(result).isEmpty());
    }
}

// A bus that takes the connection and never answers holds nobody up.
TEST(SecretServiceKeychain, ABusThatNeverAnswersTimesOut)
{
    QTemporaryDir dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("bus"))));
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + silent.fullServerName().toUtf8()).constData(), 1);
    SecretServiceKeychain keychain(std::chrono::milliseconds(300));
    const Keychain::Result result = keychain.read(QStringLiteral("s"), QStringLiteral("a"));
    EXPECT_EQ(result.status, Status::timedOut);
    EXPECT_EQ(Keychain::describe(result), QStringLiteral("the keyring did not answer in time."));
}
