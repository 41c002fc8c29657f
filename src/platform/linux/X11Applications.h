#pragma once

#include "platform/Applications.h"

#include <QStringList>

struct xcb_connection_t;

namespace qb {

/// The applications of the X display: the windows `_NET_CLIENT_LIST` names when the window
/// manager keeps it, else the root window's mapped children; each named by its WM_CLASS
/// through the installed desktop files, with the process `_NET_WM_PID` gives. Docks, desktops
/// and windows kept off the task bar are not applications the user works in and are left out.
/// Without an X display nothing runs.
class X11Applications : public Applications {
public:
    explicit X11Applications(QStringList directories = {});

    [[nodiscard]] std::vector<Running> running() const override;
    [[nodiscard]] QIcon icon(const QString& identifier) const override;
    [[nodiscard]] std::optional<ExcludedApp> desktopFile(const QString& path) const override;

private:
    [[nodiscard]] QStringList directories() const;
    [[nodiscard]] quint32 atom(const char* name) const;
    [[nodiscard]] std::vector<quint32> windows() const;
    [[nodiscard]] bool isApplicationWindow(quint32 window) const;

    QStringList m_directories;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};

} // namespace qb
