#pragma once

#include "models/StoredImage.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qb {

/// Image copies kept as files named by the SHA-256 of their bytes, so a repeated copy is stored
/// once, with scaled thumbnails cached in memory. Main thread only.
class ImageStore {
public:
    /// The largest image stored, in bytes (32 MiB).
    static constexpr qint64 maxBytes = 33554432;

    /// Nothing is created on disk until the first image is stored.
    explicit ImageStore(QString directory = defaultDirectory());

    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    /// The instance for the run, on the default folder.
    [[nodiscard]] static ImageStore& shared();
    /// The folder "images" in the data folder.
    [[nodiscard]] static QString defaultDirectory();

    [[nodiscard]] const QString& directory() const { return m_directory; }
    /// Where the bytes of a stored image are.
    [[nodiscard]] QString path(const StoredImage& image) const;

    /// The lower-case hexadecimal SHA-256 of the bytes, ".", and the type's extension.
    [[nodiscard]] static QString fileName(const QByteArray& bytes, const QString& type);

    /// The picture's size in pixels, from its header where the format gives it there, or else
    /// by decoding it; empty when the bytes are no picture Qt can read.
    [[nodiscard]] static QSize pixelSize(const QByteArray& bytes);

    /// Writes the bytes unless a file of the same name exists; nothing when the image is empty,
    /// over `maxBytes` or cannot be written.
    [[nodiscard]] std::optional<StoredImage> store(const QByteArray& bytes, const QString& type);
    /// The same, for bytes whose `pixelSize` is known already.
    [[nodiscard]] std::optional<StoredImage> store(const QByteArray& bytes, const QString& type, QSize size);
    /// Why the last image that could not be written was not, in the system's words.
    [[nodiscard]] const QString& lastFailure() const { return m_lastFailure; }

    /// The image scaled down to fit the size (never enlarged); nothing when the file cannot be
    /// read or decoded, or the size is not finite and positive. Cached per file and whole-number size, and served from the cache even
    /// after the file is gone.
    [[nodiscard]] std::optional<QImage> thumbnail(const StoredImage& image, QSizeF fitting);

    /// Deletes every entry of the folder, hidden ones included, whose name is not kept.
    void collectGarbage(const QSet<QString>& keeping);

private:
    QString m_directory;
    QString m_lastFailure;
    QCache<QString, QImage> m_thumbnails;
};

/// The picture in `bytes` (any format Qt reads) as PNG; empty when it cannot be read or written.
[[nodiscard]] QByteArray pngOf(const QByteArray& bytes);

} // namespace qb
