/*
 * Runs the secret store against an in-memory keyring, owner prompt and session events, with a real
 * temporary folder for its public key file. Sealing works at any time and makes the vault on first
 * use; opening needs an unlock, which asks the owner and lasts until a deadline, a lock request,
 * sleep or a screen lock. Because the folder and the keyring outlive a store, several stores made
 * one after another stand for successive runs of the program. Many tests damage one of the two
 * halves of the vault between runs and check which half wins, what is kept and what the failure
 * says.
 */
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemorySessionEvents.h"
#include "store/Sealing.h"
#include "store/SecretStore.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qb;
using namespace std::chrono_literals;
using Failure = SecretStore::Failure;
using Reply = OwnerAuthenticator::Reply;
using Outcome = OwnerAuthenticator::Outcome;

namespace {

// Where the tests look for the private key in the fake keyring; it has to agree with the service
// and item name the store itself uses.
const std::pair<QString, QString> vaultItem{QStringLiteral("app.quillbarrow.secrets"), QStringLiteral("vault-key")};

// Holds what lasts longer than a store, so that a test can end one store and start another on the
// same folder and keyring. Tests steer it by changing the authenticator's reply, the keyring's
// failure or the clock.
class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The owner agrees to prompts unless a test sets another reply or clears this one to
        // answer by hand.
        authenticator->autoReply = Reply{Outcome::authenticated, {}};
    }

    // A folder below the temporary one that the fixture does not create, so a store's first seal
    // has to make it.
    QString folder() const { return dir.path() + QStringLiteral("/data"); }
    QString publicKeyPath() const { return folder() + QStringLiteral("/vault.pub"); }

    // A store as one run of the program would make it: the folder and keychain outlive it.
    std::unique_ptr<SecretStore> makeStore(std::shared_ptr<Keychain> chain = nullptr)
    {
        // The store reads the time through the fixture's member, so assigning to now moves the
        // store's clock too. The lambda refers to the fixture, which outlives the stores the tests
        // hold as locals.
        return std::make_unique<SecretStore>(SecretStore::Services{
            folder(), chain ? chain : keychain, authenticator, events, [this] { return now; }});
    }

    // Unlocks and waits for the answer; nothing on success.
    std::optional<Failure> unlock(SecretStore& store, std::chrono::milliseconds window = 300s)
    {
        bool done = false;
        std::optional<Failure> failure;
        // The callback may run before unlock returns or later from the event loop; the wait below
        // covers both.
        store.unlock(QStringLiteral("reveal “!token”"), window, [&](const std::optional<Failure>& f) {
            failure = f;
            done = true;
        });
        EXPECT_TRUE(qbtest::spinUntil([&] { return done; }));
        return failure;
    }

    // Counts the store's unlockedUntilChanged notices.
    static std::shared_ptr<int> countChanges(SecretStore& store)
    {
        // The counter is shared with the connection, which lives on after this function has
        // returned.
        auto count = std::make_shared<int>(0);
        QObject::connect(&store, &SecretStore::unlockedUntilChanged, [count] { ++*count; });
        return count;
    }

    // Passing no sealed value gives an entry that has a name but no secret in it.
    static Entry secret(const QString& name, const std::optional<SealedValue>& sealed)
    {
        return Entry{.name = name, .versions = {EntryVersion{.sealed = sealed}}};
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    std::shared_ptr<MemorySessionEvents> events = std::make_shared<MemorySessionEvents>();
    // Set once per test and moved only by hand, so deadlines can be compared exactly.
    QDateTime now = QDateTime::currentDateTimeUtc();
};

} // namespace

TEST_F(SecretStoreTest, FirstSealMakesTheVaultWithoutAskingAnyone)
{
    auto store = makeStore();
    const Result<SealedValue, Failure> sealed = store->seal(QStringLiteral("hunter2"));
    ASSERT_TRUE(sealed.ok());
    // Sealing needs only the public half, so a secret can be stored with no prompt, and doing so
    // does not unlock the store either.
    EXPECT_TRUE(authenticator->reasons.isEmpty());
    EXPECT_FALSE(store->isUnlocked());

    const QByteArray publicKey = qbtest::readFile(publicKeyPath());
    EXPECT_EQ(publicKey.size(), 65);
    EXPECT_TRUE(VaultKey::isPublicKey(publicKey));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(publicKeyPath()).constData(), &info), 0);
    // Only the owner may read or write the file; the mask leaves out the file type bits that stat
    // also reports.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(keychain->items.count(vaultItem), 1u);
    // The keyring holds the raw private key, from which the public half follows. The file is thus
    // a copy that can be derived again, as later tests rely on.
    const std::optional<VaultKey> key = VaultKey::fromRaw(keychain->items.at(vaultItem));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), publicKey);
    EXPECT_EQ(sealed.value().ephemeralPublicKey.size(), 65);
    // Seven bytes of text plus 28 for nonce and tag, 35 in all.
    EXPECT_EQ(sealed.value().ciphertext.size(), QByteArray("hunter2").size() + 28);
}

