/*
 * Turns the windows of an X display into a list of applications, and desktop-file identifiers into
 * icons and names. The constructor borrows Qt's xcb connection, and running() asks the server for
 * the windows, filters them, then matches each window's class against the installed desktop files.
 * icon() and desktopFile() read desktop files and need no X connection. Nothing is cached between
 * calls, so each answer reflects the display and the directories at that moment.
 */
#include "platform/linux/X11Applications.h"

#include "platform/linux/DesktopFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStyle>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qb {

namespace {

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
// xcb hands out replies allocated with malloc, which the caller must free, so the deleter is
// std::free and not delete.
template <class Reply> Owned<Reply> owned(Reply* reply) { return Owned<Reply>(reply, &std::free); }

// The limit `longs` counts 32-bit units: the default 1024 reads at most 4096 bytes, and a longer
// property is cut there.
Owned<xcb_get_property_reply_t> windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                               xcb_atom_t type, quint32 longs = 1024)
{
    // A window can close between being listed and being asked; the error is dropped and shows only
    // as a null reply.
    return owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
}

/// The 32-bit values of a property; none when it is missing or of another format.
std::vector<quint32> values(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes make 3 values. The values are copied out, so the reply may
    // be freed afterwards.
    return {data, data + xcb_get_property_value_length(reply) / 4};
}

} // namespace

X11Applications::X11Applications(QStringList directories) : m_directories(std::move(directories))
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without a connection m_connection stays null; running() checks it before calling any helper
    // that talks to the server.
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

QStringList X11Applications::directories() const
{
    // An empty list means the default directories, so it cannot be used to ask for none.
    return m_directories.isEmpty() ? desktopFiles::directories() : m_directories;
}

quint32 X11Applications::atom(const char* name) const
{
    // The 0 lets the server create an unknown name, so None comes back only when the request
    // fails. Each call is a round trip.
    const auto reply = owned(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<quint32> X11Applications::windows() const
{
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const std::vector<quint32> supported =
        values(windowProperty(m_connection, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096).get());
    // Once the hint is announced its list is final: an empty one is returned as it is, without
    // trying the window tree.
    if (std::find(supported.begin(), supported.end(), clientList) != supported.end())
        return values(windowProperty(m_connection, m_root, clientList, XCB_ATOM_WINDOW, 65536).get());

    // No window manager keeps a list: the mapped top-level windows, bottom to top.
    std::vector<quint32> out;
    const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return out;
    // This array lies inside the tree reply, which must outlive the loop.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = owned(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        // Override-redirect windows are ones such as menus and tooltips that bypass the window
        // manager.
        if (attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            out.push_back(children[i]);
    }
    return out;
}

bool X11Applications::isApplicationWindow(quint32 window) const
{
    const std::vector<quint32> types =
        values(windowProperty(m_connection, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM).get());
    // A window may name several types; either of these anywhere in its list excludes it, while a
    // window with no type passes.
    for (const char* name : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"})
        if (std::find(types.begin(), types.end(), atom(name)) != types.end())
            return false;
    const std::vector<quint32> states =
        values(windowProperty(m_connection, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM).get());
    return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
}

std::vector<Applications::Running> X11Applications::running() const
{
    std::vector<Running> out;
    if (!m_connection)
        return out;
    const std::vector<desktopFiles::Application> installed = desktopFiles::installed(directories());
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (const quint32 window : windows()) {
        const auto wmClass = windowProperty(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
        const int length = wmClass ? xcb_get_property_value_length(wmClass.get()) : 0;
        // The length is tested first, which spares windows without a class the further round
        // trips.
        if (length <= 0 || !isApplicationWindow(window))
            continue;
        // Two strings, each ended by a NUL: the instance name, then the class name.
        const QByteArray raw(static_cast<const char*>(xcb_get_property_value(wmClass.get())), length);
        // For "xterm\0XTerm\0" the split gives "xterm", "XTerm" and an empty tail; value() yields
        // an empty array if the class part is absent.
        const QList<QByteArray> parts = raw.split('\0');
        const QString instance = QString::fromLocal8Bit(parts.value(0));
        const QString className = QString::fromLocal8Bit(parts.value(1));
        Running application;
        if (const auto found = desktopFiles::forWindowClass(installed, instance, className)) {
            application.identifier = found->identifier;
            application.name = found->name;
        } else {
            // With no matching desktop file the name is left unset and the window's own class
            // serves as identifier.
            application.identifier = className.isEmpty() ? instance : className;
        }
        const std::vector<quint32> pid = values(windowProperty(m_connection, window, pidAtom, XCB_ATOM_CARDINAL).get());
        if (!pid.empty() && pid.front() != 0)
            application.pid = pid.front();
        // An application with two windows is listed twice; duplicates are not merged here.
        out.push_back(std::move(application));
    }
    return out;
}

QIcon X11Applications::icon(const QString& identifier) const
{
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                           QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
    for (const desktopFiles::Application& application : desktopFiles::installed(directories())) {
        if (application.identifier != identifier)
            continue;
        // The first entry with this identifier decides, even when it has no icon.
        if (application.icon.isEmpty())
            return generic;
        // An icon is either an absolute file path or a theme name, and the two need different
        // lookups.
        if (QFileInfo(application.icon).isAbsolute())
            return QFileInfo::exists(application.icon) ? QIcon(application.icon) : generic;
        return QIcon::fromTheme(application.icon, generic);
    }
    return generic;
}

std::optional<ExcludedApp> X11Applications::desktopFile(const QString& path) const
{
    const std::optional<desktopFiles::Application> application = desktopFiles::read(path, directories());
    if (!application)
        return std::nullopt;
    // This is the same identifier field running() reports for a matched window, so the two can be
    // compared.
    return ExcludedApp{application->identifier, application->name};
}

} // namespace qb
