#include "import/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::importing {

namespace {

/// A descriptor closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

const QString notAFile = QStringLiteral("It is not a file: a folder, a pipe or a device cannot be read as one.");

/// Opens a regular file for reading, or gives -1 with the reason in `why`. The path is looked
/// at before it is opened, so a device is never opened at all; the open itself does not wait
/// (a FIFO swapped in between the two answers at once), and what was opened is checked again.
int openRegular(const QString& path, QString* why = nullptr)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return refuse(qt_error_string(errno));
    if (!S_ISREG(before.st_mode))
        return refuse(notAFile);
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return refuse(qt_error_string(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return refuse(notAFile);
    return fd.release();
}

/// Reads up to `size` bytes, retrying interrupted reads; the count read, or -1.
ssize_t readSome(int fd, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool writeAll(int fd, const char* from, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, from, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        from += put;
        size -= std::size_t(put);
    }
    return true;
}

constexpr std::size_t chunk = 1 << 16;

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path)
{
    const Descriptor fd(openRegular(path));
    if (fd.get() < 0)
        return std::nullopt;
    QByteArray bytes;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(chunk));
        const ssize_t got = readSome(fd.get(), bytes.data() + at, chunk);
        if (got < 0)
            return std::nullopt;
        bytes.resize(at + got);
        if (got == 0)
            return bytes;
    }
}

std::optional<QString> openRegularFile(QFile& file, const QString& path)
{
    QString why;
    Descriptor fd(openRegular(path, &why));
    if (fd.get() < 0)
        return why;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return file.errorString();
    fd.release();
    return std::nullopt;
}

bool copyRegularFile(const QString& from, const QString& to)
{
    const Descriptor source(openRegular(from));
    if (source.get() < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    const Descriptor copy(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (copy.get() < 0)
        return false;
    char buffer[chunk];
    for (;;) {
        const ssize_t got = readSome(source.get(), buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 || !writeAll(copy.get(), buffer, std::size_t(got))) {
            ::unlink(target.constData());
            return false;
        }
    }
}

} // namespace qb::importing