TEST_F(SecretStoreTest, ValuesSealedInOneRunOpenInTheNext)
{
    const QStringList plaintexts{QStringLiteral("hunter2"), QString(), QStringLiteral("  "),
                                 QStringLiteral("Paßwort – 🔐\nzweite Zeile")};
    std::vector<SealedValue> sealed;
    {
        // The block ends the first store before the next one is made, so nothing can be carried
        // over in memory.
        auto first = makeStore();
        for (const QString& plaintext : plaintexts) {
            Result<SealedValue, Failure> one = first->seal(plaintext);
            ASSERT_TRUE(one.ok());
            sealed.push_back(std::move(one).value());
        }
        // The same text seals to a different value each time, so sealed values cannot be compared
        // to find out whether two secrets are equal.
        EXPECT_NE(first->seal(plaintexts[0]).value(), sealed[0]);
    }
    const QByteArray publicKey = qbtest::readFile(publicKeyPath());

    auto next = makeStore();
    ASSERT_EQ(unlock(*next), std::nullopt);
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        const Result<QString, Failure> opened = next->open(sealed[i]);
        ASSERT_TRUE(opened.ok()) << i;
        EXPECT_EQ(opened.value(), plaintexts[static_cast<qsizetype>(i)]);
    }
    // The next run's seals go to the same vault.
    EXPECT_TRUE(next->seal(QStringLiteral("more")).ok());
    EXPECT_EQ(qbtest::readFile(publicKeyPath()), publicKey);
}

TEST_F(SecretStoreTest, FailuresCarryTheirMessages)
{
    // An unavailable failure puts its detail behind a fixed opening, so the detail has to read on
    // in mid-sentence and bring its own full stop. The text of a refused authentication is shown
    // as it stands.
    const std::vector<std::pair<Failure, QString>> cases{
        {Failure::locked(), QStringLiteral("The secrets are locked.")},
        {Failure::corrupt(), QStringLiteral("This secret cannot be read. It was sealed on a different computer.")},
        {Failure::unavailable(QStringLiteral("the keyring is locked.")),
         QStringLiteral("The secrets cannot be unlocked on this computer: the keyring is locked.")},
        {Failure::notAuthenticated(QStringLiteral("The unlock was cancelled.")), QStringLiteral("The unlock was cancelled.")},
        // The same cause met while setting a value, when nothing was being unlocked.
        {Failure::unavailable(QStringLiteral("the keyring is locked.")).whileSealing(),
         QStringLiteral("The secret cannot be stored: the keyring is locked.")},
    };
    for (const auto& [failure, message] : cases)
        EXPECT_EQ(failure.message(), message);
    // A failure is told apart by its kind and by its text.
    EXPECT_NE(Failure::unavailable(QStringLiteral("a")), Failure::unavailable(QStringLiteral("b")));
    EXPECT_NE(Failure::notAuthenticated(QStringLiteral("a")), Failure::unavailable(QStringLiteral("a")));
}

