/*
 * Keeps a vault key pair in the system keyring, seals text to its public half and opens sealed
 * values with its private half. Sealing works while the store is locked; opening needs the private
 * key, which a successful owner check places in `m_opener` for a limited time. Both ways reach the
 * key through `vaultKey`, which loads or makes it, compares it with the public key file and
 * remembers the public half in `m_sealingKey`. The timer, sleep and a locked screen all end the
 * unlocked time through `lockNow`.
 */
#include "store/SecretStore.h"

#include "store/Sealing.h"
#include "util/AppIdentity.h"
#include "util/AtomicFile.h"
#include "util/PrivateFolder.h"
#include "util/Text.h"
#include "util/Wipe.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

namespace qb {

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::unique_ptr<SecretStore>& sharedSlot()
{
    // Holds null until `setShared` fills it.
    static std::unique_ptr<SecretStore> store;
    return store;
}

} // namespace

QString SecretStore::Failure::message() const
{
    switch (m_kind) {
    case Kind::notAuthenticated:
        return m_payload;
    case Kind::unavailable:
        return QStringLiteral("The secrets cannot be unlocked on this computer: ") + m_payload;
    case Kind::locked:
        return QStringLiteral("The secrets are locked.");
    case Kind::corrupt:
        return QStringLiteral("This secret cannot be read. It was sealed on a different computer.");
    case Kind::cannotSeal:
        return QStringLiteral("The secret cannot be stored: ") + m_payload;
    }
    return m_payload;
}

