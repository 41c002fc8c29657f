#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qb {

/// Whole-file reads and atomic writes of the files in the data folder.
class DataFile {
public:
    /// What reading a file found.
    struct Read {
        enum class Status {
            /// No file by that name: the normal state before the first save.
            missing,
            /// Something is there but its bytes could not be had (a folder, no permission, an I/O error).
            unreadable,
            read,
        };
        Status status = Status::missing;
        QByteArray bytes;
    };

    /// Reads the whole file, telling a missing file from one that cannot be read.
    [[nodiscard]] static Read read(const QString& path);

    /// Creates the file's folder when missing (owner-only), then replaces the file in one step, so
    /// a reader (or a crash) never meets a half-written file; the file is the owner's alone.
    /// Answers whether the new bytes are in place.
    static bool write(const QByteArray& bytes, const QString& path);

    /// The name of a copy of a damaged file: `stem`, "-damaged-", the time in UTC to the second
    /// with every ":" turned into "-", then ".json" (e.g. config-damaged-2025-01-31T09-15-42Z.json).
    [[nodiscard]] static QString damagedCopyName(const QString& stem, const QDateTime& at);
};

} // namespace qb
