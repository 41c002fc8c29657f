#pragma once

#include <QString>

namespace qb {

/// The desktop's file manager, for showing the user where a file of ours is.
class FileManager {
public:
    virtual ~FileManager() = default;

    /// Opens a window on the file's folder with the file selected, or at least on its folder.
    virtual void reveal(const QString& path) = 0;
    /// Opens a window on the folder.
    virtual void openFolder(const QString& path) = 0;
};

} // namespace qb
