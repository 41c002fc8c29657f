#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::desktopFiles {

/// What a desktop file says of its application.
struct Application {
    /// The desktop-file id without ".desktop".
    QString identifier;
    /// Its name in the user's language, else its plain name.
    QString name;
    /// Its Icon= value: a theme icon's name or a file's path.
    QString icon;
    QString wmClass;
};

/// The applications folders of the XDG data folders, the user's first.
[[nodiscard]] QStringList directories();

/// The application a desktop file describes; nothing when the file cannot be read, is not a
/// ".desktop" file or is not of type Application. Its id is its path under the folder of
/// `directories` holding it, "/" written as "-"; a file outside them is known by its own name.
[[nodiscard]] std::optional<Application> read(const QString& path, const QStringList& directories);

/// Every installed application, one per id (the earlier folder's file wins), hidden ones left out.
[[nodiscard]] std::vector<Application> installed(const QStringList& directories);

/// The installed application whose windows carry this WM_CLASS: the one that says so by
/// StartupWMClass, else the one whose id is the class or instance name (case aside).
[[nodiscard]] std::optional<Application> forWindowClass(const std::vector<Application>& installed,
                                                        const QString& instance, const QString& className);

} // namespace qb::desktopFiles
