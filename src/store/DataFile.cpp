#include "store/DataFile.h"

#include "util/Json.h"
#include "util/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool DataFile::write(const QByteArray& bytes, const QString& path)
{
    privateFolder::make(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before a byte is written: the new file takes the old one's place with these permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
