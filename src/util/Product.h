#pragma once

#include <QString>

namespace qb::product {

/// The reverse-domain prefix that names the program's queues and keychain services.
inline const QString reverseDomain = QStringLiteral("app.quillbarrow");

/// The folder that holds the program's files: "Quillbarrow" in the user's data folder.
[[nodiscard]] QString dataFolder();

} // namespace qb::product
