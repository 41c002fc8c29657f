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

    /// The application whose windows carry this WM_CLASS (instance and class name): the one that
    /// says so by StartupWMClass, else the one whose id is the class or instance name, else one
    /// whose reverse-domain id ends in it (case aside).
    [[nodiscard]] std::optional<Application> find(const QString& instance, const QString& className);

private:
    struct Entry {
        Application application;
        QString wmClass;
    };

    void scan();

    QStringList m_directories;
    std::vector<Entry> m_entries;
    QElapsedTimer m_sinceScan;
};

} // namespace qb
