#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

struct evp_pkey_st;

namespace qb {

/// A P-256 key-agreement key pair held in memory: the vault's software key and the
/// one-use keys of sealing. The private scalar leaves it only through `rawRepresentation`.
class VaultKey {
public:
    /// A fresh random key; nothing when the system's random source fails.
    [[nodiscard]] static std::optional<VaultKey> generate();
    /// The key whose private scalar is these 32 big-endian bytes; nothing when they do not form one.
    [[nodiscard]] static std::optional<VaultKey> fromRaw(const QByteArray& raw);

    /// The 32-byte private scalar. Secret: wipe the copy once done with it.
    [[nodiscard]] QByteArray rawRepresentation() const;
    /// The public key in X9.63 uncompressed form (65 bytes, starting with 0x04).
    [[nodiscard]] QByteArray publicKey() const;
    /// The ECDH shared secret (32 bytes) with an X9.63 public key; nothing when the
    /// peer is not a point of the curve.
    [[nodiscard]] std::optional<QByteArray> sharedSecret(const QByteArray& peerPublicKey) const;

    /// Whether the bytes are an X9.63 uncompressed P-256 point on the curve.
    [[nodiscard]] static bool isPublicKey(const QByteArray& bytes);

private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    explicit VaultKey(evp_pkey_st* key) : m_key(key, Free{}) {}

    std::shared_ptr<evp_pkey_st> m_key;
};

} // namespace qb
