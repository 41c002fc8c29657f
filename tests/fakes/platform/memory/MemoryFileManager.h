#pragma once

#include "platform/FileManager.h"

#include <QStringList>

namespace qb {

/// Keeps what it was asked to show, in order, for tests to read.
class MemoryFileManager : public FileManager {
public:
    void reveal(const QString& path) override { revealed.append(path); }
    void openFolder(const QString& path) override { opened.append(path); }

    QStringList revealed;
    QStringList opened;
};

} // namespace qb
