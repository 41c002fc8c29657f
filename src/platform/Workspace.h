#pragma once

#include "models/SourceApp.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace qb {

/// The desktop's applications, as far as the program follows them: the one the user is
/// working in, those running, and an installed one's icon. Main thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    /// A running application.
    struct Application {
        /// Its desktop-file id without ".desktop" ("org.gnome.TextEditor"), the program's
        /// identity in settings and history; the window's class name when no installed
        /// desktop file claims it; empty when nothing names it.
        QString identifier;
        /// The name shown for it.
        QString name;
        /// Its process, when the window says which one.
        std::optional<qint64> pid;
        /// The window it was seen in, when it was seen in one: activating it brings that
        /// window back; 0 for none.
        quint64 window = 0;

        bool operator==(const Application&) const = default;
    };

    using QObject::QObject;

    /// The application of the active window, read at the moment of the call; nothing when no
    /// window is active.
    [[nodiscard]] virtual std::optional<Application> activeApplication() const = 0;

    /// The application of every top-level window the user works in, in the order the desktop
    /// lists the windows: one with several windows comes several times.
    [[nodiscard]] virtual std::vector<Application> runningApplications() const = 0;
    /// The icon of the installed application with the id; a generic application icon when none
    /// is installed.
    [[nodiscard]] virtual QIcon icon(const QString& identifier) const = 0;
    /// What the installed application with the id names as its icon (a theme icon's name or a
    /// file's path); nothing when none is installed, empty when it names none.
    [[nodiscard]] virtual std::optional<QString> iconName(const QString& identifier) const
    {
        Q_UNUSED(identifier);
        return std::nullopt;
    }
    /// The application a desktop file describes, without a process; nothing when the file is not
    /// an application's desktop file.
    [[nodiscard]] virtual std::optional<Application> desktopFile(const QString& path) const = 0;

    /// Brings a window of the application to the front and gives it the keyboard; false when
    /// no window of it is found or the desktop takes no such request.
    virtual bool activate(const Application& application)
    {
        Q_UNUSED(application);
        return false;
    }

    /// Whether the application is still there: its window when one is known.
    [[nodiscard]] virtual bool isRunning(const Application& application) const
    {
        Q_UNUSED(application);
        return true;
    }

    /// Whether a compositor draws windows, so a translucent one shows what lies behind it.
    [[nodiscard]] virtual bool isCompositing() const { return true; }

    /// Asks the desktop to keep a panel of ours on every desktop, above other windows and off
    /// the task bar; made before the window is first shown.
    virtual void dressPanel(quintptr window) { Q_UNUSED(window); }

    /// The active application as copies are credited to it; nothing without an identifier.
    [[nodiscard]] std::optional<SourceApp> sourceApp() const
    {
        const std::optional<Application> active = activeApplication();
        if (!active)
            return std::nullopt;
        return SourceApp::make(active->identifier, active->name);
    }

Q_SIGNALS:
    /// Another application became the active one (or none is).
    void activeApplicationChanged();
};

} // namespace qb
