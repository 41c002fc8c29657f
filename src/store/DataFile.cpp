/*
 * Reads files whole or in pieces, and writes them through AtomicFile, whose commit puts the new
 * bytes in place. Reads first ask presenceOf, which tells a missing file from one that cannot be
 * read. ChangeWriter compares the pieces given to append with the old file; at the first
 * difference startWriting copies the equal part into a new file, and later pieces go straight
 * there until commit. The remaining functions explain links behind which no file can be made and
 * choose names for copies of damaged files.
 */
#include "store/DataFile.h"

#include "util/AtomicFile.h"
#include "util/Json.h"
#include "util/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

/// Whether a file is at `path`, links followed. A link to a file not made yet leads to nothing
/// to read, as a missing file does: the first save makes that file (QFile::exists answers true
/// for such a link, and the file then could not be opened).
DataFile::Read::Status presenceOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return DataFile::Read::Status::read;
    // ENOTDIR means something above the file in its path is no folder, so no file can be there.
    // Other errors, such as a refused permission, leave open whether a file exists, so they must
    // not pass for a missing one.
    return errno == ENOENT || errno == ENOTDIR ? DataFile::Read::Status::missing : DataFile::Read::Status::unreadable;
}

} // namespace

DataFile::Read DataFile::read(const QString& path)
{
    QFile file(path);
    if (const Read::Status presence = presenceOf(path); presence != Read::Status::read)
        return {presence, {}};
    // QFile opens a folder without complaint and then reads nothing from it.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {Read::Status::unreadable, {}};
    QByteArray bytes = file.readAll();
    // readAll hands back what it got before an error, so without this check a part of the file
    // would pass for the whole.
    if (file.error() != QFileDevice::NoError)
        return {Read::Status::unreadable, {}};
    return {Read::Status::read, std::move(bytes)};
}

