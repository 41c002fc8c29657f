#pragma once

#include "platform/FileManager.h"

namespace qb {

/// The file manager that answers org.freedesktop.FileManager1 on the session bus; without one,
/// the folder opens in whatever the desktop opens folders with.
class FreedesktopFileManager : public FileManager {
public:
    void reveal(const QString& path) override;
    void openFolder(const QString& path) override;
};

} // namespace qb
