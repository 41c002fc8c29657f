#include "store/DataFile.h"

#include "util/Json.h"
#include "util/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace qb {

DataFile::Read DataFile::read(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {Read::Status::missing, {}};
    // QFile opens a folder without complaint and then reads nothing from it.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {Read::Status::unreadable, {}};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {Read::Status::unreadable, {}};
    return {Read::Status::read, std::move(bytes)};
}

DataFile::Read::Status DataFile::readInPieces(const QString& path, qsizetype pieceBytes,
                                              const std::function<bool(QByteArrayView)>& take)
{
    QFile file(path);
    if (!file.exists())
        return Read::Status::missing;
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return Read::Status::unreadable;
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0 || file.error() != QFileDevice::NoError)
            return Read::Status::unreadable;
        if (got == 0 || !take(QByteArrayView(piece.constData(), got)))
            return Read::Status::read;
    }
}

namespace {

/// Opens the file for an atomic replacement, owner-only from its first byte.
bool openForReplacing(QSaveFile& file)
{
    privateFolder::make(QFileInfo(file.fileName()).absolutePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before a byte is written: the new file takes the old one's place with these permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

/// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
qint64 readUpTo(QFile& file, char* into, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const qint64 got = file.read(into + total, size - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

DataFile::ChangeWriter::ChangeWriter(const QString& path)
    : m_path(path)
    , m_old(path)
{
    m_same = !QFileInfo(path).isDir() && m_old.open(QIODevice::ReadOnly);
}

DataFile::ChangeWriter::~ChangeWriter() = default;

bool DataFile::ChangeWriter::append(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    if (!m_new && m_same) {
        m_compared.resize(bytes.size());
        const qint64 got = readUpTo(m_old, m_compared.data(), bytes.size());
        if (got == bytes.size() && QByteArrayView(m_compared) == bytes) {
            m_matched += got;
            return true;
        }
        m_same = false;
        m_compared = QByteArray();
    }
    if (!m_new && !startWriting())
        return false;
    if (m_new->write(bytes.data(), bytes.size()) != bytes.size()) {
        m_new->cancelWriting();
        m_failed = true;
        return false;
    }
    return true;
}

bool DataFile::ChangeWriter::commit()
{
    if (m_failed)
        return false;
    if (!m_new) {
        char probe = 0;
        if (m_same && readUpTo(m_old, &probe, 1) == 0)
            return true;
        m_same = false;
        if (!startWriting())
            return false;
    }
    m_old.close();
    m_replaced = m_new->commit();
    m_failed = !m_replaced;
    return m_replaced;
}

bool DataFile::ChangeWriter::startWriting()
{
    m_new = std::make_unique<QSaveFile>(m_path);
    if (!openForReplacing(*m_new)) {
        m_failed = true;
        return false;
    }
    // The part found equal comes from the old file, read again: it was not kept.
    if (m_matched > 0) {
        QByteArray piece(std::min<qint64>(m_matched, qint64(1) << 20), Qt::Uninitialized);
        bool copied = m_old.seek(0);
        for (qint64 left = m_matched; copied && left > 0;) {
            const qint64 got = readUpTo(m_old, piece.data(), std::min<qint64>(left, piece.size()));
            copied = got > 0 && m_new->write(piece.constData(), got) == got;
            left -= std::max<qint64>(got, 0);
        }
        if (!copied) {
            m_new->cancelWriting();
            m_failed = true;
            return false;
        }
    }
    return true;
}

bool DataFile::write(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!openForReplacing(file))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString DataFile::damagedCopyName(const QString& stem, const QDateTime& at)
{
    return stem + QStringLiteral("-damaged-") + json::writeDate(at).replace(QLatin1Char(':'), QLatin1Char('-'))
        + QStringLiteral(".json");
}

} // namespace qb
