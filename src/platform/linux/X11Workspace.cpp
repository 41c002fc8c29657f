#include "platform/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qb {

namespace {

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply> Owned<Reply> owned(Reply* reply) { return Owned<Reply>(reply, &std::free); }

/// The window's property of that type, or nothing (an empty reply) when it has none.
Owned<xcb_get_property_reply_t> windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, quint32 longs = 1024)
{
    return owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
}

/// The first CARDINAL or WINDOW of a 32-bit property; 0 for none.
quint32 firstValue(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply));
}

} // namespace

X11Workspace::X11Workspace(std::unique_ptr<DesktopEntries> entries, QObject* parent)
    : Workspace(parent), m_entries(std::move(entries))
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeAtom = atom("_NET_ACTIVE_WINDOW");
    m_supportedAtom = atom("_NET_SUPPORTED");
    m_pidAtom = atom("_NET_WM_PID");
    // Add property changes to what this connection hears of the root window, keeping the rest.
    const auto attributes =
        owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_last = activeApplication();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Workspace::~X11Workspace()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

quint32 X11Workspace::atom(const char* name) const
{
    const auto reply = owned(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool X11Workspace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != m_root || notify->atom != m_activeAtom)
        return false;
    std::optional<Application> now = activeApplication();
    if (now != m_last) {
        m_last = std::move(now);
        Q_EMIT activeApplicationChanged();
    }
    return false;
}

bool X11Workspace::activeWindowKept() const
{
    const auto supported = windowProperty(m_connection, m_root, m_supportedAtom, XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, m_activeAtom) != atoms + count;
}

quint32 X11Workspace::activeWindow() const
{
    if (activeWindowKept())
        return firstValue(windowProperty(m_connection, m_root, m_activeAtom, XCB_ATOM_WINDOW).get());

    // No window manager that keeps it: the window with the input focus, up to the nearest
    // one that names its application.
    const auto focus = owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    while (window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != m_root) {
        const auto wmClass = windowProperty(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
        if (wmClass && xcb_get_property_value_length(wmClass.get()) > 0)
            return window;
        const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        window = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    return 0;
}

std::optional<Workspace::Application> X11Workspace::applicationOf(quint32 window) const
{
    if (window == 0)
        return std::nullopt;
    const auto wmClass = windowProperty(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
    const int length = wmClass ? xcb_get_property_value_length(wmClass.get()) : 0;
    if (!wmClass || length <= 0)
        return std::nullopt;
    // Two strings, each ended by a NUL: the instance name, then the class name.
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(wmClass.get())), length);
    const QList<QByteArray> parts = raw.split('\0');
    const QString instance = QString::fromLocal8Bit(parts.value(0));
    const QString className = QString::fromLocal8Bit(parts.value(1));

    Application application;
    if (const auto installed = m_entries->find(instance, className)) {
        application.identifier = installed->identifier;
        application.name = installed->name;
    } else {
        application.identifier = className.isEmpty() ? instance : className;
    }
    if (application.name.isEmpty())
        application.name = application.identifier;
    if (const quint32 pid = firstValue(windowProperty(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL).get()))
        application.pid = pid;
    return application;
}

bool X11Workspace::activate(const Application& application)
{
    if (!m_connection)
        return false;
    // The window manager's list of managed windows, else the top-level children of the root.
    std::vector<xcb_window_t> windows;
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    if (const auto list = windowProperty(m_connection, m_root, clientList, XCB_ATOM_WINDOW, 4096);
        list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
    } else if (const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr))) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    // The newest window of the application is the one the user left last.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const std::optional<Application> owner = applicationOf(*it);
        if (!owner || owner->identifier != application.identifier
            || (application.pid && owner->pid && *owner->pid != *application.pid))
            continue;
        if (activeWindowKept()) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = *it;
            message.type = m_activeAtom;
            message.data.data32[0] = 2; // from a pager: window managers honour it
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else {
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, *it, XCB_CURRENT_TIME);
        }
        xcb_flush(m_connection);
        return true;
    }
    return false;
}

std::optional<Workspace::Application> X11Workspace::activeApplication() const
{
    if (!m_connection)
        return std::nullopt;
    return applicationOf(activeWindow());
}

} // namespace qb
