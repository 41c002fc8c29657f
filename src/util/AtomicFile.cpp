#include "util/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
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
void syncFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

/// The path with its folder as the system finds it, links and ".." resolved in the order the
/// kernel meets them: "share/Quillbarrow/../../sync/x" where "share" is a link leads into the
/// folder above the link's target, not the one above the link. Unchanged when the folder cannot
/// be found (it is missing, or may not be searched).
QByteArray inRealFolder(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real)
        return path;
    QByteArray resolved(real);
    std::free(real);
    if (!resolved.endsWith('/'))
        resolved += '/';
    return resolved + path.mid(slash + 1);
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
        // Whoever reads the path next by its text (a folder's name, the files beside it) must
        // find the folder the kernel finds.
        path = inRealFolder(path);
    }
}

/// Puts the new file in the target's place only where no file is: one step, so a file that
/// turns up in between is never replaced. Where the file system cannot rename that way, a hard
/// link does the same, and the new name is then dropped.
int makeInPlace(const QByteArray& newPath, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, newPath.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(newPath.constData(), target.constData()) != 0)
        return errno;
    ::unlink(newPath.constData());
    return 0;
}

constexpr char unfinishedMark[] = ".quillbarrow-";

/// The target's name as the new file's name holds it: the whole name must stay within what a
/// folder holds, so a long one is cut, never in the middle of a character.
QByteArray cutName(QByteArray name)
{
    const qsizetype room = NAME_MAX - 1 - qsizetype(sizeof unfinishedMark - 1) - 6;
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return name;
}

/// The new file's name beside `target`, but for its last six characters: hidden, and marked as
/// the program's own.
QByteArray newFileStem(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    return folder + '.' + cutName(target.mid(slash + 1)) + unfinishedMark;
}

/// Whether six characters end a new file's name: letters and digits with at least one digit, one
/// capital and one small letter. Words a user might put after the mark ("backup", "before",
/// "old123") never have that shape.
bool isNewFileSuffix(QByteArrayView suffix)
{
    if (suffix.size() != 6)
        return false;
    bool digit = false, upper = false, lower = false;
    for (const char c : suffix) {
        digit = digit || (c >= '0' && c <= '9');
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return digit && upper && lower;
}

/// Makes a new file, owner-only, under `stem` and six random characters of the shape above;
/// answers its descriptor and sets `name`, or -1 with errno set.
int makeNewFile(const QByteArray& stem, QByteArray& name)
{
    static constexpr char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[6];
        do {
            for (char& c : suffix)
                c = characters[QRandomGenerator::system()->bounded(int(sizeof characters - 1))];
        } while (!isNewFileSuffix(QByteArrayView(suffix, 6)));
        name = stem + QByteArray(suffix, 6);
        // Made 0600 from its first byte, so a secret never sits readable by others.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::optional<QString> AtomicFile::unfinishedWriteOf(QStringView fileName)
{
    static const QRegularExpression shape(QStringLiteral("^\\.(.+)\\.quillbarrow-([A-Za-z0-9]{6})$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(fileName);
    if (!match.hasMatch() || !isNewFileSuffix(match.captured(2).toLatin1()))
        return std::nullopt;
    return match.captured(1);
}

QString AtomicFile::nameInNewFile(const QString& targetName)
{
    return QFile::decodeName(cutName(QFile::encodeName(targetName)));
}

std::optional<QString> AtomicFile::fileBehind(const QString& path, int* error)
{
    QByteArray target = QFile::encodeName(path);
    if (const int failure = followLinks(target)) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return QFile::decodeName(target);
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
    m_targetPath = target;
    m_target = QFile::decodeName(target);
    if (refused(Step::open))
        return false;
    QByteArray name;
    m_fd = makeNewFile(newFileStem(target), name);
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
    if (m_onlyMakes) {
        if (const int error = makeInPlace(m_newPath, m_targetPath)) {
            fail(error);
            dropNewFile();
            return false;
        }
    } else if (::rename(m_newPath.constData(), m_targetPath.constData()) != 0) {
        fail(errno);
        dropNewFile();
        return false;
    }
    m_committed = true;
    m_newPath.clear();
    syncFolderOf(m_targetPath);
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
