#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

/// The installed applications' desktop files, to name the application a window belongs to.
/// Read on first need, and again on a miss once a while has passed (something may have been
/// installed since).
class DesktopEntries {
public:
    /// An installed application.
    struct Application {
        /// The desktop-file id without ".desktop": the file's path under its applications
        /// folder, "/" written as "-".
        QString identifier;
        /// Its name in the user's language, else its plain name.
        QString name;

        bool operator==(const Application&) const = default;
    };

    /// Folders earlier in the list take precedence for the same id.
    explicit DesktopEntries(QStringList directories = defaultDirectories());

    /// The applications folders of the XDG data folders, the user's first.
    [[nodiscard]] static QStringList defaultDirectories();

    /// The application a desktop file describes; nothing when the file cannot be read, is not a
    /// ".desktop" file or is not of type Application. A file outside the folders is known by its
    /// own name. Its name is its id when it gives none.
    [[nodiscard]] std::optional<Application> read(const QString& path) const;
    /// The Icon= value (a theme icon's name or a file's path) of the installed application with
    /// that id; nothing when none is installed, empty when it names no icon.
    [[nodiscard]] std::optional<QString> icon(const QString& identifier);

    /// The application whose windows carry this WM_CLASS (instance and class name): the one that
    /// says so by StartupWMClass, else the one whose id is the class or instance name, else one
    /// whose reverse-domain id ends in it (case aside).
    [[nodiscard]] std::optional<Application> find(const QString& instance, const QString& className);

private:
    struct Entry {
        Application application;
        QString wmClass;
        QString icon;
    };

    void scan();
    /// The id of the file at the path: its path under the folder holding it, "/" written as "-".
    [[nodiscard]] QString identifier(const QString& path) const;

    QStringList m_directories;
    std::vector<Entry> m_entries;
    QElapsedTimer m_sinceScan;
};

} // namespace qb