// One buffer serves every piece, so the view given to `take` holds good only during that call.
// Stopping early also answers `read`: a caller whose `take` answers false has to remember that
// itself. `pieceBytes` must be above zero, or the first read gets nothing and the file seems
// empty.
DataFile::Read::Status DataFile::readInPieces(const QString& path, qsizetype pieceBytes,
                                              const std::function<bool(QByteArrayView)>& take)
{
    QFile file(path);
    if (const Read::Status presence = presenceOf(path); presence != Read::Status::read)
        return presence;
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

/// Opens the file for an atomic replacement, owner-only from its first byte. A folder that
/// cannot be made shows itself as the failure to open the file in it.
bool openForReplacing(AtomicFile& file, const QString& path)
{
    privateFolder::make(QFileInfo(path).absolutePath());
    return file.open();
}

/// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
qint64 readUpTo(QFile& file, char* into, qint64 size)
{
    // A single read may give fewer bytes than asked for before the end, so it is repeated until
    // `size` is reached or nothing more comes.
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

/// Says why, when the caller asked, and answers false.
bool failWith(QString* failure, const QString& why)
{
    if (failure)
        *failure = why;
    return false;
}

} // namespace

// While m_same holds, m_old is open and every piece so far equalled its bytes. With no old file to
// open it starts false, and the first append or commit goes straight to writing.
DataFile::ChangeWriter::ChangeWriter(const QString& path, Replacing replacing)
    : m_path(path)
    , m_old(path)
    , m_replacing(replacing)
{
    // A file that may only be made is never compared: one found there is no file of the program's.
    m_same = replacing == Replacing::replaces && !QFileInfo(path).isDir() && m_old.open(QIODevice::ReadOnly);
}

// Defined here because AtomicFile is only declared in the header, and unique_ptr needs the whole
// type to delete it.
DataFile::ChangeWriter::~ChangeWriter() = default;

// Failure is final: m_failed makes every later append and commit answer false, and the first
// reason is kept.
bool DataFile::ChangeWriter::fail(const QString& failure)
{
    if (m_new)
        m_new->cancel();
    m_failed = true;
    m_failure = failure;
    return false;
}

bool DataFile::ChangeWriter::append(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    if (!m_new && m_same) {
        m_compared.resize(bytes.size());
        const qint64 got = readUpTo(m_old, m_compared.data(), bytes.size());
        // Only whole equal pieces count. With pieces of 4 and 4 bytes where the second differs,
        // m_matched stays 4: startWriting copies those 4 from the old file, and the second piece
        // is then written below in full.
        if (got == bytes.size() && QByteArrayView(m_compared) == bytes) {
            m_matched += got;
            return true;
        }
        m_same = false;
        m_compared = QByteArray();
    }
    if (!m_new && !startWriting())
        return false;
    if (!m_new->write(bytes))
        return fail(m_new->errorString());
    return true;
}

bool DataFile::ChangeWriter::commit()
{
    if (m_failed)
        return false;
    if (!m_new) {
        char probe = 0;
        // Equal pieces may be just the beginning of a longer old file. With "abcd" on disk and
        // "abc" appended, the probe reads "d" and answers 1, so the file is rewritten from its
        // first 3 bytes.
        if (m_same && readUpTo(m_old, &probe, 1) == 0)
            return true;
        m_same = false;
        if (!startWriting())
            return false;
    }
    m_old.close();
    if (!m_new->commit()) {
        // Only EEXIST means another file was there first; any other error is a plain failure to
        // write.
        m_foundFileThere = m_replacing == Replacing::onlyMakes && m_new->error() == EEXIST;
        return fail(m_new->errorString());
    }
    m_replaced = true;
    return true;
}

bool DataFile::ChangeWriter::startWriting()
{
    m_new = std::make_unique<AtomicFile>(m_path);
    if (m_replacing == Replacing::onlyMakes)
        m_new->onlyMake();
    if (!openForReplacing(*m_new, m_path))
        return fail(m_new->errorString());
    // The part found equal comes from the old file, read again: it was not kept.
    if (m_matched > 0) {
        // At most 1 MiB is held at a time: 2.5 MiB found equal is copied as 1, 1 and 0.5 MiB.
        QByteArray piece(std::min<qint64>(m_matched, qint64(1) << 20), Qt::Uninitialized);
        // Comparing left the old file's position past the equal part, so reading has to begin
        // again at the start.
        if (!m_old.seek(0))
            return fail(m_old.errorString());
        for (qint64 left = m_matched; left > 0;) {
            const qint64 got = readUpTo(m_old, piece.data(), std::min<qint64>(left, piece.size()));
            // Getting nothing here means the old file has become shorter since it was compared;
            // going on would leave a gap in the new one.
            if (got <= 0)
                return fail(m_old.errorString());
            if (!m_new->write(QByteArrayView(piece.constData(), got)))
                return fail(m_new->errorString());
            left -= got;
        }
    }
    return true;
}

bool DataFile::write(const QByteArray& bytes, const QString& path, QString* failure)
{
    AtomicFile file(path);
    if (openForReplacing(file, path) && file.write(bytes) && file.commit())
        return true;
    return failWith(failure, file.errorString());
}

bool DataFile::copy(const QString& from, const QString& to, QString* failure)
{
    AtomicFile file(to);
    if (!openForReplacing(file, to))
        return failWith(failure, file.errorString());
    const Read::Status read =
        readInPieces(from, copyPieceBytes, [&](QByteArrayView piece) { return file.write(piece); });
    if (read != Read::Status::read)
        return failWith(failure, QStringLiteral("“%1” could not be read").arg(QFileInfo(from).fileName()));
    // Reached only when the source gave no read error, so one that fails part way never takes the
    // place of `to`.
    if (!file.commit())
        return failWith(failure, file.errorString());
    return true;
}

bool DataFile::linksToNothingYet(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return false;
    // isSymLink looks at the link itself, so it answers true even when the target is missing. Only
    // the folder directly above is asked, not those further up.
    return QFileInfo(path).isSymLink() || QFileInfo(QFileInfo(path).absolutePath()).isSymLink();
}

namespace {

/// Why no file can be made in `folder`, a link, as a clause for the user; nothing when one can.
std::optional<QString> folderLinkThatCannotBeMade(const QString& folder)
{
    int error = 0;
    const std::optional<QString> behind = AtomicFile::fileBehind(folder, &error);
    if (!behind)
        return QStringLiteral("its folder “%1” is a link that leads nowhere (%2)")
            .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    struct stat status {};
    if (::stat(QFile::encodeName(*behind).constData(), &status) != 0)
        return errno == EACCES
            ? QStringLiteral("its folder “%1” links to “%2”, which Quillbarrow may not open").arg(folder, *behind)
            : QStringLiteral("its folder “%1” links to “%2”, which does not exist").arg(folder, *behind);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("its folder “%1” links to “%2”, which is a file, not a folder").arg(folder, *behind);
    // Making a file in a folder takes both the right to write to it and the right to pass through
    // it.
    if (::access(QFile::encodeName(*behind).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("its folder “%1” links to “%2”, which Quillbarrow may not write to").arg(folder, *behind);
    return std::nullopt;
}

} // namespace

std::optional<QString> DataFile::linkThatCannotBeMade(const QString& path)
{
    if (!QFileInfo(path).isSymLink()) {
        const QString folder = QFileInfo(path).absolutePath();
        // A file already there needs no making, so the folder's link matters only while the file
        // is missing.
        if (QFileInfo(folder).isSymLink() && !QFileInfo::exists(path))
            return folderLinkThatCannotBeMade(folder);
        return std::nullopt;
    }
    int error = 0;
    const std::optional<QString> behind = AtomicFile::fileBehind(path, &error);
    if (!behind)
        return QStringLiteral("it is a link that leads nowhere (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    const QFileInfo target(*behind);
    if (target.exists())
        return std::nullopt;
    // What counts is the folder of the file at the end of the links, not the folder the link lies
    // in.
    const QString folder = target.absolutePath();
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return errno == EACCES ? QStringLiteral("it links to “%1”, in a folder Quillbarrow may not open").arg(*behind)
                               : QStringLiteral("it links to “%1”, whose folder does not exist").arg(*behind);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it links to “%1”, where “%2” is a file, not a folder").arg(*behind, folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("it links to “%1”, in a folder Quillbarrow may not write to").arg(*behind);
    return std::nullopt;
}

QString DataFile::damagedCopyName(const QString& stem, const QDateTime& at)
{
    return stem + QStringLiteral("-damaged-") + json::writeDate(at).replace(QLatin1Char(':'), QLatin1Char('-'))
        + QStringLiteral(".json");
}

QString DataFile::freeDamagedCopyPath(const QString& folder, const QString& stem, const QDateTime& at)
{
    const QDir dir(folder);
    const QString name = damagedCopyName(stem, at);
    QString path = dir.filePath(name);
    const QString base = name.chopped(5); // without ".json"
    // exists answers false for a link that leads nowhere, so links are asked about separately;
    // otherwise such a name would count as free. When "x.json" and "x-2.json" are taken, the
    // answer is "x-3.json".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json"));
    return path;
}

} // namespace qb
