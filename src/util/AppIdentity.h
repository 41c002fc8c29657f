#pragma once

#include <QString>

namespace qb::identity {

/// The product's name as the user reads it; also the data folder's name and the log prefix.
inline constexpr char productName[] = "Quillbarrow";

/// The reverse-domain prefix of every system-facing name the program owns
/// (keyring services, queue labels, bus names).
inline constexpr char reverseDomainPrefix[] = "app.quillbarrow";

/// The prefix followed by `suffix` (which starts with its own "."), e.g. "app.quillbarrow.secrets".
[[nodiscard]] QString qualified(QStringView suffix);

/// The folder that holds the configuration, history, images and vault files.
[[nodiscard]] QString dataFolder();

} // namespace qb::identity
