#pragma once

#include "platform/Applications.h"

#include <QColor>
#include <QHash>
#include <QPixmap>

namespace qb {

/// Running applications and desktop files that tests set by hand.
class MemoryApplications : public Applications {
public:
    std::vector<Running> runningNow;
    /// Desktop files by path.
    QHash<QString, ExcludedApp> files;
    /// The ids of installed applications; the rest get the generic icon.
    QStringList installed;

    [[nodiscard]] std::vector<Running> running() const override { return runningNow; }
    [[nodiscard]] QIcon icon(const QString& identifier) const override
    {
        // A blue square for an installed application, a grey one for the generic icon.
        QPixmap square(32, 32);
        square.fill(installed.contains(identifier) ? QColor(0x30, 0x8C, 0xC6) : QColor(0x9A, 0x9A, 0x9A));
        return QIcon(square);
    }
    [[nodiscard]] std::optional<ExcludedApp> desktopFile(const QString& path) const override
    {
        const auto found = files.constFind(path);
        if (found == files.cend())
            return std::nullopt;
        return *found;
    }
};

} // namespace qb
