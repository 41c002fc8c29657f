#pragma once

#include <QString>

namespace qb::privateFolder {

// The data folder holds what people copy, passwords included: it and everything in it are the
// owner's alone (folders 0700, files 0600), whatever the umask.

/// Makes the folder when missing (the folders above it as usual, the folder itself owner-only).
/// Answers whether it is there.
bool make(const QString& folder);

/// Takes group and other access away from the folder and from everything in it at any depth.
/// Links are not followed, and nothing that is no folder or regular file is touched.
void tighten(const QString& folder);

/// The access a file in the folder is made with: read and write for the owner.
inline constexpr unsigned fileMode = 0600;

} // namespace qb::privateFolder
