#pragma once

#include <QByteArray>
#include <QString>

class QFile;

#include <optional>

namespace qb::importing {

// Another application's files are only ever read when they are regular files: a FIFO, a
// device or a socket at one of their paths would block a survey for good, or never end.

/// The whole of a regular file; nothing for anything else, or for a file that cannot be read.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString& path);

/// Copies a regular file to `to`, a new file with owner-only access (never one already there).
/// False for anything but a regular file, or when the copy cannot be made whole; a partial
/// copy is removed.
[[nodiscard]] bool copyRegularFile(const QString& from, const QString& to);

/// Opens `file` for reading on the regular file at `path`, as the two above open one: without
/// ever waiting in the open. Why it cannot, for the user, when it is anything else or cannot be
/// opened.
[[nodiscard]] std::optional<QString> openRegularFile(QFile& file, const QString& path);

} // namespace qb::importing
