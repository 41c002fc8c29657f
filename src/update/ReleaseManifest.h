#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qb {

/// The list of a release tree's files, "manifest.json" at the tree's top: every file with its
/// size, SHA-256 digest and mode. "manifest.sig" beside it is the manifest's Ed25519
/// signature. A tree holding exactly what its manifest lists is one the program may replace.
struct ReleaseManifest {
    struct File {
        /// Relative to the tree's top, "/" between names.
        QString path;
        /// 64 lower-case hexadecimal digits.
        QString sha256;
        qint64 size = 0;
        /// Permission bits only (at most 0777).
        int mode = 0644;

        bool operator==(const File&) const = default;
    };

    static inline const QString fileName = QStringLiteral("manifest.json");
    static inline const QString signatureName = QStringLiteral("manifest.sig");
    /// What every release of this program names itself.
    static inline const QString identifier = QStringLiteral("app.quillbarrow");

    QString application;
    QString version;
    std::vector<File> files;

    bool operator==(const ReleaseManifest&) const = default;

    /// Reads a manifest strictly: every file needs a relative path without "." or ".."
    /// steps (listed once, never the manifest or its signature), a digest, a size and a mode.
    /// Answers nothing, with the reason in `error`, for anything else.
    [[nodiscard]] static std::optional<ReleaseManifest> read(const QByteArray& bytes, QString* error = nullptr);
    [[nodiscard]] QByteArray write() const;

    [[nodiscard]] const File* find(const QString& path) const;
    /// Whether `path` is one of the files or a folder holding one.
    [[nodiscard]] bool holds(const QString& path) const;
    /// Whether `path` is a safe relative path: no empty, "." or ".." step, not absolute.
    [[nodiscard]] static bool isPlainPath(const QString& path);
};

} // namespace qb
