#pragma once

#include <QString>

#include <functional>

namespace qb::privateFolder {

// The data folder holds what people copy, passwords included: it and everything in it are the
// owner's alone (folders 0700, files 0600), whatever the umask.

/// Makes the folder when missing (the folders above it as usual, the folder itself owner-only).
/// Answers whether it is there.
bool make(const QString& folder);

/// Takes group and other access away from the folder and from what `owns` names among what it
/// holds: a file so named, and a folder so named with everything in it at any depth. Everything
/// else in the folder is left as it is. A folder that is itself a link is the one it leads to,
/// where the data lives; links inside it are not followed, and nothing that is no folder or
/// regular file is touched.
void tighten(const QString& folder, const std::function<bool(const QString& name)>& owns);

/// The access a file in the folder is made with: read and write for the owner.
inline constexpr unsigned fileMode = 0600;

} // namespace qb::privateFolder
