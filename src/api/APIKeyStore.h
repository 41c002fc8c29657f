#pragma once

#include "platform/Keychain.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace qb {

/// The one API key: kept in the user's keyring, read from there at most once per run and then
/// answered from memory. Safe to use from any thread.
class APIKeyStore {
public:
    explicit APIKeyStore(std::shared_ptr<Keychain> keychain);

    /// The instance set up at start-up with `setShared`.
    [[nodiscard]] static APIKeyStore& shared();
    /// Installs the shared instance (the application at start, tests with fakes).
    static void setShared(std::unique_ptr<APIKeyStore> store);

    /// Marks a text as this application's API key; every key starts with it.
    static constexpr char prefix[] = "qba_";
    static constexpr char keychainAccount[] = "api-key";
    [[nodiscard]] static QString keychainService();
    [[nodiscard]] static QString keychainLabel();

    /// The key, or nothing when none exists or the keyring could not be read. Reads the
    /// keyring on the first call of the run only.
    [[nodiscard]] std::optional<QString> key();
    /// Why the keyring could not be read at this run's first look, in words for the user;
    /// nothing when it answered (with the key, or that there is none) or once a key has been
    /// made or revoked since. While this holds, nothing may make a key on the user's behalf:
    /// the keyring may well hold one.
    [[nodiscard]] std::optional<QString> readFailure();

    /// A new key: the prefix and 32 random bytes in unpadded URL-safe Base64, 47 characters.
    /// Touches neither the store nor the keyring.
    [[nodiscard]] static QString make();
    /// Makes a key, takes it as this run's key at once (`key()` answers it) and stores it in
    /// the keyring. Answers the keyring's answer to the store: on a failure the key still works
    /// until the program quits, and the keyring keeps whatever it held before.
    Keychain::Result generate();
    /// Forgets the key and deletes it from the keyring. Answers the keyring's answer to the
    /// delete; `notFound` means there was nothing to delete.
    Keychain::Result revoke();

    /// What to tell the user when the keyring did not store a new key, or nothing when it did.
    [[nodiscard]] static std::optional<QString> storeFailure(const Keychain::Result& stored);
    /// What to tell the user when the keyring did not delete a revoked key, or nothing when it
    /// did or held none.
    [[nodiscard]] static std::optional<QString> deleteFailure(const Keychain::Result& removed);

    /// Whether two texts are the same, in a time that says nothing about either.
    [[nodiscard]] static bool constantTimeEquals(const QString& a, const QString& b);

private:
    void readOnce();

    std::shared_ptr<Keychain> m_keychain;
    // Guards the three fields below; held across the keyring read of the first look.
    std::mutex m_lock;
    std::optional<QString> m_cached;
    std::optional<QString> m_readFailure;
    bool m_hasRead = false;
};

} // namespace qb
