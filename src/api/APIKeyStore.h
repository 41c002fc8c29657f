#pragma once

#include "platform/Keychain.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qb {

/// The one API key: kept in the user's keyring, read from there once per run and then answered
/// from memory. A keyring that did not answer (locked, not started yet, too slow) is asked again
/// on a later use, so the key is taken once it answers. Safe to use from any thread.
class APIKeyStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit APIKeyStore(std::shared_ptr<Keychain> keychain, Clock clock = [] { return std::chrono::steady_clock::now(); });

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
    /// keyring on the first call of the run, and again while it has not answered, at most once
    /// per `retryWait` (longer after a slow failure).
    [[nodiscard]] std::optional<QString> key();
    /// Why the keyring could not be read at the last look, in words for the user; nothing once
    /// it answered (with the key, or that there is none) or a key has been made or revoked.
    /// While this holds, nothing may make a key on the user's behalf: the keyring may well hold one.
    [[nodiscard]] std::optional<QString> readFailure();

    /// The least wait before a keyring that did not answer is asked again. A look that took long
    /// to fail waits four times as long as it took, so a keyring that hangs holds a request up
    /// at most a fifth of the time.
    static constexpr std::chrono::milliseconds retryWait{2000};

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
    Clock m_clock;
    // Guards the fields below; held across each keyring read.
    std::mutex m_lock;
    std::optional<QString> m_cached;
    std::optional<QString> m_readFailure;
    bool m_hasRead = false;
    // When a keyring that did not answer may be asked again.
    std::chrono::steady_clock::time_point m_nextLook;
};

} // namespace qb
