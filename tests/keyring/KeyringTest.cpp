// Runs against a real Secret Service on a private bus: scripts/keyring-test starts the bus and
// an unlocked keyring daemon, then this program. The tests run in order: the last one locks
// the keyring.
#include "api/APIKeyStore.h"
#include "platform/linux/LinuxSessionEvents.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace qb;
using namespace std::chrono_literals;
using Status = Keychain::Status;

namespace {

// The first and the last test share this one item. The first expects it to be absent at the start
// and removes it again; the last leaves it stored, so each run of the program needs a fresh
// keyring.
const QString service = QStringLiteral("app.quillbarrow.keyring-test");
const QString account = QStringLiteral("item");

// Every call makes its own keychain object and its own store. Two stores made for the same folder
// therefore share nothing but that folder and the keyring, which is how the tests play a restart.
// The authenticator answers by itself that the owner is authenticated, so no unlock waits for a
// person.
std::unique_ptr<SecretStore> makeStore(const QString& folder)
{
    auto authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
    return std::make_unique<SecretStore>(
        SecretStore::Services{folder, std::make_shared<SecretServiceKeychain>(), authenticator, nullptr});
}

// Turns the callback of SecretStore::unlock into a return value by waiting until it has run. An
// empty result means success, but it is also what comes back after a timeout; the EXPECT then
// marks the test as failed.
std::optional<SecretStore::Failure> unlock(SecretStore& store)
{
    bool done = false;
    std::optional<SecretStore::Failure> failure;
    store.unlock(QStringLiteral("test"), 300s, [&](const std::optional<SecretStore::Failure>& f) {
        failure = f;
        done = true;
    });
    EXPECT_TRUE(qbtest::spinUntil([&] { return done; }));
    return failure;
}

} // namespace

// Each step builds on the one before: absent, stored, replaced, removed.
TEST(Keyring, ItemsAreStoredReplacedReadAndRemoved)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run through scripts/keyring-test";
    SecretServiceKeychain keychain;
    EXPECT_EQ(keychain.read(service, account).status, Status::notFound);
    EXPECT_EQ(keychain.remove(service, account).status, Status::notFound);

    // The value starts with a zero byte, so its length is given; a length measured from the
    // literal would stop at once and leave an empty array. The bytes are not valid UTF-8 either,
    // so a keychain that passed them through text would not return them unchanged.
    const QByteArray first("\x00\x01binary\xff", 9);
    ASSERT_EQ(keychain.store(service, account, first, QStringLiteral("test item")).status, Status::success);
    Keychain::Result read = keychain.read(service, account);
    ASSERT_EQ(read.status, Status::success) << read.detail.toStdString();
    EXPECT_EQ(read.data, first);
    // The account is part of the lookup: under the same service, another account finds nothing.
    EXPECT_EQ(keychain.read(service, QStringLiteral("other")).status, Status::notFound);

    // Storing under the same service and account replaces the value, so the read below has to give
    // the second one and not the first.
    ASSERT_EQ(keychain.store(service, account, "second", QStringLiteral("test item")).status, Status::success);
    EXPECT_EQ(keychain.read(service, account).data, QByteArray("second"));

    EXPECT_EQ(keychain.remove(service, account).status, Status::success);
    EXPECT_EQ(keychain.read(service, account).status, Status::notFound);
}

// The first store is destroyed at the end of its block, so the second can open the value only with
// what the folder and the keyring have kept. Sealing is done without an unlock; opening follows
// one.
TEST(Keyring, AValueSealedInOneRunOpensInTheNext)
{
    QTemporaryDir dir;
    SealedValue sealed;
    {
        auto first = makeStore(dir.path());
        Result<SealedValue, SecretStore::Failure> result = first->seal(QStringLiteral("hunter2"));
        ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
        sealed = std::move(result).value();
    }
    auto next = makeStore(dir.path());
    ASSERT_EQ(unlock(*next), std::nullopt);
    EXPECT_EQ(next->open(sealed).value(), QStringLiteral("hunter2"));
}

