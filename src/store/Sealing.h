#pragma once

#include "models/SealedValue.h"
#include "store/VaultKey.h"

#include <QByteArray>

#include <optional>

namespace qb::sealing {

/// Bytes of the combined AES-GCM form around the ciphertext: the nonce before it, the tag after.
inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;

/// The 32-byte AES key for an ECDH shared secret: HKDF-SHA256 with the vault's salt and shared info.
[[nodiscard]] std::optional<QByteArray> deriveKey(const QByteArray& sharedSecret);

/// Seals bytes to a vault public key (X9.63) under a fresh one-use key pair: the one-use
/// public key and the combined nonce, ciphertext and tag; nothing when the public key is not
/// a P-256 point or the system's crypto fails.
[[nodiscard]] std::optional<SealedValue> seal(const QByteArray& vaultPublicKey, const QByteArray& plaintext);

/// Opens what `seal` made with the vault's private key; nothing when the key does not fit or
/// the bytes were changed.
[[nodiscard]] std::optional<QByteArray> open(const VaultKey& vaultKey, const SealedValue& sealed);

} // namespace qb::sealing
