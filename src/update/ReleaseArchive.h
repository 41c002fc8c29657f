#pragma once

#include "update/ReleaseManifest.h"
#include "update/UpdateError.h"
#include "util/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb {

/// A downloaded release: a zip archive of one folder, "Quillbarrow", laid out like the
/// installed tree. Read in-process with libarchive, never with an outside tool.
namespace ReleaseArchive {

inline const QString topFolder = QStringLiteral("Quillbarrow");

/// The manifest and its signature as the archive carries them.
struct Heads {
    QByteArray manifest;
    std::optional<QByteArray> signature;
};

/// Reads the archive's manifest and signature, and refuses an archive with an entry that could
/// reach outside the folder it is unpacked into or is no plain file or folder (an absolute
/// path, a ".." step, a link, a device): `unpackFailed` naming it. `noAppInArchive` when
/// there is no manifest.
[[nodiscard]] Result<Heads, UpdateError> readHeads(const QString& archive);

/// Writes the files of `manifest` from the archive into `destination`/"Quillbarrow" (which must
/// not exist yet), each checked against its listed size, digest and mode, with the manifest and
/// its signature beside them. Any entry not listed, a listed file missing, or a file not as
/// listed refuses the whole archive: `unpackFailed` naming it. Nothing on failure; what was
/// written stays for the caller to remove.
[[nodiscard]] std::optional<UpdateError> unpack(const QString& archive, const ReleaseManifest& manifest,
                                                const Heads& heads, const QString& destination);

} // namespace ReleaseArchive

} // namespace qb
