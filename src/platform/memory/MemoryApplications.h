#pragma once

#include "platform/Applications.h"

#include <QHash>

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
        return installed.contains(identifier) ? QIcon::fromTheme(QStringLiteral("accessories-text-editor"))
                                              : QIcon::fromTheme(QStringLiteral("application-x-executable"));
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