TEST_F(SecretStoreTest, OpeningWhileLockedOrWithTheWrongVaultFails)
{
    auto store = makeStore();
    const SealedValue sealed = store->seal(QStringLiteral("hunter2")).value();
    EXPECT_EQ(store->open(sealed).error(), Failure::locked());

    // Another machine's vault: its own folder and keyring.
    QTemporaryDir elsewhere;
    // No session events and no clock are passed: a store manages without the first and falls back
    // to a default for the second.
    SecretStore other({elsewhere.path(), std::make_shared<MemoryKeychain>(), authenticator, nullptr});
    const SealedValue foreign = other.seal(QStringLiteral("hunter2")).value();

    // The unlock has to come first, since a locked store answers that it is locked, and the
    // damaged values would not be told apart from good ones.
    ASSERT_EQ(unlock(*store), std::nullopt);
    EXPECT_EQ(store->open(foreign).error(), Failure::corrupt());

    SealedValue truncated = sealed;
    // Nonce and tag alone need 28 bytes, so 27 cannot be a sealed value.
    truncated.ciphertext.truncate(27);
    SealedValue tampered = sealed;
    // The first 12 bytes are the nonce, so index 14 falls on the third byte of the encrypted text.
    tampered.ciphertext[14] = static_cast<char>(tampered.ciphertext[14] ^ 0x40);
    // Sealed correctly to this vault, so decryption succeeds and only the reading as UTF-8 fails.
    // That too is reported as corrupt, not handed back as a mangled text.
    const SealedValue notUtf8 = *sealing::seal(qbtest::readFile(publicKeyPath()), QByteArray("\xff\xfe", 2));
    for (const SealedValue& bad : {truncated, tampered, notUtf8, SealedValue{}})
        EXPECT_EQ(store->open(bad).error(), Failure::corrupt());
    // A value that fails to open does not lock the store or spoil the key for the next one.
    EXPECT_EQ(store->open(sealed).value(), QStringLiteral("hunter2"));
}

TEST_F(SecretStoreTest, RefusedAuthenticationsAreReportedWithTheirMessages)
{
    // A cancelled prompt has one fixed message and drops the text that came with it. A failed one
    // shows the text it was given, and the general sentence only when there is none.
    const std::vector<std::pair<Reply, QString>> cases{
        {{Outcome::cancelled, {}}, QStringLiteral("The unlock was cancelled.")},
        {{Outcome::cancelled, QStringLiteral("ignored")}, QStringLiteral("The unlock was cancelled.")},
        {{Outcome::failed, {}}, QStringLiteral("The unlock did not go through.")},
        {{Outcome::failed, QStringLiteral("Your login password was not accepted.")},
         QStringLiteral("Your login password was not accepted.")},
    };
    auto store = makeStore();
    for (const auto& [reply, message] : cases) {
        authenticator->autoReply = reply;
        const std::optional<Failure> failure = unlock(*store);
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, Failure::notAuthenticated(message));
        EXPECT_FALSE(store->isUnlocked());
    }
    EXPECT_TRUE(keychain->items.empty()); // a refused unlock makes no vault
}

TEST_F(SecretStoreTest, NoWayToAskTheOwnerFailsAtOnce)
{
    auto store = makeStore();
    EXPECT_TRUE(store->canAskOwner());
    for (const auto& [reason, detail] :
         std::vector<std::pair<QString, QString>>{{QString(), QStringLiteral("there is no login password to check.")},
                                                  {QStringLiteral("no window."), QStringLiteral("no window.")}}) {
        // Any reason set here, even an empty one, means that nobody can be asked; the empty one is
        // replaced by a default explanation.
        authenticator->unavailable = reason;
        EXPECT_FALSE(store->canAskOwner());
        // The outer optional tells whether the callback ran at all, the inner one whether it
        // brought a failure.
        std::optional<std::optional<Failure>> answer;
        // Called directly and not through the fixture's helper, whose waiting would hide an answer
        // that came late.
        store->unlock(QStringLiteral("reveal"), 300s, [&](const std::optional<Failure>& f) { answer = f; });
        ASSERT_TRUE(answer) << "answered before unlock returned";
        EXPECT_EQ(**answer, Failure::unavailable(detail));
    }
    EXPECT_TRUE(authenticator->reasons.isEmpty());
}

