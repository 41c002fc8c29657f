#include "clipboard/content/ImageStore.h"

#include "util/AppIdentity.h"
#include "util/AtomicFile.h"
#include "util/PrivateFolder.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Thumbnails are small, but a long history scrolled through at several sizes adds up; past this
// budget the least recently used ones are dropped and simply decoded again when asked for.
constexpr qsizetype thumbnailBudgetBytes = 64 * 1024 * 1024;

QByteArray sha256(const QByteArray& bytes)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()),
                   &length, EVP_sha256(), nullptr) != 1)
        return {};
    digest.truncate(qsizetype(length));
    return digest;
}

/// The natural size scaled down to fit, never enlarged and never below one pixel a side.
QSize fittedSize(QSize natural, QSizeF fitting)
{
    const double w = natural.width();
    const double h = natural.height();
    const double scale = std::min({1.0, fitting.width() / std::max(1.0, w), fitting.height() / std::max(1.0, h)});
    // Floor, with a hair of slack for rounding, so the result never exceeds the size asked for.
    const auto side = [scale](double length) { return std::max(1, int(std::floor(length * scale + 1e-9))); };
    return {side(w), side(h)};
}

void logStoreFailure(const QString& description)
{
    qWarning().noquote() << QStringLiteral("Quillbarrow: could not store an image: %1").arg(description);
}

} // namespace

ImageStore::ImageStore(QString directory)
    : m_directory(std::move(directory))
    , m_thumbnails(thumbnailBudgetBytes)
{
}

ImageStore& ImageStore::shared()
{
    static ImageStore instance;
    return instance;
}

QString ImageStore::defaultDirectory()
{
    return identity::dataFolder() + QStringLiteral("/images");
}

QString ImageStore::path(const StoredImage& image) const
{
    return QDir(m_directory).filePath(image.file);
}

QSize ImageStore::pixelSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Most formats give their size from the header alone, which spares decoding a large image.
    if (const QSize size = reader.size(); size.isValid() && !size.isEmpty())
        return size;
    const QImage image = QImage::fromData(bytes);
    return image.isNull() ? QSize(0, 0) : image.size();
}

QString ImageStore::fileName(const QByteArray& bytes, const QString& type)
{
    return QString::fromLatin1(sha256(bytes).toHex()) + QLatin1Char('.') + StoredImage::fileExtension(type);
}

std::optional<StoredImage> ImageStore::store(const QByteArray& bytes, const QString& type)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    return store(bytes, type, pixelSize(bytes));
}

std::optional<StoredImage> ImageStore::store(const QByteArray& bytes, const QString& type, QSize size)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    const QString name = fileName(bytes, type);
    const QString target = QDir(m_directory).filePath(name);
    // The name is the content's digest: an existing file already holds these very bytes.
    if (!QFileInfo::exists(target)) {
        if (!privateFolder::make(m_directory)) {
            m_lastFailure = QStringLiteral("the folder “%1” could not be created").arg(m_directory);
            logStoreFailure(m_lastFailure);
            return std::nullopt;
        }
        // Never a part of an image under its name: on a full disk nothing is stored at all.
        if (const std::optional<QString> failure = AtomicFile::replace(target, bytes)) {
            m_lastFailure = *failure;
            logStoreFailure(*failure);
            return std::nullopt;
        }
    }
    return StoredImage{type, name, bytes.size(), size.width(), size.height()};
}

std::optional<QImage> ImageStore::thumbnail(const StoredImage& image, QSizeF fitting)
{
    if (!std::isfinite(fitting.width()) || !std::isfinite(fitting.height()) || fitting.width() <= 0
        || fitting.height() <= 0)
        return std::nullopt;
    const QString key = QStringLiteral("%1@%2x%3")
                            .arg(image.file)
                            .arg(qint64(std::trunc(fitting.width())))
                            .arg(qint64(std::trunc(fitting.height())));
    if (const QImage* cached = m_thumbnails.object(key))
        return *cached;

    QImageReader reader(path(image));
    QSize natural = reader.size();
    // Decoders that can scale while decoding (JPEG) then never hold the full-size picture.
    if (natural.isValid() && !natural.isEmpty())
        reader.setScaledSize(fittedSize(natural, fitting));
    QImage scaled = reader.read();
    if (scaled.isNull())
        return std::nullopt;
    if (!natural.isValid() || natural.isEmpty())
        natural = scaled.size();
    if (const QSize size = fittedSize(natural, fitting); scaled.size() != size)
        scaled = scaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qsizetype cost = std::max<qsizetype>(1, scaled.sizeInBytes());
    m_thumbnails.insert(key, new QImage(scaled), cost);
    return scaled;
}

void ImageStore::collectGarbage(const QSet<QString>& keeping)
{
    QDir folder(m_directory);
    if (!folder.exists())
        return;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (keeping.contains(entry.fileName()))
            continue;
        // A link goes by itself; never follow it out of the folder.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

QByteArray pngOf(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace qb
