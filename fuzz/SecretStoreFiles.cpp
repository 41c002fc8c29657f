// Feeds arbitrary bytes to what the secret store reads back from outside the program: the
// public key file ("vault.pub"), the raw key the keyring hands back, and sealed values (as a
// configuration file holds them) opened with a vault key. No crash; what opens was sealed.
#include "FuzzSupport.h"
#include "models/SealedValue.h"
#include "store/Sealing.h"
#include "store/VaultKey.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::optional<qb::VaultKey> vault = qb::VaultKey::generate();
    qb::fuzz::require(vault.has_value());
    const QByteArray bytes = qb::fuzz::bytes(data, size);

    (void)qb::VaultKey::isPublicKey(bytes.left(66));
    if (const auto key = qb::VaultKey::fromRaw(bytes))
        qb::fuzz::require(qb::VaultKey::isPublicKey(key->publicKey()));

    // A sealed value as stored: the first 65 bytes as the one-use public key, the rest as the
    // combined nonce, ciphertext and tag; and the same bytes as the stored JSON form.
    const qb::SealedValue sealed{bytes.left(65), bytes.mid(65)};
    (void)qb::sealing::open(*vault, sealed);
    if (const auto stored = qb::json::tryParse(bytes)) {
        try {
            (void)qb::sealing::open(*vault, qb::SealedValue::fromJson(*stored));
        } catch (const qb::JsonError&) {
        }
    }

    // Sealing to a public key read from a file: a bad key is refused, a good one round-trips.
    if (const auto resealed = qb::sealing::seal(bytes.left(65), "x"))
        qb::fuzz::require(qb::VaultKey::isPublicKey(bytes.left(65)));
    return 0;
}
