/*
 * Checks an Ed25519 signature over a manifest's raw bytes with OpenSSL, and reads the version out
 * of a manifest on disk. checkSignature tests the key, then the signature, then the match, and
 * parses the manifest only once its bytes have verified. version checks no signature.
 */
#include "update/BundleVerifier.h"

#include "update/ReleaseManifest.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace qb::BundleVerifier {

namespace {

// Both sizes count raw bytes, not hex digits.
constexpr int keySize = 32;
constexpr int signatureSize = 64;

} // namespace

QByteArray buildPublicKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(QB_UPDATE_PUBLIC_KEY));
}

std::optional<UpdateError> checkSignature(const QByteArray& manifest, const std::optional<QByteArray>& signature,
                                          const QByteArray& publicKey)
{
    // Checked before the key reaches OpenSSL, which is told to read keySize bytes and would run
    // past the end of a shorter array.
    if (publicKey.size() != keySize)
        return UpdateError::malformedRequirement(QStringLiteral("this build carries no signing key"));
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), keySize),
        &EVP_PKEY_free);
    if (!key)
        return UpdateError::malformedRequirement(QStringLiteral("the signing key is not an Ed25519 key"));
    if (!signature)
        return UpdateError::unreadableSignature(QStringLiteral("%1 is missing").arg(ReleaseManifest::signatureName));
    if (signature->size() != signatureSize)
        return UpdateError::unreadableSignature(
            QStringLiteral("%1 is %2 bytes, not %3").arg(ReleaseManifest::signatureName).arg(signature->size()).arg(signatureSize));

    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the whole message goes in with one
    // call. OpenSSL returns 1 only for a match; 0 and negative values, and a context that could
    // not be made, all count as not verified.
    const bool verified =
        context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->constData()),
                            std::size_t(signature->size()), reinterpret_cast<const unsigned char*>(manifest.constData()),
                            std::size_t(manifest.size()))
               == 1;
    if (!verified)
        return UpdateError::rejected(QStringLiteral("The signature does not match the manifest."));

    QString reason;
    const std::optional<ReleaseManifest> read = ReleaseManifest::read(manifest, &reason);
    if (!read)
        return UpdateError::rejected(QStringLiteral("The signed manifest cannot be read: %1.").arg(reason));
    // A genuine signature is not enough: a manifest signed with the same key for another program
    // is refused here.
    if (read->application != ReleaseManifest::identifier)
        return UpdateError::rejected(
            QStringLiteral("The manifest is for %1, not %2.").arg(read->application, ReleaseManifest::identifier));
    return std::nullopt;
}

std::optional<QString> version(const QString& root)
{
    QFile file(QDir(root).filePath(ReleaseManifest::fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // No error pointer is passed, so the reason is lost: a missing file and an unreadable manifest
    // give the same empty result.
    const std::optional<ReleaseManifest> manifest = ReleaseManifest::read(file.readAll());
    if (!manifest)
        return std::nullopt;
    return manifest->version;
}

} // namespace qb::BundleVerifier