// A keyring that is locked, refuses, cannot be reached or does not answer is a failure, never
// "no key": taking it for "no key" would make a new vault and orphan every stored secret.
TEST_F(SecretStoreTest, AnUnusableKeyringNeverReplacesTheVault)
{
    // A first store makes the vault and is gone at once; the loop then meets the broken keyring
    // with a fresh store each time, which has no key in memory.
    const SealedValue sealed = makeStore()->seal(QStringLiteral("hunter2")).value();
    const QByteArray storedKey = keychain->items.at(vaultItem);
    const QByteArray publicKey = qbtest::readFile(publicKeyPath());

    for (const Keychain::Status status : {Keychain::Status::locked, Keychain::Status::refused,
                                          Keychain::Status::unavailable, Keychain::Status::timedOut}) {
        keychain->failWith(status);
        auto store = makeStore();
        const std::optional<Failure> failure = unlock(*store);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Failure::Kind::unavailable);
        EXPECT_TRUE(failure->message().startsWith(QStringLiteral("The secrets cannot be unlocked on this computer: ")));
        EXPECT_FALSE(store->isUnlocked());
    }
    // The keyring's own words replace the general explanation, and the missing full stop is added.
    keychain->failWith(Keychain::Status::locked, QStringLiteral("Collection is locked"));
    EXPECT_EQ(unlock(*makeStore()),
              Failure::unavailable(QStringLiteral("Collection is locked.")));

    keychain->failWith(std::nullopt);
    // Neither half may have been touched by the failed attempts; the old secret opening again is
    // the final proof.
    EXPECT_EQ(keychain->items.at(vaultItem), storedKey);
    EXPECT_EQ(qbtest::readFile(publicKeyPath()), publicKey);
    auto store = makeStore();
    ASSERT_EQ(unlock(*store), std::nullopt);
    EXPECT_EQ(store->open(sealed).value(), QStringLiteral("hunter2"));
}

// Sealing reports its failure: there is no sealed value to mistake for one, and no half-made
// vault is left behind.
TEST_F(SecretStoreTest, SealingFailsClearlyWhenTheVaultCannotBeMade)
{
    keychain->failWith(Keychain::Status::locked);
    auto store = makeStore();
    const Result<SealedValue, Failure> sealed = store->seal(QStringLiteral("hunter2"));
    ASSERT_FALSE(sealed.ok());
    EXPECT_EQ(sealed.error().message(), QStringLiteral("The secret cannot be stored: the keyring is locked."));
    // A public key without its private half in the keyring would accept secrets that nobody could
    // open.
    EXPECT_FALSE(QFile::exists(publicKeyPath()));

    // The data folder cannot be made where a file stands.
    keychain->failWith(std::nullopt);
    // Writing a plain file at this path works only because the failed seal above left no folder
    // there.
    ASSERT_TRUE(qbtest::writeFile(folder(), "not a folder"));
    const Result<SealedValue, Failure> blocked = store->seal(QStringLiteral("hunter2"));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind(), Failure::Kind::cannotSeal);
}

