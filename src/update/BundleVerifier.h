#pragma once

#include "update/UpdateError.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb {

/// Whether a release's manifest was signed by the program's maker: an Ed25519 signature made
/// with the key whose public half this build carries, over the manifest's exact bytes, of a
/// manifest naming this program. Keeps no state; any thread.
namespace BundleVerifier {

/// The public key set when the program was built (32 bytes); empty when none was set, and then
/// nothing is ever installed in place.
[[nodiscard]] QByteArray buildPublicKey();

/// Nothing when `signature` is the maker's over `manifest`; otherwise why not:
/// `malformedRequirement` for an unusable key, `unreadableSignature` for a missing or cut
/// signature, `rejected` for one that does not match or a manifest of another program.
[[nodiscard]] std::optional<UpdateError> checkSignature(const QByteArray& manifest,
                                                       const std::optional<QByteArray>& signature,
                                                       const QByteArray& publicKey);

/// The version the manifest at the top of `root` states; nothing when it cannot be read.
[[nodiscard]] std::optional<QString> version(const QString& root);

} // namespace BundleVerifier

} // namespace qb
