#pragma once

#include "platform/Workspace.h"
#include "platform/linux/X11ServerClock.h"
#include "platform/linux/DesktopEntries.h"

#include <QAbstractNativeEventFilter>

#include <memory>

struct xcb_connection_t;

namespace qb {

/// The active application on X11: the window `_NET_ACTIVE_WINDOW` names when the window
/// manager keeps it, else the top-level window holding the input focus; named by its WM_CLASS
/// through the installed desktop files, with the process `_NET_WM_PID` gives. Changes are heard
/// as PropertyNotify of `_NET_ACTIVE_WINDOW` on the root window, so without a window manager
/// that keeps it no change is announced. Without an X display no application is ever active.
class X11Workspace : public Workspace, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// `clock` reads the server's time for activations; the clipboard's claims may share it.
    explicit X11Workspace(std::unique_ptr<DesktopEntries> entries = std::make_unique<DesktopEntries>(),
                          std::shared_ptr<X11ServerClock> clock = std::make_shared<X11ServerClock>(),
                          QObject* parent = nullptr);
    ~X11Workspace() override;

    [[nodiscard]] std::optional<Application> activeApplication() const override;
    /// The windows `_NET_CLIENT_LIST` names when the window manager keeps it, else the root
    /// window's mapped children; docks, desktops and windows kept off the task bar left out.
    [[nodiscard]] std::vector<Application> runningApplications() const override;
    /// The desktop file's Icon= from the theme, or the file it names.
    [[nodiscard]] QIcon icon(const QString& identifier) const override;
    [[nodiscard]] std::optional<QString> iconName(const QString& identifier) const override;
    [[nodiscard]] std::optional<Application> desktopFile(const QString& path) const override;

    /// Asks the window manager through `_NET_ACTIVE_WINDOW`, as a pager would; without one,
    /// gives the window the input focus directly.
    bool activate(const Application& application) override;
    /// Whether the application's window still exists.
    [[nodiscard]] bool isRunning(const Application& application) const override;
    /// Whether a compositor owns `_NET_WM_CM_S0`.
    [[nodiscard]] bool isCompositing() const override;
    /// `_NET_WM_DESKTOP` all desktops and `_NET_WM_STATE` sticky, above, skipping the task bar
    /// and pager, written on the unmapped window as the window manager reads them at mapping.
    void dressPanel(quintptr window) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    [[nodiscard]] quint32 activeWindow() const;
    /// Whether the window manager keeps `_NET_ACTIVE_WINDOW`.
    [[nodiscard]] bool activeWindowKept() const;
    /// A window of this process that is not on screen (the overlay once hidden).
    [[nodiscard]] bool isOwnHiddenWindow(quint32 window) const;
    [[nodiscard]] std::optional<Application> applicationOf(quint32 window) const;
    [[nodiscard]] quint32 atom(const char* name) const;
    [[nodiscard]] std::vector<quint32> topLevelWindows() const;
    [[nodiscard]] bool isApplicationWindow(quint32 window) const;
    [[nodiscard]] bool exists(quint32 window) const;
    /// Brings the window to the front and gives it the keyboard.
    void activateWindow(quint32 window);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeAtom = 0;
    quint32 m_supportedAtom = 0;
    quint32 m_pidAtom = 0;
    std::unique_ptr<DesktopEntries> m_entries;
    /// What was last announced, so only a real change is.
    std::optional<Application> m_last;
    /// Activations are stamped with the server's time now: the window manager refuses those
    /// stamped older than the user's last action.
    std::shared_ptr<X11ServerClock> m_clock;
};

} // namespace qb