TEST_F(SecretStoreTest, AFullDiskLeavesNoPartOfThePublicKeyAndTheNextSealWritesIt)
{
    auto store = makeStore();
    {
        // Sixteen bytes are fewer than the key's 65, so the write breaks off partway. The limit
        // holds until the end of this block.
        qbtest::FileSizeLimit disk(16);
        ASSERT_TRUE(disk.isSet());
        const Result<SealedValue, Failure> sealed = store->seal(QStringLiteral("hunter2"));
        ASSERT_FALSE(sealed.ok());
        EXPECT_EQ(sealed.error().kind(), Failure::Kind::cannotSeal);
        EXPECT_TRUE(sealed.error().message().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << sealed.error().message().toStdString();
        EXPECT_FALSE(QFile::exists(publicKeyPath()));
        // Hidden files are listed too, so a temporary file left by the broken write would show up.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
    // Room again: the key the keyring holds is the vault's, and its public half is written whole.
    const SealedValue sealed = store->seal(QStringLiteral("hunter2")).value();
    // The same store goes on to succeed, so a failed write is not remembered as the final state.
    EXPECT_EQ(qbtest::readFile(publicKeyPath()).size(), 65);
    ASSERT_EQ(unlock(*store), std::nullopt);
    EXPECT_EQ(store->open(sealed).value(), QStringLiteral("hunter2"));
}

// A vault.pub that is a link leading round: setting a value says what stops it, and nothing of
// unlocking, which nobody asked for; mended, the next value is sealed through the link.
TEST_F(SecretStoreTest, AValueSetWhileThePublicKeyLinkLeadsRoundSaysWhyItCannotBeStored)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString loop = folder() + QStringLiteral("/loop.pub");
    // QFile::link takes the target first: vault.pub points to loop.pub and, with the next line,
    // loop.pub back to vault.pub, so following either fails with ELOOP.
    ASSERT_TRUE(QFile::link(loop, publicKeyPath()));
    ASSERT_TRUE(QFile::link(publicKeyPath(), loop));
    auto store = makeStore();
    const Result<SealedValue, Failure> sealed = store->seal(QStringLiteral("hunter2"));
    ASSERT_FALSE(sealed.ok());
    EXPECT_EQ(sealed.error().message(), QStringLiteral("The secret cannot be stored: “vault.pub” cannot be written: %1.")
                                            .arg(QString::fromLocal8Bit(std::strerror(ELOOP))));

    // With loop.pub gone, vault.pub is a link to a name that does not exist, and the next seal
    // creates that file.
    ASSERT_TRUE(QFile::remove(loop));
    const SealedValue stored = store->seal(QStringLiteral("hunter2")).value();
    // The link must still be a link: replacing it with a plain file would cut off the place the
    // user chose to keep the key.
    EXPECT_TRUE(QFileInfo(publicKeyPath()).isSymLink());
    EXPECT_EQ(qbtest::readFile(loop).size(), 65);
    ASSERT_EQ(unlock(*store), std::nullopt);
    EXPECT_EQ(store->open(stored).value(), QStringLiteral("hunter2"));
}

TEST_F(SecretStoreTest, AMissingPublicKeyFileIsTakenFromTheKeyInTheKeyring)
{
    const SealedValue old = makeStore()->seal(QStringLiteral("old")).value();
    const QByteArray publicKey = qbtest::readFile(publicKeyPath());
    // The empty value stands for a file that is simply missing, the other for one that cannot be
    // read as a key. Both are mended from the keyring, with the same bytes as before.
    for (const QByteArray& damage : {QByteArray(), QByteArray("garbage")}) {
        QFile::remove(publicKeyPath());
        if (!damage.isEmpty()) {
            ASSERT_TRUE(qbtest::writeFile(publicKeyPath(), damage));
        }
        auto store = makeStore();
        const SealedValue fresh = store->seal(QStringLiteral("new")).value();
        EXPECT_EQ(qbtest::readFile(publicKeyPath()), publicKey);
        ASSERT_EQ(unlock(*store), std::nullopt);
        EXPECT_EQ(store->open(old).value(), QStringLiteral("old"));
        EXPECT_EQ(store->open(fresh).value(), QStringLiteral("new"));
    }
    // With the keyring out of reach it is a failure, not a new vault.
    QFile::remove(publicKeyPath());
    // With the file gone and the keyring silent the store cannot know whether a vault exists, so
    // it refuses to seal and writes nothing.
    keychain->failWith(Keychain::Status::unavailable);
    EXPECT_FALSE(makeStore()->seal(QStringLiteral("x")).ok());
    EXPECT_FALSE(QFile::exists(publicKeyPath()));
}

// "vault.pub" from elsewhere (a data folder restored from another computer, or a keyring made
// anew): a value set here is sealed to the key the keyring holds, so it opens at the next unlock;
// the file is kept for the values sealed to it, and the user is told once a run.
TEST_F(SecretStoreTest, AStalePublicKeyIsToldKeptAndNeverSealedTo)
{
    const SealedValue theirs = makeStore()->seal(QStringLiteral("theirs")).value();
    const QByteArray stale = qbtest::readFile(publicKeyPath());
    // Kept so that the end of the test can put the first vault's private key back.
    const QByteArray theirKey = keychain->items.at(vaultItem);

    // One way in which the keyring stops matching the file. The cases run in order on the same
    // keyring, so the second erases the key the first one left there.
    struct Case {
        const char* what;
        std::function<void()> keyring;
    };
    const Case cases[] = {
        {"this computer's keyring holds another key",
         [&] { keychain->items[vaultItem] = VaultKey::generate()->rawRepresentation(); }},
        {"the keyring was made anew and holds none", [&] { keychain->items.erase(vaultItem); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed before the store is made, so that the store meets the mismatch as a new run of
        // the program would.
        c.keyring();
        auto store = makeStore();
        std::vector<QString> told;
        // Connected before the first seal, since the notice is sent while that call runs.
        QObject::connect(store.get(), &SecretStore::staleKeyFound, [&](const QString& message) { told.push_back(message); });

        // In the second case there is no key left to seal to, so this call also has to put a new
        // one into the keyring without writing it over the file.
        const SealedValue mine = store->seal(QStringLiteral("typed a minute ago")).value();
        const SealedValue more = store->seal(QStringLiteral("and another")).value();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], QStringLiteral("“vault.pub” does not match the secrets key in the keyring (a data folder "
                                          "from another computer, or a keyring made anew): secrets sealed to it cannot "
                                          "be opened here. New secrets are sealed to the keyring's key, and "
                                          "“vault.pub” is kept for the secrets sealed to it."));
        EXPECT_EQ(store->staleKeyNotice(), told[0]);
        EXPECT_EQ(qbtest::readFile(publicKeyPath()), stale);

        ASSERT_EQ(unlock(*store), std::nullopt);
        EXPECT_EQ(store->open(mine).value(), QStringLiteral("typed a minute ago"));
        EXPECT_EQ(store->open(more).value(), QStringLiteral("and another"));
        // The text sealed to the file's key stays sealed: its private half is not in this keyring.
        // It is a failure of this one value, and the two above still open.
        EXPECT_EQ(store->open(theirs).error(), Failure::corrupt());
        // The unlock meets the same mismatch again but adds no second notice in this run.
        EXPECT_EQ(told.size(), 1u);
        EXPECT_EQ(qbtest::readFile(publicKeyPath()), stale);

        // The next run tells again, at its first unlock, and opens what this one sealed.
        auto next = makeStore();
        ASSERT_EQ(unlock(*next), std::nullopt);
        EXPECT_TRUE(next->staleKeyNotice().has_value());
        EXPECT_EQ(next->open(mine).value(), QStringLiteral("typed a minute ago"));
        EXPECT_EQ(qbtest::readFile(publicKeyPath()), stale);
    }

    // The key that matches the file again (its keyring restored): nothing to tell, and both open.
    keychain->items[vaultItem] = theirKey;
    auto restored = makeStore();
    const SealedValue fresh = restored->seal(QStringLiteral("fresh")).value();
    // The mismatch is worked out from file and keyring in each run, so nothing from the earlier
    // notices lingers once they agree.
    EXPECT_EQ(restored->staleKeyNotice(), std::nullopt);
    ASSERT_EQ(unlock(*restored), std::nullopt);
    EXPECT_EQ(restored->open(theirs).value(), QStringLiteral("theirs"));
    EXPECT_EQ(restored->open(fresh).value(), QStringLiteral("fresh"));
}

TEST_F(SecretStoreTest, ADamagedKeyInTheKeyringMakesANewVault)
{
    const SealedValue old = makeStore()->seal(QStringLiteral("old")).value();
    // The right length, but zero is not a valid private key. The keyring did answer here, unlike
    // one that is locked or out of reach, and the key is beyond recovery, so making a new vault
    // loses nothing more.
    keychain->items[vaultItem] = QByteArray(32, '\0');
    auto store = makeStore();
    ASSERT_EQ(unlock(*store), std::nullopt);
    EXPECT_EQ(store->open(old).error(), Failure::corrupt());
    EXPECT_TRUE(VaultKey::fromRaw(keychain->items.at(vaultItem)));
    // The new vault's public key replaces the one cached before.
    const SealedValue fresh = store->seal(QStringLiteral("new")).value();
    // Opens without another unlock, so the key in memory and the one sealed to belong to the same
    // new vault.
    EXPECT_EQ(store->open(fresh).value(), QStringLiteral("new"));
}

TEST_F(SecretStoreTest, TheUnlockWindowEndsAtItsDeadline)
{
    auto store = makeStore();
    const SealedValue sealed = store->seal(QStringLiteral("hunter2")).value();
    const auto changed = countChanges(*store);
    ASSERT_EQ(unlock(*store, 3600s), std::nullopt);
    EXPECT_EQ(store->unlockedUntil(), now.addSecs(3600));
    // The deadline is also a Qt property, which has to agree with the getter.
    EXPECT_EQ(store->property("unlockedUntil").toDateTime(), now.addSecs(3600));
    EXPECT_EQ(*changed, 1);
    EXPECT_EQ(authenticator->reasons, QStringList{QStringLiteral("reveal “!token”")});

    // Unlocking again within the window answers at once and keeps the deadline.
    now = now.addSecs(10);
    std::optional<std::optional<Failure>> answer;
    // A day is asked for, but the running window is not extended. Ten seconds have passed, so 3590
    // remain and the end is still the first 3600.
    store->unlock(QStringLiteral("again"), 86400s, [&](const std::optional<Failure>& f) { answer = f; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(store->unlockedUntil(), now.addSecs(3590));
    EXPECT_EQ(authenticator->reasons.size(), 1);

    // Past the deadline it is locked, though the timer has not fired.
    now = now.addSecs(3590);
    EXPECT_FALSE(store->isUnlocked());
    EXPECT_EQ(store->open(sealed).error(), Failure::locked());
    EXPECT_TRUE(store->plaintexts({secret(QStringLiteral("!a"), sealed)}).empty());

    // A new unlock asks again and starts a new window.
    ASSERT_EQ(unlock(*store, 300s), std::nullopt);
    EXPECT_EQ(authenticator->reasons.size(), 2);
    // Counted from the new moment and with the new length; nothing of the old window carries over.
    EXPECT_EQ(store->unlockedUntil(), now.addSecs(300));
}

TEST_F(SecretStoreTest, TheLockTimerLocksWhenTheWindowEnds)
{
    SecretStore store({folder(), keychain, authenticator, events}); // the real clock
    const auto changed = countChanges(store);
    ASSERT_EQ(unlock(store, 50ms), std::nullopt);
    EXPECT_TRUE(store.isUnlocked());
    // Waits for the deadline to be cleared and not for isUnlocked, which the clock alone turns
    // false before the timer has done its work.
    EXPECT_TRUE(qbtest::spinUntil([&] { return !store.unlockedUntil(); }));
    // One notice for the unlock and one for the timer's lock.
    EXPECT_EQ(*changed, 2);
}

TEST_F(SecretStoreTest, LockingNowSleepAndScreenLock)
{
    auto store = makeStore();
    const auto changed = countChanges(*store);
    store->lockNow();
    EXPECT_EQ(*changed, 0); // already locked: nobody is told

    const std::vector<std::function<void()>> lockers{[&] { store->lockNow(); }, [&] { events->sleep(); },
                                                     [&] { events->lockScreen(); }};
    for (const auto& lock : lockers) {
        // Unlocked again in each round, because the round before ended locked.
        ASSERT_EQ(unlock(*store), std::nullopt);
        ASSERT_TRUE(store->isUnlocked());
        const int before = *changed;
        lock();
        EXPECT_FALSE(store->isUnlocked());
        EXPECT_EQ(store->unlockedUntil(), std::nullopt);
        // Exactly one notice per lock, whichever way it came about.
        EXPECT_EQ(*changed, before + 1);
    }
}

TEST_F(SecretStoreTest, UnlocksAskedForTogetherShareOnePrompt)
{
    // Without a ready reply a prompt stays open until the test answers it, which leaves time for a
    // second request.
    authenticator->autoReply.reset();
    auto store = makeStore();
    int answers = 0;
    for (int i = 0; i < 2; ++i)
        store->unlock(QStringLiteral("run"), 300s, [&](const std::optional<Failure>& f) {
            EXPECT_EQ(f, std::nullopt);
            ++answers;
        });
    // The second request joins the open prompt; one answer from the owner then completes both
    // callbacks.
    EXPECT_EQ(authenticator->waiting(), 1u);
    EXPECT_EQ(answers, 0);
    authenticator->answer({Outcome::authenticated, {}});
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(store->isUnlocked());

    // An answer that comes after the store is gone is dropped.
    store->lockNow();
    store->unlock(QStringLiteral("run"), 300s, [&](const std::optional<Failure>&) { ++answers; });
    store.reset();
    authenticator->answer({Outcome::authenticated, {}});
    EXPECT_EQ(answers, 2);
}

TEST_F(SecretStoreTest, PlaintextsOfTheSecretsThatOpen)
{
    auto store = makeStore();
    auto sealed = [&](const char* text) { return store->seal(QString::fromUtf8(text)).value(); };
    QTemporaryDir elsewhere;
    // A second vault with its own keyring, whose sealed values the store under test cannot open.
    SecretStore other({elsewhere.path(), std::make_shared<MemoryKeychain>(), authenticator, nullptr});

    const std::vector<Entry> entries{
        secret(QStringLiteral("!token"), sealed("t1")),
        secret(QStringLiteral("!token"), sealed("t2")),                                // a later twin
        secret(QStringLiteral("!foreign"), other.seal(QStringLiteral("x")).value()),  // does not open
        secret(QStringLiteral("!empty"), std::nullopt),                               // nothing sealed
        secret(QStringLiteral("plain"), sealed("p")),                                 // not a secret name
        secret(QStringLiteral("!"), sealed("bang")),                                  // "!" alone is not one
        secret(QStringLiteral("!cafe\u0301"), sealed("c1")),
        secret(QStringLiteral("!caf\u00e9"), sealed("c2")),                           // the same name
        secret(QStringLiteral("!late"), sealed("l")),
    };
    EXPECT_TRUE(store->plaintexts(entries).empty());
    ASSERT_EQ(unlock(*store), std::nullopt);
    // Of entries with the same name the first wins, so t1 beats t2 and c1 beats c2. Names are
    // matched by canonical equivalence and the key keeps the first one's spelling. Entries that
    // cannot be opened are passed over without ending the search, since "!late" comes after them.
    const std::map<QString, QString> expected{{QStringLiteral("!token"), QStringLiteral("t1")},
                                              {QStringLiteral("!cafe\u0301"), QStringLiteral("c1")},
                                              {QStringLiteral("!late"), QStringLiteral("l")}};
    EXPECT_EQ(store->plaintexts(entries), expected);
}

// Plaintexts and the private key show up nowhere but in what `open` returns: not in the data
// folder, not in a log line, not in an error text.
TEST_F(SecretStoreTest, NothingSecretLeaksIntoFilesLogsOrMessages)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture anything.
    static QStringList logged;
    // A static list outlives the test, so a repeated run in the same process would otherwise start
    // with old lines.
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });

    const QString plaintext = QStringLiteral("correct horse battery staple");
    QStringList messages;
    {
        auto store = makeStore();
        const SealedValue sealed = store->seal(plaintext).value();
        // Still locked here; the block then goes on through a tampered value, a locked keyring and
        // a refused seal to collect the text of each failure.
        messages << store->open(sealed).error().message();
        ASSERT_EQ(unlock(*store), std::nullopt);
        SealedValue tampered = sealed;
        tampered.ciphertext[20] = static_cast<char>(tampered.ciphertext[20] ^ 1);
        messages << store->open(tampered).error().message();
        EXPECT_EQ(store->open(sealed).value(), plaintext);
        keychain->failWith(Keychain::Status::locked);
        messages << unlock(*makeStore())->message();
        // Without the file the new store has to turn to the keyring, which still fails, so this
        // seal is refused as well.
        QFile::remove(publicKeyPath());
        const Result<SealedValue, Failure> refused = makeStore()->seal(plaintext);
        ASSERT_FALSE(refused.ok());
        messages << refused.error().message();
        keychain->failWith(std::nullopt);
        // Writes the public key file again, so that the search below has a file to look into.
        EXPECT_TRUE(makeStore()->seal(plaintext).ok());
    }
    // Put back only after the block has ended, so that messages from the stores' destruction are
    // collected too.
    qInstallMessageHandler(previous);

    const QByteArray key = keychain->items.at(vaultItem);
    // The key is looked for as raw bytes and in its hex and base64 forms, since a log line or a
    // text file would hardly carry it raw.
    const QList<QByteArray> secrets{plaintext.toUtf8(), key, key.toHex(), key.toBase64()};
    // Searches the whole temporary folder, hidden files included, and not just the store's own
    // folder within it.
    QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int fileCount = 0;
    while (files.hasNext()) {
        const QByteArray bytes = qbtest::readFile(files.next());
        ++fileCount;
        for (const QByteArray& secretBytes : secrets)
            EXPECT_FALSE(bytes.contains(secretBytes)) << files.filePath().toStdString();
    }
    EXPECT_EQ(fileCount, 1); // vault.pub alone
    for (const QString& text : logged + messages)
        for (const QByteArray& secretBytes : secrets)
            EXPECT_FALSE(text.toUtf8().contains(secretBytes)) << text.toStdString();
}

TEST(SecretStoreShared, TheInstalledStoreIsTheSharedOne)
{
    QTemporaryDir dir;
    auto store = std::make_unique<SecretStore>(SecretStore::Services{
        dir.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    // Ownership moves to the shared slot on the next line, so the address is noted first for the
    // comparison.
    SecretStore* installed = store.get();
    SecretStore::setShared(std::move(store));
    EXPECT_EQ(&SecretStore::shared(), installed);
    EXPECT_EQ(SecretStore::keychainService(), QStringLiteral("app.quillbarrow.secrets"));
    // Takes the store out again, so that the process-wide slot does not keep one whose folder is
    // deleted when the test ends.
    SecretStore::setShared(nullptr);
}
