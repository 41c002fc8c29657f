#include "util/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

std::mutex faultLock;
std::shared_ptr<const AtomicFile::Fault> currentFault;

std::shared_ptr<const AtomicFile::Fault> fault()
{
    const std::lock_guard lock(faultLock);
    return currentFault;
}

/// The folder's entry for the new name reaches the disk too; a folder that cannot be synced
/// still holds the new file, so this is done as well as it can be and not reported.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

/// Follows links as the kernel would, to the file the last of them names (which need not exist
/// yet: it is then made). Answers the error number when the links lead round or cannot be read.
int followLinks(QByteArray& path)
{
    // As many as the kernel itself follows before it gives up on a path.
    constexpr int mostLinks = 40;
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return 0;
        if (followed == mostLinks)
            return ELOOP;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), link.data(), std::size_t(link.size()));
        if (length < 0)
            return errno;
        if (length >= link.size())
            return ENAMETOOLONG;
        link.truncate(length);
        if (link.startsWith('/')) {
            path = link;
        } else {
            // A relative link is read from the folder that holds it.
            const qsizetype slash = path.lastIndexOf('/');
            path = (slash < 0 ? QByteArray() : path.left(slash + 1)) + link;
        }
    }
}

constexpr char unfinishedMark[] = ".quillbarrow-";

/// The template for the new file beside `target`: hidden, and marked as the program's own.
QByteArray newFileTemplate(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray name = target.mid(slash + 1);
    // The whole name must stay within what a folder holds; a long one is cut, never in the
    // middle of a character.
    const qsizetype room = NAME_MAX - 1 - qsizetype(sizeof unfinishedMark - 1) - 6;
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return folder + '.' + name + unfinishedMark + "XXXXXX";
}

} // namespace

bool AtomicFile::isUnfinished(QStringView fileName)
{
    static const QRegularExpression shape(QStringLiteral("^\\..+\\.quillbarrow-[A-Za-z0-9]{6}$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return shape.match(fileName).hasMatch();
}

AtomicFile::AtomicFile(QString path, Access access)
    : m_path(std::move(path))
    , m_access(access)
{
}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        dropNewFile();
}

void AtomicFile::setFault(Fault fault)
{
    const std::lock_guard lock(faultLock);
    currentFault = fault ? std::make_shared<const Fault>(std::move(fault)) : nullptr;
}

bool AtomicFile::refused(Step step)
{
    if (const std::shared_ptr<const Fault> f = fault()) {
        if (const int error = (*f)(step, m_target.isEmpty() ? m_path : m_target)) {
            fail(error);
            return true;
        }
    }
    return false;
}

void AtomicFile::fail(int error)
{
    if (m_error == 0)
        m_error = error ? error : EIO;
}

QString AtomicFile::errorString() const
{
    return m_error ? QString::fromLocal8Bit(std::strerror(m_error)) : QString();
}

bool AtomicFile::open()
{
    if (m_fd >= 0 || m_committed || failed())
        return false;
    // Written through links, as an editor would: they stay and the file they lead to changes.
    QByteArray target = QFile::encodeName(m_path);
    if (const int error = followLinks(target)) {
        fail(error);
        return false;
    }
    m_target = QFile::decodeName(target);
    if (refused(Step::open))
        return false;
    QByteArray name = newFileTemplate(target);
    // Made 0600 from its first byte, so a secret never sits readable by others.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    m_newPath = name;
    if (m_access == Access::shared && ::fchmod(m_fd, 0644) != 0) {
        fail(errno);
        dropNewFile();
        return false;
    }
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_fd < 0 || failed())
        return false;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (refused(Step::write)) {
            dropNewFile();
            return false;
        }
        const ssize_t wrote = ::write(m_fd, at, size_t(left));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            dropNewFile();
            return false;
        }
        // A short write is followed by another, which then tells why the rest does not fit.
        at += wrote;
        left -= wrote;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0 || failed())
        return false;
    // A full disk may only show itself when the data reaches it: the sync and the close are
    // answered like the writes.
    if (refused(Step::sync)) {
        dropNewFile();
        return false;
    }
    if (::fsync(m_fd) != 0) {
        fail(errno);
        dropNewFile();
        return false;
    }
    const int fd = std::exchange(m_fd, -1);
    if (refused(Step::close)) {
        ::close(fd);
        dropNewFile();
        return false;
    }
    if (::close(fd) != 0) {
        fail(errno);
        dropNewFile();
        return false;
    }
    if (refused(Step::rename)) {
        dropNewFile();
        return false;
    }
    if (::rename(m_newPath.constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(errno);
        dropNewFile();
        return false;
    }
    m_committed = true;
    m_newPath.clear();
    syncFolderOf(m_target);
    return true;
}

void AtomicFile::cancel()
{
    dropNewFile();
}

void AtomicFile::dropNewFile()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_newPath.isEmpty())
        ::unlink(std::exchange(m_newPath, QByteArray()).constData());
}

std::optional<QString> AtomicFile::replace(const QString& path, QByteArrayView bytes, Access access)
{
    AtomicFile file(path, access);
    if (file.open() && file.write(bytes) && file.commit())
        return std::nullopt;
    return file.errorString();
}

} // namespace qb