TEST(Keyring, SessionEventsComeFromTheBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // logind lives on the system bus; here a stand-in owns its name on the private bus.
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    // The name gets its owner before the events object is made and before any signal is sent.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    // The private bus serves as both connections, so the logind signals and the screen saver
    // signals arrive over the same one.
    LinuxSessionEvents events(bus, bus);
    int sleeps = 0;
    int locks = 0;
    int endings = 0;
    QObject::connect(&events, &SessionEvents::aboutToSleep, [&] { ++sleeps; });
    QObject::connect(&events, &SessionEvents::sessionEnding, [&] { ++endings; });
    QObject::connect(&events, &SessionEvents::screenLocked, [&] { ++locks; });

    // Sends a signal with one boolean argument. The connection it is sent from decides the sender,
    // and that is all that sets the "not logind" signals apart from the real ones: path, interface
    // and name are the same.
    auto emit = [](QDBusConnection& from, const char* path, const char* interface, const char* name, bool value) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                         QString::fromLatin1(name));
        signal << value;
        from.send(signal);
    };
    emit(logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", false); // waking
    emit(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);     // not logind
    emit(logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
    emit(logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", false); // called off
    emit(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", true);     // not logind
    emit(logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", true);
    // The screen saver signals come from the plain connection and still count. Only a value of
    // true is a lock, and both the freedesktop and the GNOME interface are heard, which makes two
    // locks from three signals.
    emit(bus, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", false);
    emit(bus, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    emit(bus, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", true);
    // The wait uses "at least", so it also ends when too many signals are counted; the exact
    // numbers are checked afterwards.
    EXPECT_TRUE(qbtest::spinUntil([&] { return sleeps >= 1 && locks >= 2 && endings >= 1; }));
    // The case itself: no signal of those to be ignored is counted within a while, which is
    // waited out (scaled).
    qbtest::spinFor(qbtest::scaledTimeout(100));
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(endings, 1);
}

// Last: locks the keyring, which cannot be unlocked again without a prompt.
TEST(Keyring, ALockedKeyringIsAFailureAndNeverANewVault)
{
    QTemporaryDir dir;
    SealedValue sealed;
    {
        // Sealing must come before the lock, while the keyring can still be used.
        auto first = makeStore(dir.path());
        sealed = first->seal(QStringLiteral("hunter2")).value();
    }
    SecretServiceKeychain keychain;
    ASSERT_EQ(keychain.store(service, account, "kept", QStringLiteral("test item")).status, Status::success);
    auto shared = std::make_shared<SecretServiceKeychain>();
    APIKeyStore keys(shared);
    ASSERT_TRUE(keys.generate().ok());
    // Kept so that the key made under the locked keyring can be told from this one.
    const QString before = keys.key().value_or(QString());

    // Asks the Secret Service directly to lock the default collection. The call blocks until the
    // reply is there, so the checks below do not run ahead of it, and an error reply ends the
    // test.
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/aliases/default")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    // Locked has to stay distinct from notFound. A caller that took a locked keyring for an empty
    // one could start afresh and lose its hold on what was sealed before.
    EXPECT_EQ(keychain.read(service, account).status, Status::locked);
    EXPECT_EQ(keychain.store(service, account, "other", QStringLiteral("test item")).status, Status::locked);

    // Read before the next store touches the folder, to compare with the file after the failed
    // unlock.
    const QByteArray publicKey = qbtest::readFile(dir.path() + QStringLiteral("/vault.pub"));
    auto next = makeStore(dir.path());
    const std::optional<SecretStore::Failure> failure = unlock(*next);
    // An ASSERT, because the failure is dereferenced on the next line.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("The secrets cannot be unlocked on this computer: the keyring is locked."));
    EXPECT_EQ(qbtest::readFile(dir.path() + QStringLiteral("/vault.pub")), publicKey);

    // A key made while the keyring is locked works for this run only, and the user is told so.
    const Keychain::Result stored = keys.generate();
    // The status is that of the failed store, yet the key in use has already changed: generate
    // replaces it in memory even when the keyring refuses it.
    EXPECT_EQ(stored.status, Status::locked);
    const QString made = keys.key().value_or(QString());
    EXPECT_NE(made, before);
    EXPECT_EQ(APIKeyStore::storeFailure(stored),
              QStringLiteral("The new key works for now, but the keyring did not store it: the keyring is locked. After a "
                             "restart the old key would work again; generate a new one once the keyring answers."));
    // A new store on the same keychain plays the restart. The key held in memory by the first
    // store is gone, and readFailure tells a key that could not be read from one that was never
    // made.
    APIKeyStore restarted(shared);
    EXPECT_NE(restarted.key(), made);
    EXPECT_TRUE(restarted.readFailure().has_value());
}
