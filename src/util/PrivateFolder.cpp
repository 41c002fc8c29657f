#include "util/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qb::privateFolder {

bool make(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    struct stat status {};
    return errno == EEXIST && ::stat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void tighten(const QString& folder, const std::function<bool(const QString& name)>& owns)
{
    // By descriptor, folder by folder: a name swapped for a link on the way is never followed.
    // Only the top folder holds what is not all the program's own. The top is followed: a data
    // folder the user made a link (into a sync folder) holds the data where it leads, and that
    // folder is the one others must not read.
    std::vector<int> pending;
    const int top = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return;
    pending.push_back(top);
    while (!pending.empty()) {
        const int fd = pending.back();
        pending.pop_back();
        const bool mixed = fd == top;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && (status.st_mode & 077))
            ::fchmod(fd, status.st_mode & 0700);
        DIR* listing = ::fdopendir(fd);
        if (!listing) {
            ::close(fd);
            continue;
        }
        while (const dirent* item = ::readdir(listing)) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (mixed && !owns(QFile::decodeName(name)))
                continue;
            struct stat entry {};
            if (::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(entry.st_mode)) {
                const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    pending.push_back(child);
            } else if (S_ISREG(entry.st_mode) && (entry.st_mode & 077)) {
                ::fchmodat(fd, name, entry.st_mode & 0700, 0);
            }
        }
        ::closedir(listing);
    }
}

} // namespace qb::privateFolder
