/*
 * Describes a failed update as a kind plus a finished English sentence. Each kind has a factory of
 * the same name that builds the sentence, so the installer's steps return one of these values and
 * the checker shows the message as it stands, without looking at the kind. The values are plain
 * data, which lets them be copied from the installer's queue to the thread that reports them.
 */
#pragma once

#include <QString>

namespace qb {

/// Why an update was not installed. The message is the sentence the user reads; the kind lets
/// callers and tests tell the failures apart.
struct UpdateError {
    enum class Kind {
        foreignHost,
        insecureScheme,
        notWritable,
        unpackFailed,
        notWhatWasOffered,
        notNewer,
        swapFailed,
        noChecksum,
        translocated,
        tooLarge,
        checksumMismatch,
        noAppInArchive,
        unreadableVersion,
        // The signature of the release's manifest.
        unreadableSignature,
        malformedRequirement,
        rejected,
        // The system's own failures (network, files), in its words.
        system,
    };

    Kind kind = Kind::system;
    QString message;

    bool operator==(const UpdateError&) const = default;

    // `host` may also be the word "nowhere", which the installer passes when the feed gives no
    // usable link.
    [[nodiscard]] static UpdateError foreignHost(const QString& host)
    {
        return {Kind::foreignHost, QStringLiteral("The feed pointed the download at %1, which is not where the feed lives.").arg(host)};
    }
    [[nodiscard]] static UpdateError insecureScheme(const QString& scheme)
    {
        return {Kind::insecureScheme, QStringLiteral("The feed offered the download over %1 rather than HTTPS.").arg(scheme)};
    }
    [[nodiscard]] static UpdateError notWritable(const QString& folderName)
    {
        return {Kind::notWritable, folderName + QStringLiteral(" cannot be replaced by this user account.")};
    }
    // `detail` follows a finished sentence and a space, so it has to be a sentence of its own; the
    // same goes for `swapFailed` and `rejected`.
    [[nodiscard]] static UpdateError unpackFailed(const QString& detail)
    {
        return {Kind::unpackFailed, QStringLiteral("The download could not be unpacked. ") + detail};
    }
    // Both texts go into one `arg` call, which fills the places in a single pass: a "%2" inside
    // `found` stays as text.
    [[nodiscard]] static UpdateError notWhatWasOffered(const QString& found, const QString& offered)
    {
        return {Kind::notWhatWasOffered,
                QStringLiteral("The download is version %1, but %2 was offered.").arg(found, offered)};
    }
    [[nodiscard]] static UpdateError notNewer(const QString& found, const QString& current)
    {
        return {Kind::notNewer,
                QStringLiteral("The download is version %1, which is not newer than %2.").arg(found, current)};
    }
    [[nodiscard]] static UpdateError swapFailed(const QString& detail)
    {
        return {Kind::swapFailed, QStringLiteral("Quillbarrow could not be replaced. ") + detail};
    }
    // Also covers a checksum that is present but is not 64 hexadecimal digits.
    [[nodiscard]] static UpdateError noChecksum()
    {
        return {Kind::noChecksum, QStringLiteral("The update feed did not carry a checksum for the download.")};
    }
    // Returned when the running copy has no known root or its folder is not a plain release tree,
    // for instance because it holds a file the manifest does not list.
    [[nodiscard]] static UpdateError translocated()
    {
        return {Kind::translocated, QStringLiteral("This copy of Quillbarrow was not installed from a release "
                                                   "archive, so it cannot replace itself.")};
    }
    [[nodiscard]] static UpdateError tooLarge()
    {
        return {Kind::tooLarge, QStringLiteral("The download was far larger than a Quillbarrow release; it was stopped.")};
    }
    [[nodiscard]] static UpdateError checksumMismatch()
    {
        return {Kind::checksumMismatch, QStringLiteral("The download did not match the checksum in the feed.")};
    }
    [[nodiscard]] static UpdateError noAppInArchive()
    {
        return {Kind::noAppInArchive, QStringLiteral("The download did not contain Quillbarrow.")};
    }
    // Also the answer when a correctly signed manifest cannot be read at all.
    [[nodiscard]] static UpdateError unreadableVersion()
    {
        return {Kind::unreadableVersion, QStringLiteral("The downloaded app does not say what version it is.")};
    }
    [[nodiscard]] static UpdateError unreadableSignature(const QString& reason)
    {
        return {Kind::unreadableSignature, QStringLiteral("The downloaded app has no readable signature (%1).").arg(reason)};
    }
    // `reason` stands in brackets inside the sentence, so it is a fragment without a full stop. A
    // build without a signing key ends up here.
    [[nodiscard]] static UpdateError malformedRequirement(const QString& reason)
    {
        return {Kind::malformedRequirement, QStringLiteral("The signing requirement could not be compiled (%1).").arg(reason)};
    }
    [[nodiscard]] static UpdateError rejected(const QString& detail)
    {
        return {Kind::rejected, QStringLiteral("The downloaded app is not signed by Quillbarrow's developer. ") + detail};
    }
    // Passes the text on unchanged; the installer also uses it for sentences of its own, such as
    // the one for a stalled download.
    [[nodiscard]] static UpdateError system(const QString& description) { return {Kind::system, description}; }
};

} // namespace qb
