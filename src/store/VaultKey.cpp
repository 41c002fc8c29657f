/*
 * Wraps OpenSSL's P-256 keys: makes them at random or from a stored scalar, exports both halves
 * and derives shared secrets. Keys built from bytes go through `fromParams`, and each foreign
 * public key first passes `publicKeyFrom`, which checks its form and then the point itself.
 * OpenSSL objects sit in owning pointers from the moment they are made, so the early returns
 * release them. Failures come back as an empty optional, pointer or byte array, not as exceptions.
 */
#include "store/VaultKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

namespace qb {

namespace {

// This name, "P-256" and NID_X9_62_prime256v1 below all mean one curve, and the sizes follow from
// it: a point is a form byte and two 32-byte coordinates, 1 + 32 + 32 = 65. Changing the curve
// means changing them all together.
constexpr char curveName[] = "prime256v1";
constexpr int scalarSize = 32;
constexpr int pointSize = 65;

// The free function is part of the type, so the deleter carries no state. For BIGNUM it is the
// clearing variant, which wipes the number before its memory is given back.
template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using ParamBuild = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Builds a key from OpenSSL parameters: a whole pair, or a public key alone.
Pkey fromParams(OSSL_PARAM_BLD* build, int selection)
{
    // The builder may only refer to the values pushed into it until this call, so callers must
    // keep the scalar and point bytes alive up to here.
    Params params(OSSL_PARAM_BLD_to_param(build));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0)
        return {};
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) <= 0)
        return {};
    return Pkey(key);
}

Pkey publicKeyFrom(const QByteArray& point)
{
    // The size is tested first, so an empty array never reaches `at(0)`. The byte 0x04 marks the
    // uncompressed form; compressed points are turned away.
    if (point.size() != pointSize || static_cast<unsigned char>(point.at(0)) != 0x04)
        return {};
    ParamBuild build(OSSL_PARAM_BLD_new());
    if (!build || !OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0)
        || !OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(), point.size()))
        return {};
    Pkey key = fromParams(build.get(), EVP_PKEY_PUBLIC_KEY);
    if (!key)
        return {};
    // Right length and form do not make a point lie on the curve, so OpenSSL checks the finished
    // key before it is handed out.
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return {};
    return key;
}

} // namespace

void VaultKey::Free::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

std::optional<VaultKey> VaultKey::generate()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        return std::nullopt;
    return VaultKey(key);
}

std::optional<VaultKey> VaultKey::fromRaw(const QByteArray& raw)
{
    if (raw.size() != scalarSize)
        return std::nullopt;
    Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    // The bytes are read as big-endian. The number is allocated from OpenSSL's secure heap where
    // one is set up.
    Bignum scalar(BN_bin2bn(bytes(raw), scalarSize, BN_secure_new()));
    BnCtx bnCtx(BN_CTX_secure_new());
    if (!group || !scalar || !bnCtx)
        return std::nullopt;
    // A scalar of zero or beyond the group order is no key, however it got stored.
    if (BN_is_zero(scalar.get()) || BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) >= 0)
        return std::nullopt;

    // Only the scalar is given, so the public half is computed as scalar times the curve's
    // generator; the null arguments mean that no second point is added.
    Point point(EC_POINT_new(group.get()));
    unsigned char encoded[pointSize];
    if (!point || !EC_POINT_mul(group.get(), point.get(), scalar.get(), nullptr, nullptr, bnCtx.get())
        || EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded, pointSize, bnCtx.get())
            != pointSize)
        return std::nullopt;

    ParamBuild build(OSSL_PARAM_BLD_new());
    if (!build || !OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0)
        || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get())
        || !OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded, pointSize))
        return std::nullopt;
    Pkey key = fromParams(build.get(), EVP_PKEY_KEYPAIR);
    if (!key)
        return std::nullopt;
    // Ownership passes to the shared pointer inside VaultKey, so copies of a VaultKey share one
    // OpenSSL key.
    return VaultKey(key.release());
}

QByteArray VaultKey::rawRepresentation() const
{
    BIGNUM* scalar = nullptr;
    if (EVP_PKEY_get_bn_param(m_key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1)
        return {};
    // OpenSSL allocated this number because the pointer was null; owning it at once wipes it on
    // either return.
    Bignum owned(scalar);
    QByteArray raw(scalarSize, '\0');
    // Pads with leading zeros to the full width: a scalar of 1 gives 31 zero bytes and then 0x01.
    // Without the padding, small scalars would come out shorter than `fromRaw` accepts.
    if (BN_bn2binpad(scalar, reinterpret_cast<unsigned char*>(raw.data()), scalarSize) != scalarSize)
        return {};
    return raw;
}

QByteArray VaultKey::publicKey() const
{
    QByteArray point(pointSize, '\0');
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(m_key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                        reinterpret_cast<unsigned char*>(point.data()), point.size(), &length)
            != 1
        || length != pointSize || static_cast<unsigned char>(point.at(0)) != 0x04)
        return {};
    return point;
}

std::optional<QByteArray> VaultKey::sharedSecret(const QByteArray& peerPublicKey) const
{
    Pkey peer = publicKeyFrom(peerPublicKey);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
    if (!peer || !ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0)
        return std::nullopt;
    // Deriving into a null buffer only reports the size needed; the second call below fills the
    // buffer.
    size_t length = 0;
    if (EVP_PKEY_derive(ctx.get(), nullptr, &length) <= 0 || length != scalarSize)
        return std::nullopt;
    QByteArray secret(static_cast<qsizetype>(length), '\0');
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) <= 0)
        return std::nullopt;
    return secret;
}

bool VaultKey::isPublicKey(const QByteArray& bytes)
{
    // Builds the key just to see whether it can be built, by the same test `sharedSecret` applies
    // to its peer.
    return publicKeyFrom(bytes) != nullptr;
}

} // namespace qb
