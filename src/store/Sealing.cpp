/*
 * Encrypts bytes to a public key so that only the holder of the private key can read them. `seal`
 * makes a one-use key pair, agrees on a shared secret with the vault's public key, derives an
 * AES-256 key from it and encrypts with GCM. `open` reaches the same AES key from the other two
 * halves, using the one-use public key stored beside the ciphertext. Both go through `agreedKey`
 * and `deriveKey`, so a change there affects both directions. Failures come back as an empty
 * result without a cause.
 */
#include "store/Sealing.h"

#include "util/Wipe.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace qb::sealing {

namespace {

// Both strings feed the key derivation, so changing either one makes every value sealed before
// impossible to open.
constexpr char salt[] = "Kestrel4Rnw.hidden.z9";
constexpr char sharedInfo[] = "Kestrel4Rnw.hidden";
constexpr int keySize = 32;

// One deleter for three OpenSSL types: the overload is chosen by the pointer that the `unique_ptr`
// holds.
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

unsigned char* writable(QByteArray& data)
{
    // The non-const `data()` detaches a shared array first, so writing through the pointer does
    // not reach other copies. Resizing the array makes the pointer invalid.
    return reinterpret_cast<unsigned char*>(data.data());
}

const unsigned char* readable(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Wipes a secret when it goes out of scope, whichever way the function leaves.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { wipe(bytes); }
};

} // namespace

std::optional<QByteArray> deriveKey(const QByteArray& sharedSecret)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    // A writable array because the OpenSSL parameter takes a `char*`; the length 0 passed with it
    // means the string is measured up to its terminator.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(sharedSecret.constData()),
                                          static_cast<size_t>(sharedSecret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt), sizeof salt - 1),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(sharedInfo), sizeof sharedInfo - 1),
        OSSL_PARAM_construct_end(),
    };
    QByteArray key(keySize, '\0');
    if (EVP_KDF_derive(ctx.get(), writable(key), keySize, params) != 1) {
        wipe(key);
        return std::nullopt;
    }
    return key;
}

namespace {

// The AES key both sides arrive at: ECDH of one side's private key with the other's public
// key, stretched by HKDF.
std::optional<QByteArray> agreedKey(const VaultKey& own, const QByteArray& peerPublicKey)
{
    std::optional<QByteArray> shared = own.sharedSecret(peerPublicKey);
    if (!shared)
        return std::nullopt;
    // Takes over the raw ECDH secret, so it is wiped as soon as the key has been derived.
    Wiped secret{std::move(*shared)};
    return deriveKey(secret.bytes);
}

} // namespace

std::optional<SealedValue> seal(const QByteArray& vaultPublicKey, const QByteArray& plaintext)
{
    // The private half lives only for this call, so afterwards the value opens only with the
    // vault's private key.
    const std::optional<VaultKey> ephemeral = VaultKey::generate();
    if (!ephemeral)
        return std::nullopt;
    const QByteArray ephemeralPublicKey = ephemeral->publicKey();
    std::optional<QByteArray> agreed = agreedKey(*ephemeral, vaultPublicKey);
    if (ephemeralPublicKey.isEmpty() || !agreed)
        return std::nullopt;
    Wiped key{std::move(*agreed)};

    // Nonce, body and tag share one buffer. For 5 bytes of plaintext it is 12 + 5 + 16 = 33 bytes
    // long, with the body at 12 and the tag at 17.
    QByteArray combined(nonceSize + plaintext.size() + tagSize, '\0');
    unsigned char* nonce = writable(combined);
    unsigned char* body = nonce + nonceSize;
    unsigned char* tag = body + plaintext.size();
    if (RAND_bytes(nonce, nonceSize) != 1)
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, KdfFree> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The cipher is set up in two steps because the nonce length must be fixed before key and
    // nonce are given. The tag exists only after the final call. GCM adds no padding, so the byte
    // count must equal the plaintext's.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, readable(key.bytes), nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), body, &written, readable(plaintext), static_cast<int>(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), body + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag) != 1)
        return std::nullopt;
    return SealedValue{ephemeralPublicKey, combined};
}

std::optional<QByteArray> open(const VaultKey& vaultKey, const SealedValue& sealed)
{
    const QByteArray& combined = sealed.ciphertext;
    // At least 28 bytes are needed. Exactly 28 is valid and stands for an empty plaintext;
    // anything shorter would make `bodySize` negative.
    if (combined.size() < nonceSize + tagSize)
        return std::nullopt;
    std::optional<QByteArray> agreed = agreedKey(vaultKey, sealed.ephemeralPublicKey);
    if (!agreed)
        return std::nullopt;
    Wiped key{std::move(*agreed)};

    const unsigned char* nonce = readable(combined);
    const int bodySize = static_cast<int>(combined.size()) - nonceSize - tagSize;
    const unsigned char* body = nonce + nonceSize;
    // A copy, because the call that sets the tag wants a writable pointer and `sealed` is const.
    QByteArray tag = combined.right(tagSize);

    // Decrypted bytes land here before the tag has been checked, so a failed check must not let
    // them out: the early return wipes them.
    Wiped plaintext{QByteArray(bodySize, '\0')};
    std::unique_ptr<EVP_CIPHER_CTX, KdfFree> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The tag has to be set before the final call, which is the one that compares it and fails
    // when key, nonce or bytes do not fit.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, readable(key.bytes), nonce) != 1
        || EVP_DecryptUpdate(ctx.get(), writable(plaintext.bytes), &written, body, bodySize) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), writable(plaintext.bytes) + written, &finalWritten) != 1
        || written + finalWritten != bodySize)
        return std::nullopt;
    // Leaves an empty array for the destructor to wipe, so the result survives. Wiping the
    // returned bytes is up to the caller.
    return std::exchange(plaintext.bytes, QByteArray());
}

} // namespace qb::sealing
