#pragma once

#include "models/ExcludedApp.h"

#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

namespace qb {

/// The desktop's applications as the preferences see them: those running now, and an installed
/// one's icon, named by desktop-file id. Main thread only.
class Applications {
public:
    /// A running application with a window of its own.
    struct Running {
        /// Its desktop-file id without ".desktop"; the window's class name when no installed
        /// desktop file claims it; empty when nothing names it.
        QString identifier;
        /// The name shown for it; empty when it has none.
        QString name;
        /// Its process, when the window says which one.
        std::optional<qint64> pid;

        bool operator==(const Running&) const = default;
    };

    virtual ~Applications() = default;

    /// Every top-level window's application, in the order the desktop lists the windows
    /// (an application with several windows comes several times).
    [[nodiscard]] virtual std::vector<Running> running() const = 0;
    /// The icon of the installed application with the id; a generic application icon when
    /// none is installed.
    [[nodiscard]] virtual QIcon icon(const QString& identifier) const = 0;
    /// The application a desktop file describes (its id and name); nothing when the file is
    /// not an application's desktop file.
    [[nodiscard]] virtual std::optional<ExcludedApp> desktopFile(const QString& path) const = 0;
};

} // namespace qb
