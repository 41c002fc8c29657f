/*
 * Keeps one API key in memory, backed by an entry in the keyring. The first lookup of the key or
 * of the read failure loads the entry, and later lookups use the remembered outcome, except that a
 * failed read is tried again after a wait. Generating and revoking change the remembered state
 * first and the keyring second, so they take effect even when the keyring refuses. One lock guards
 * the remembered key, failure and retry time.
 */
#include "api/APIKeyStore.h"

#include "util/AppIdentity.h"
#include "util/InstalledInstance.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace qb {

namespace {

constexpr int keyBytes = 32;

} // namespace

APIKeyStore::APIKeyStore(std::shared_ptr<Keychain> keychain, Clock clock)
    : m_keychain(std::move(keychain)), m_clock(std::move(clock))
{
}

APIKeyStore& APIKeyStore::shared() { return InstalledInstance<APIKeyStore>::get("APIKeyStore"); }

void APIKeyStore::setShared(std::unique_ptr<APIKeyStore> store) { InstalledInstance<APIKeyStore>::install(std::move(store)); }

QString APIKeyStore::keychainService() { return identity::qualified(u".api"); }

QString APIKeyStore::keychainLabel() { return QString::fromLatin1(identity::productName) + QStringLiteral(" API key"); }

std::optional<QString> APIKeyStore::key()
{
    const std::lock_guard lock(m_lock);
    readOnce();
    return m_cached;
}

std::optional<QString> APIKeyStore::readFailure()
{
    const std::lock_guard lock(m_lock);
    readOnce();
    return m_readFailure;
}

// The caller must hold m_lock, which stays held during the keyring call, so other lookups wait for
// it.
void APIKeyStore::readOnce()
{
    // A key, or its absence, is final once read; only a failure is looked at again, and not before
    // m_nextLook.
    if (m_hasRead && !(m_readFailure && m_clock() >= m_nextLook))
        return;
    m_hasRead = true;
    const auto started = m_clock();
    Keychain::Result result = m_keychain->read(keychainService(), QString::fromLatin1(keychainAccount));
    m_readFailure.reset();
    switch (result.status) {
    case Keychain::Status::success: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(result.data);
        // Wipes the raw bytes once decoded, so the key does not linger in freed memory.
        OPENSSL_cleanse(result.data.data(), std::size_t(result.data.size()));
        // Bytes that are not text are no key of ours; making a new one replaces them.
        if (!decoder.hasError())
            m_cached = std::move(text);
        return;
    }
    case Keychain::Status::notFound:
        return;
    default:
        // A locked, refusing or silent keyring says nothing about whether a key is stored, so
        // this is not "no key": making one now would replace the user's.
        m_readFailure = QStringLiteral("The API key could not be read from the keyring: %1 No new key was made; "
                                       "it is read again once the keyring answers.")
                            .arg(Keychain::describe(result));
        // The wait grows with the time the keyring took: a read that failed after 5 seconds is not
        // repeated for at least 20, so a slow keyring cannot hold up every lookup.
        const auto ended = m_clock();
        m_nextLook = ended + std::max<std::chrono::steady_clock::duration>(retryWait, 4 * (ended - started));
        return;
    }
}

QString APIKeyStore::make()
{
    QByteArray bytes(keyBytes, '\0');
    // RAND_bytes returns 1 only on success; otherwise the system generator fills every byte anew.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), keyBytes) != 1) {
        for (char& byte : bytes)
            byte = char(QRandomGenerator::system()->generate64() & 0xFF);
    }
    // 32 bytes become 43 URL-safe characters once the padding is dropped.
    const QByteArray encoded = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
    return QString::fromLatin1(prefix) + QString::fromLatin1(encoded);
}

Keychain::Result APIKeyStore::generate()
{
    const QString key = make();
    {
        const std::lock_guard lock(m_lock);
        m_cached = key;
        m_readFailure.reset();
        // Marks the read as done, or the next lookup could replace the new key with the old one
        // still in the keyring.
        m_hasRead = true;
    }
    // The key counts from above, whether or not the keyring takes it.
    return m_keychain->store(keychainService(), QString::fromLatin1(keychainAccount), key.toUtf8(), keychainLabel());
}

Keychain::Result APIKeyStore::revoke()
{
    {
        const std::lock_guard lock(m_lock);
        m_cached.reset();
        m_readFailure.reset();
        // With no key cached, this makes lookups answer "no key" instead of loading the stored one
        // again.
        m_hasRead = true;
    }
    return m_keychain->remove(keychainService(), QString::fromLatin1(keychainAccount));
}

std::optional<QString> APIKeyStore::storeFailure(const Keychain::Result& stored)
{
    if (stored.ok())
        return std::nullopt;
    return QStringLiteral("The new key works for now, but the keyring did not store it: %1 After a restart the old key "
                          "would work again; generate a new one once the keyring answers.")
        .arg(Keychain::describe(stored));
}

std::optional<QString> APIKeyStore::deleteFailure(const Keychain::Result& removed)
{
    // An entry that was not there counts as deleted, since nothing can come back after a restart.
    if (removed.ok() || removed.status == Keychain::Status::notFound)
        return std::nullopt;
    return QStringLiteral("The key no longer works, but the keyring did not delete it: %1 It would work again after a "
                          "restart; revoke it again once the keyring answers.")
        .arg(Keychain::describe(removed));
}

bool APIKeyStore::constantTimeEquals(const QString& a, const QString& b)
{
    // Comparing digests of equal length keeps the length of either text out of the timing too.
    const QByteArray left = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray right = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    // Both digests are 32 bytes long, so the left one's size fits either.
    return CRYPTO_memcmp(left.constData(), right.constData(), std::size_t(left.size())) == 0;
}

} // namespace qb
