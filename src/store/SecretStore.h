#pragma once

#include "models/Entry.h"
#include "models/SealedValue.h"
#include "platform/Keychain.h"
#include "platform/OwnerAuthenticator.h"
#include "platform/SessionEvents.h"
#include "store/VaultKey.h"
#include "util/Result.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace qb {

/// The vault of secret variables. Values are sealed to the vault's public key at any time;
/// opening them needs the private key, which is loaded only after the owner authenticates
/// and only for the unlock window; sleep and screen lock lock it again.
class SecretStore : public QObject {
    Q_OBJECT
    /// The end of the current unlock window; invalid while locked.
    Q_PROPERTY(QDateTime unlockedUntil READ unlockedUntilValue NOTIFY unlockedUntilChanged)

public:
    /// Why a secret could not be sealed, opened or unlocked; `message()` is for the user.
    class Failure {
    public:
        /// `unavailable` while unlocking, `cannotSeal` for the same causes while sealing.
        enum class Kind { notAuthenticated, unavailable, locked, corrupt, cannotSeal };

        [[nodiscard]] static Failure notAuthenticated(const QString& message) { return {Kind::notAuthenticated, message}; }
        [[nodiscard]] static Failure unavailable(const QString& detail) { return {Kind::unavailable, detail}; }
        [[nodiscard]] static Failure locked() { return {Kind::locked, {}}; }
        [[nodiscard]] static Failure corrupt() { return {Kind::corrupt, {}}; }

        /// The failure as setting a value meets it: nothing was being unlocked then.
        [[nodiscard]] Failure whileSealing() const
        {
            return m_kind == Kind::unavailable ? Failure{Kind::cannotSeal, m_payload} : *this;
        }

        [[nodiscard]] Kind kind() const { return m_kind; }
        [[nodiscard]] QString message() const;

        bool operator==(const Failure&) const = default;

    private:
        Failure(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}

        Kind m_kind;
        QString m_payload;
    };

    /// What the store works with; `sessionEvents` may be null.
    struct Services {
        QString dataFolder;
        std::shared_ptr<Keychain> keychain;
        std::shared_ptr<OwnerAuthenticator> authenticator;
        std::shared_ptr<SessionEvents> sessionEvents;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    /// Called once with nothing on success, or with the failure.
    using UnlockCompletion = std::function<void(const std::optional<Failure>& failure)>;

    explicit SecretStore(Services services, QObject* parent = nullptr);
    ~SecretStore() override;

    /// The instance set up at start-up with `setShared`.
    [[nodiscard]] static SecretStore& shared();
    /// Installs the shared instance (the application at start, tests with fakes).
    static void setShared(std::unique_ptr<SecretStore> store);

    /// Seals a plaintext to the vault, making the vault on first use. Needs no unlock.
    [[nodiscard]] Result<SealedValue, Failure> seal(const QString& plaintext);
    /// Opens a sealed value: `locked` while locked, `corrupt` when it does not open.
    [[nodiscard]] Result<QString, Failure> open(const SealedValue& sealed) const;
    /// Secret name → plaintext for every secret variable that opens (the first of a name
    /// wins); empty while locked.
    [[nodiscard]] std::map<QString, QString> plaintexts(const std::vector<Entry>& entries) const;

    /// Whether a key is loaded and the window has not ended.
    [[nodiscard]] bool isUnlocked() const;
    [[nodiscard]] std::optional<QDateTime> unlockedUntil() const { return m_unlockedUntil; }

    /// Asks the owner, then keeps the store unlocked for `window`. Already unlocked: success
    /// at once, the window unchanged. No way to ask: the failure at once. Otherwise the
    /// completion runs later, on the main thread.
    void unlock(const QString& reason, std::chrono::milliseconds window, UnlockCompletion completion);
    /// Locks at once; does nothing (and tells nobody) when already locked.
    void lockNow();
    /// Whether the owner can be asked at all (a pane offers to add secrets only then).
    [[nodiscard]] bool canAskOwner() const { return !m_services.authenticator->unavailableReason().has_value(); }
    /// What the user was told when "vault.pub" turned out not to match the keyring's key;
    /// nothing while it matches or was not compared yet.
    [[nodiscard]] const std::optional<QString>& staleKeyNotice() const { return m_staleKeyNotice; }

    /// The keyring service of the vault's software key.
    [[nodiscard]] static QString keychainService();
    static constexpr char keychainAccount[] = "vault-key";
    static constexpr char publicKeyFileName[] = "vault.pub";

Q_SIGNALS:
    void unlockedUntilChanged();
    /// "vault.pub" names another key than the keyring's: said once a run, for the user.
    void staleKeyFound(const QString& message);

private:
    [[nodiscard]] QDateTime unlockedUntilValue() const { return m_unlockedUntil.value_or(QDateTime()); }

    [[nodiscard]] Result<QByteArray, Failure> sealingPublicKey();
    /// The keyring's key, made when it holds none, with "vault.pub" checked against it.
    [[nodiscard]] Result<VaultKey, Failure> vaultKey();
    [[nodiscard]] Result<VaultKey, Failure> makeVaultKey();
    /// The key "vault.pub" holds; nothing when it is missing or holds none.
    [[nodiscard]] std::optional<QByteArray> publicKeyFile() const;
    void tellStalePublicKey();
    [[nodiscard]] std::optional<Failure> storeSoftwareKey(const VaultKey& key);
    [[nodiscard]] Result<std::optional<VaultKey>, Failure> loadSoftwareKey();
    [[nodiscard]] Result<VaultKey, Failure> loadOpener();
    [[nodiscard]] std::optional<Failure> writePublicKey(const QByteArray& publicKey);
    void finishUnlock(const OwnerAuthenticator::Reply& reply, std::chrono::milliseconds window);
    void adopt(VaultKey opener, std::chrono::milliseconds window);
    [[nodiscard]] static QString message(const OwnerAuthenticator::Reply& reply);

    Services m_services;
    std::optional<QDateTime> m_unlockedUntil;
    std::optional<VaultKey> m_opener;
    QTimer* m_lockTimer;
    std::optional<QByteArray> m_sealingKey;
    std::optional<QString> m_staleKeyNotice;
    // Callers who asked to unlock while the owner is already being asked share that answer.
    std::vector<UnlockCompletion> m_waiting;
};

} // namespace qb