SecretStore::SecretStore(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_lockTimer(new QTimer(this))
{
    m_lockTimer->setSingleShot(true);
    m_lockTimer->setTimerType(Qt::PreciseTimer);
    connect(m_lockTimer, &QTimer::timeout, this, &SecretStore::lockNow);
    // Session events are optional; without them only the timer and direct calls lock the store.
    if (m_services.sessionEvents) {
        connect(m_services.sessionEvents.get(), &SessionEvents::aboutToSleep, this, &SecretStore::lockNow);
        connect(m_services.sessionEvents.get(), &SessionEvents::screenLocked, this, &SecretStore::lockNow);
    }
}

SecretStore::~SecretStore() = default;

SecretStore& SecretStore::shared()
{
    std::unique_ptr<SecretStore>& store = sharedSlot();
    if (!store)
        qFatal("SecretStore::shared() was used before the application installed it");
    return *store;
}

void SecretStore::setShared(std::unique_ptr<SecretStore> store)
{
    // Destroys the store held before, so references from an earlier `shared()` call must not be
    // used after this.
    sharedSlot() = std::move(store);
}

QString SecretStore::keychainService()
{
    // Storing and reading both use this name: if it changed, the existing key would no longer be
    // found and `vaultKey` would make a new one.
    return identity::qualified(u".secrets");
}

// --- sealing and opening ---------------------------------------------------------------

Result<SealedValue, SecretStore::Failure> SecretStore::seal(const QString& plaintext)
{
    // Asks for no unlock, since only the public key is needed. The first call may still read the
    // keyring, and even create the vault key.
    Result<QByteArray, Failure> publicKey = sealingPublicKey();
    if (!publicKey)
        return publicKey.error().whileSealing();
    QByteArray bytes = plaintext.toUtf8();
    std::optional<SealedValue> sealed = sealing::seal(publicKey.value(), bytes);
    // Clears only the UTF-8 copy made here; the caller's string is left as it is.
    wipe(bytes);
    if (!sealed)
        return Failure::corrupt();
    return *std::move(sealed);
}

Result<QString, SecretStore::Failure> SecretStore::open(const SealedValue& sealed) const
{
    if (!isUnlocked())
        return Failure::locked();
    std::optional<QByteArray> bytes = sealing::open(*m_opener, sealed);
    if (!bytes)
        return Failure::corrupt();
    // Stateless, so a sequence cut off at the end is not held back for a later call that never
    // comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString plaintext = decoder.decode(*bytes);
    // Wiped before the error check, so both outcomes leave the raw bytes cleared.
    wipe(*bytes);
    if (decoder.hasError())
        return Failure::corrupt();
    return plaintext;
}

// Opens the newest version of each secret entry and gives an empty map when locked. Entries that
// cannot be opened are left out without an error.
std::map<QString, QString> SecretStore::plaintexts(const std::vector<Entry>& entries) const
{
    std::map<QString, QString> found;
    if (!isUnlocked())
        return found;
    QSet<QString> seen; // canonical forms, so a name spelt with combining marks is the same name
    for (const Entry& entry : entries) {
        if (!Entry::isSecretName(entry.name) || entry.versions.empty() || !entry.versions.front().sealed)
            continue;
        const QString canonicalName = text::canonical(entry.name);
        if (seen.contains(canonicalName))
            continue;
        Result<QString, Failure> plaintext = open(*entry.versions.front().sealed);
        if (!plaintext)
            continue;
        // Marked only after a successful open, so when the first of two entries with the same name
        // cannot be read, the second still gets its chance. The map key is the name as spelt, not
        // its canonical form.
        seen.insert(canonicalName);
        found.emplace(entry.name, std::move(plaintext).value());
    }
    return found;
}

// --- the vault ------------------------------------------------------------------------

Result<QByteArray, SecretStore::Failure> SecretStore::sealingPublicKey()
{
    if (m_sealingKey)
        return *m_sealingKey;
    // Sealed only to the keyring's own key, whatever "vault.pub" says: a value sealed to a key
    // whose private half is not at hand could never be opened.
    Result<VaultKey, Failure> key = vaultKey();
    if (!key)
        return key.error();
    // Filled by `vaultKey` on success, which is why it can be read here without a check.
    return *m_sealingKey;
}

// Loads the key, makes one if the keyring has none, and brings the public key file into line where
// that loses nothing. A keyring error returns at once: treating it as a missing key would put a
// new key over one that still exists.
Result<VaultKey, SecretStore::Failure> SecretStore::vaultKey()
{
    Result<std::optional<VaultKey>, Failure> loaded = loadSoftwareKey();
    if (!loaded)
        return loaded.error();
    std::optional<VaultKey> key = std::move(loaded).value();
    if (!key) {
        Result<VaultKey, Failure> made = makeVaultKey();
        if (!made)
            return made.error();
        key = std::move(made).value();
    }
    const QByteArray publicKey = key->publicKey();
    if (publicKey.isEmpty())
        return Failure::unavailable(QStringLiteral("the vault key cannot be used."));

    const std::optional<QByteArray> written = publicKeyFile();
    if (!written) {
        // None there, or none that can be read: rebuilt from the keyring's key.
        if (const std::optional<Failure> failure = writePublicKey(publicKey))
            return *failure;
    } else if (*written != publicKey) {
        // Values may be sealed to the key it names (a data folder from elsewhere, a keyring
        // made anew): it is kept for them, and new values go to the key at hand.
        tellStalePublicKey();
    }
    // Set only once the public key file has been dealt with, so after a failed write the next seal
    // goes through all the steps again.
    m_sealingKey = publicKey;
    return *std::move(key);
}

Result<VaultKey, SecretStore::Failure> SecretStore::makeVaultKey()
{
    // The folder comes first, so an unusable one stops the work before the keyring receives a key.
    if (!privateFolder::make(m_services.dataFolder))
        return Failure::unavailable(QStringLiteral("the data folder “%1” cannot be made.").arg(m_services.dataFolder));
    const std::optional<VaultKey> key = VaultKey::generate();
    if (!key)
        return Failure::unavailable(QStringLiteral("a new vault key cannot be made."));
    if (const std::optional<Failure> failure = storeSoftwareKey(*key))
        return *failure;
    // Read back: only a key the keyring holds opens what is sealed to it later.
    Result<std::optional<VaultKey>, Failure> stored = loadSoftwareKey();
    if (!stored)
        return stored.error();
    // Comparing public halves is enough to show that the keyring gave back the same key pair.
    if (!stored.value() || stored.value()->publicKey() != key->publicKey())
        return Failure::unavailable(QStringLiteral("the vault key could not be written."));
    return *key;
}

std::optional<QByteArray> SecretStore::publicKeyFile() const
{
    QFile file(QDir(m_services.dataFolder).filePath(QString::fromLatin1(publicKeyFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the 65 of an uncompressed P-256 point, so a file that is too long is seen
    // as such and not cut to a fitting length.
    const QByteArray bytes = file.read(66);
    if (!VaultKey::isPublicKey(bytes))
        return std::nullopt;
    return bytes;
}

void SecretStore::tellStalePublicKey()
{
    if (m_staleKeyNotice)
        return;
    // Kept before the signal goes out: it marks the notice as given, so it is sent at most once
    // per store, and a slot that leads back here returns early.
    m_staleKeyNotice = QStringLiteral(
        "“%1” does not match the secrets key in the keyring (a data folder from another computer, or a keyring made "
        "anew): secrets sealed to it cannot be opened here. New secrets are sealed to the keyring's key, and “%1” is "
        "kept for the secrets sealed to it.")
                           .arg(QString::fromLatin1(publicKeyFileName));
    Q_EMIT staleKeyFound(*m_staleKeyNotice);
}

// An empty result means success, the reverse of most optionals here.
std::optional<SecretStore::Failure> SecretStore::writePublicKey(const QByteArray& publicKey)
{
    if (!privateFolder::make(m_services.dataFolder))
        return Failure::unavailable(QStringLiteral("the data folder “%1” cannot be made.").arg(m_services.dataFolder));
    const QString path = QDir(m_services.dataFolder).filePath(QString::fromLatin1(publicKeyFileName));
    if (const std::optional<QString> failure = AtomicFile::replace(path, publicKey)) {
        return Failure::unavailable(
            QStringLiteral("“%1” cannot be written: %2.").arg(QString::fromLatin1(publicKeyFileName), *failure));
    }
    // Applied after the replacement, when the path names the new file. A refusal does not fail the
    // write.
    QFile::setPermissions(path, ownerOnly);
    return std::nullopt;
}

std::optional<SecretStore::Failure> SecretStore::storeSoftwareKey(const VaultKey& key)
{
    // The keyring replaces an item of the same service and account: no separate delete, which
    // would lose the old key if the store then failed.
    QByteArray raw = key.rawRepresentation();
    const Keychain::Result result = m_services.keychain->store(
        keychainService(), QString::fromLatin1(keychainAccount), raw,
        QStringLiteral("%1 secret variables key").arg(QString::fromLatin1(identity::productName)));
    // The raw private key is wiped before the result is looked at, so a failed store clears it
    // too.
    wipe(raw);
    if (!result.ok())
        return Failure::unavailable(Keychain::describe(result));
    return std::nullopt;
}

// Has three outcomes that callers must keep apart: a key, no key, or a failure to find out. Only
// the second lets `vaultKey` make a new one.
Result<std::optional<VaultKey>, SecretStore::Failure> SecretStore::loadSoftwareKey()
{
    Keychain::Result result = m_services.keychain->read(keychainService(), QString::fromLatin1(keychainAccount));
    switch (result.status) {
    case Keychain::Status::notFound:
        return std::optional<VaultKey>();
    case Keychain::Status::success: {
        // Bytes that form no key count as no key.
        std::optional<VaultKey> key = VaultKey::fromRaw(result.data);
        wipe(result.data);
        return key;
    }
    default:
        // Locked, refused or unreachable says nothing about the key: never "no key".
        return Failure::unavailable(Keychain::describe(result));
    }
}

Result<VaultKey, SecretStore::Failure> SecretStore::loadOpener()
{
    // Takes the same path as sealing, so a first unlock also creates the key when there is none.
    return vaultKey();
}

// --- locking --------------------------------------------------------------------------

bool SecretStore::isUnlocked() const
{
    // Checks the clock as well as the opener: if the timer fires late, the store already counts as
    // locked once the time has passed.
    return m_unlockedUntil && m_opener && *m_unlockedUntil > m_services.now();
}

void SecretStore::unlock(const QString& reason, std::chrono::milliseconds window, UnlockCompletion completion)
{
    // An unlock that still holds is not lengthened; the new `window` is ignored.
    if (isUnlocked()) {
        completion(std::nullopt);
        return;
    }
    // A prompt is already open, so this caller waits for its answer. The reason and window of the
    // first caller apply to all who wait.
    if (!m_waiting.empty()) {
        m_waiting.push_back(std::move(completion));
        return;
    }
    // Asked before anything is queued: a completion left in `m_waiting` with no prompt behind it
    // would make every later caller wait for nothing.
    if (const std::optional<QString> reasonNot = m_services.authenticator->unavailableReason()) {
        completion(Failure::unavailable(reasonNot->isEmpty() ? QStringLiteral("there is no login password to check.")
                                                             : *reasonNot));
        return;
    }
    // Queued before the prompt starts, so an authenticator that answers at once finds the
    // completion in place.
    m_waiting.push_back(std::move(completion));
    // The answer may come after the store is gone; the guarded pointer is null by then and the
    // reply is dropped.
    QPointer<SecretStore> self(this);
    m_services.authenticator->authenticate(reason, [self, window](const OwnerAuthenticator::Reply& reply) {
        if (self)
            self->finishUnlock(reply, window);
    });
}

void SecretStore::finishUnlock(const OwnerAuthenticator::Reply& reply, std::chrono::milliseconds window)
{
    std::optional<Failure> failure;
    if (reply.outcome != OwnerAuthenticator::Outcome::authenticated) {
        failure = Failure::notAuthenticated(message(reply));
    } else {
        Result<VaultKey, Failure> opener = loadOpener();
        if (opener)
            adopt(std::move(opener).value(), window);
        else
            failure = opener.error();
    }
    // Emptied before the calls, because a completion may call `unlock` again: that must start a
    // new prompt, not join the finished one, and must not change the list being walked.
    const std::vector<UnlockCompletion> completions = std::exchange(m_waiting, {});
    for (const UnlockCompletion& completion : completions)
        completion(failure);
}

void SecretStore::adopt(VaultKey opener, std::chrono::milliseconds window)
{
    m_opener = std::move(opener);
    // For a window of 300000 ms begun at 10:00 the end is 10:05. The timer gets the same length,
    // and starting it again replaces an earlier run.
    m_unlockedUntil = m_services.now().addMSecs(window.count());
    m_lockTimer->start(window);
    Q_EMIT unlockedUntilChanged();
}

void SecretStore::lockNow()
{
    // Several triggers can ask for a lock in a row; those after the first stop here and send no
    // signal.
    if (!m_opener && !m_unlockedUntil)
        return;
    // `m_sealingKey` stays, so new secrets can be sealed while the store is locked.
    m_opener.reset();
    m_lockTimer->stop();
    m_unlockedUntil.reset();
    // Sent after all the fields are cleared, so a slot that asks `isUnlocked` gets false.
    Q_EMIT unlockedUntilChanged();
}

QString SecretStore::message(const OwnerAuthenticator::Reply& reply)
{
    // Cancelling has its own text, ahead of any detail in the reply.
    if (reply.outcome == OwnerAuthenticator::Outcome::cancelled)
        return QStringLiteral("The unlock was cancelled.");
    if (reply.detail.isEmpty())
        return QStringLiteral("The unlock did not go through.");
    return reply.detail;
}

} // namespace qb
