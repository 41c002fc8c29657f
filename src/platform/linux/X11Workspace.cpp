/*
 * Answers which application is active, which are running and how to bring one forward, by asking
 * the X server over the connection Qt already holds. A property change on the root window enters
 * through the native event filter, is turned into an application by way of window, WM_CLASS and
 * desktop entry, and is announced only when it differs from the last one kept. Where the window
 * manager advertises no support for the needed root property, input focus and the window tree
 * serve in its place. Without an X11 connection the window queries return early with neutral
 * answers, while icons and desktop files still work from the desktop entries.
 */
#include "platform/linux/X11Workspace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStyle>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qb {

namespace {

// XCB replies are allocated with malloc, so they have to go back through free rather than delete.
template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply> Owned<Reply> owned(Reply* reply) { return Owned<Reply>(reply, &std::free); }

/// The window's property of that type, or nothing (an empty reply) when it has none.
Owned<xcb_get_property_reply_t> windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, quint32 longs = 1024)
{
    // The length is counted in 32-bit units, so the default of 1024 reads at most 4096 bytes; a
    // longer property is cut there without notice. With a type that does not match, the server
    // sends no value bytes, which the helpers below read as no values.
    return owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
}

/// The 32-bit values of a property; none when it is missing or of another format.
std::vector<quint32> values(const xcb_get_property_reply_t* reply)
{
    // A missing property comes back with format 0, so this one test covers both that and a wrong
    // format.
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    // The value length is in bytes: 12 bytes make 3 values. They are copied out, so the result
    // outlives the reply.
    return {data, data + xcb_get_property_value_length(reply) / 4};
}

/// The first CARDINAL or WINDOW of a 32-bit property; 0 for none.
quint32 firstValue(const xcb_get_property_reply_t* reply)
{
    // A property may exist with the right format and hold no items, so the length is checked
    // before the first value is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply));
}

} // namespace

// Both entries and clock must be given: they are used later without a null check, the entries even
// when there is no X11 connection.
X11Workspace::X11Workspace(std::unique_ptr<DesktopEntries> entries, std::shared_ptr<X11ServerClock> clock,
                           QObject* parent)
    : Workspace(parent), m_entries(std::move(entries)), m_clock(std::move(clock))
{
    // Null on a platform other than X11. m_connection then stays null, which is what the other
    // methods test before they talk to the server.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Borrowed from Qt, so the destructor does not disconnect it.
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeAtom = atom("_NET_ACTIVE_WINDOW");
    m_supportedAtom = atom("_NET_SUPPORTED");
    m_pidAtom = atom("_NET_WM_PID");
    // Add property changes to what this connection hears of the root window, keeping the rest.
    const auto attributes =
        owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    // Setting the event mask replaces what this client had chosen before. As the connection is
    // shared with Qt, leaving out the old bits would cut Qt off from its own root window events.
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    // Taken before the filter is installed, so the first notice is compared with the real starting
    // state and not with an empty one.
    m_last = activeApplication();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter was installed only when a connection was found, and the application object may
// already be gone at shutdown, so both are checked.
X11Workspace::~X11Workspace()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Asks the server on every call, waiting for the answer; the atoms needed most often are therefore
// kept in members by the constructor. The 0 lets the server create a name it does not know yet, so
// none comes back only when the request fails.
quint32 X11Workspace::atom(const char* name) const
{
    const auto reply = owned(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Runs for each native event of the program, so the cheap tests come first and the server is asked
// only after a change of the active window property on the root.
bool X11Workspace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it off leaves the event's type.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != m_root || notify->atom != m_activeAtom)
        return false;
    std::optional<Application> now = activeApplication();
    // The property can change while the application stays equal to the one kept, and then no
    // signal is sent. m_last is updated before the signal, so a notice handled while a slot runs
    // compares with the new value.
    if (now != m_last) {
        m_last = std::move(now);
        Q_EMIT activeApplicationChanged();
    }
    // The event is only watched: returning true would keep it from Qt.
    return false;
}

// Tells whether the root's list of supported features names the active window property. It is read
// anew each time, so a window manager that starts or is replaced while the program runs is taken
// into account.
bool X11Workspace::activeWindowKept() const
{
    const std::vector<quint32> supported =
        values(windowProperty(m_connection, m_root, m_supportedAtom, XCB_ATOM_ATOM, 4096).get());
    return std::find(supported.begin(), supported.end(), m_activeAtom) != supported.end();
}

quint32 X11Workspace::activeWindow() const
{
    // A 0 from here stands as the answer: a window manager that keeps the property may say that no
    // window is active, and the focus is not consulted then.
    if (activeWindowKept())
        return firstValue(windowProperty(m_connection, m_root, m_activeAtom, XCB_ATOM_WINDOW).get());

    // No window manager that keeps it: the window with the input focus, up to the nearest
    // one that names its application.
    const auto focus = owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Focus may rest on an inner window without WM_CLASS. If 30 has the focus, its parent 20 has
    // no class and 20's parent 10 has one, the result is 10. The climb ends with 0 at the root, at
    // the special focus values, or when a window vanishes on the way.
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

// Gives nothing for window 0 or one without WM_CLASS. Otherwise the identifier and name come from
// the matching desktop entry, or from WM_CLASS itself when none matches.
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
    // The bytes "xterm", NUL, "XTerm", NUL split into "xterm", "XTerm" and an empty rest. value()
    // gives an empty array for a missing part, so a property with a single string is no error.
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
    // The pid is set only when the window states one; an unset pid means unknown, and activate()
    // then goes by the identifier alone.
    if (const quint32 pid = firstValue(windowProperty(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL).get()))
        application.pid = pid;
    application.window = window;
    return application;
}

// True means that a request was sent, not that the window did come to the front: no answer is
// awaited from the window manager.
bool X11Workspace::activate(const Application& application)
{
    if (!m_connection)
        return false;
    // The very window the user left, while it is there.
    if (application.window != 0 && application.window <= 0xFFFFFFFFu && exists(quint32(application.window))) {
        // The number was checked to fit 32 bits, so the cast loses nothing.
        activateWindow(quint32(application.window));
        return true;
    }
    // Reached when no window is recorded or the recorded one is gone. The list runs from oldest to
    // newest, or bottom to top without a window manager's list, so it is searched from its end.
    const std::vector<quint32> windows = topLevelWindows();
    // The newest window of the application is the one the user left last.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const std::optional<Application> owner = applicationOf(*it);
        // Pids decide only when both sides know theirs: 100 against 200 is passed over, 100
        // against unknown still matches. This keeps two instances of one program apart.
        if (!owner || owner->identifier != application.identifier
            || (application.pid && owner->pid && *owner->pid != *application.pid))
            continue;
        activateWindow(*it);
        return true;
    }
    return false;
}

// With a window manager that keeps the active window, the change is asked of it by message;
// otherwise the input focus is set directly.
void X11Workspace::activateWindow(quint32 window)
{
    if (activeWindowKept()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_activeAtom;
        message.data.data32[0] = 2; // from a pager: window managers honour it
        // A fresh server time, so the request does not look older than the user's last action in
        // another program. Reading it may block for up to half a second, and gives 0 on failure.
        message.data.data32[1] = m_clock->now();
        // Sent to the root with the substructure masks, since the window manager is the client
        // that listens there for such requests.
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Should the focused window become unviewable, the focus reverts to the pointer root.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(m_connection);
}

// The attributes serve only as a probe: for a window that is gone the server answers with an
// error, and the reply is null.
bool X11Workspace::exists(quint32 window) const
{
    return bool(owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr)));
}

bool X11Workspace::isRunning(const Application& application) const
{
    // With no connection or no window recorded there is nothing to check, and the application
    // counts as running.
    if (!m_connection || application.window == 0)
        return true;
    return application.window <= 0xFFFFFFFFu && exists(quint32(application.window));
}

bool X11Workspace::isCompositing() const
{
    if (!m_connection)
        return false;
    // The compositing manager of screen n owns _NET_WM_CM_Sn; the screen is the display's.
    int screen = 0;
    // The parser allocates the host name, which is freed below; it stays null when parsing fails,
    // and freeing null does nothing.
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    // For a DISPLAY of ":0.1" the screen is 1 and the selection _NET_WM_CM_S1; for ":0" it is
    // _NET_WM_CM_S0.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(selection.constData())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Puts the window on every desktop, above others and out of taskbar and pager. It writes the
// properties itself instead of messaging the window manager, which by the EWMH rules is the way
// for a window not yet mapped.
void X11Workspace::dressPanel(quintptr window)
{
    if (!m_connection || window == 0)
        return;
    const auto id = xcb_window_t(window);
    const quint32 everyDesktop = 0xFFFFFFFF;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
    // The states already set are read first, because the write below replaces the whole list and
    // would otherwise drop them.
    std::vector<quint32> states = values(windowProperty(m_connection, id, stateAtom, XCB_ATOM_ATOM).get());
    for (const char* name :
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = atom(name);
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.data());
    xcb_flush(m_connection);
}

std::optional<Workspace::Application> X11Workspace::activeApplication() const
{
    if (!m_connection)
        return std::nullopt;
    const quint32 window = activeWindow();
    // A window manager may go on naming our overlay as the active window after it was hidden,
    // until another window takes the keyboard: a copy made meanwhile (by a program without a
    // window) is not ours.
    if (isOwnHiddenWindow(window))
        return std::nullopt;
    return applicationOf(window);
}

// Compares the window's stated pid with our own. A window that states none is not taken for ours.
bool X11Workspace::isOwnHiddenWindow(quint32 window) const
{
    if (window == 0)
        return false;
    const quint32 pid = firstValue(windowProperty(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL).get());
    if (pid == 0 || qint64(pid) != QCoreApplication::applicationPid())
        return false;
    const auto attributes =
        owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // No attributes means the window has been destroyed, which counts as hidden too.
    return !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE;
}

// Both sources put the newest or topmost window last, and activate() relies on that order.
std::vector<quint32> X11Workspace::topLevelWindows() const
{
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const std::vector<quint32> supported =
        values(windowProperty(m_connection, m_root, m_supportedAtom, XCB_ATOM_ATOM, 4096).get());
    if (std::find(supported.begin(), supported.end(), clientList) != supported.end())
        return values(windowProperty(m_connection, m_root, clientList, XCB_ATOM_WINDOW, 65536).get());

    // No window manager keeps a list: the mapped top-level windows, bottom to top.
    std::vector<quint32> out;
    const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return out;
    // The array lies inside the reply, so tree has to outlive the loop.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = owned(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        // Override-redirect windows, such as menus and tooltips, are not managed as application
        // windows. A child destroyed since the tree was read has no attributes and is skipped.
        if (attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            out.push_back(children[i]);
    }
    return out;
}

// A window without a type or state property passes: only docks, desktops and windows that ask to
// be left off the taskbar are ruled out.
bool X11Workspace::isApplicationWindow(quint32 window) const
{
    const std::vector<quint32> types =
        values(windowProperty(m_connection, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM).get());
    for (const char* name : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"})
        if (std::find(types.begin(), types.end(), atom(name)) != types.end())
            return false;
    const std::vector<quint32> states = values(windowProperty(m_connection, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM).get());
    return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
}

// Yields one entry per window, so an application with three windows appears three times, each with
// its own window number.
std::vector<Workspace::Application> X11Workspace::runningApplications() const
{
    std::vector<Application> out;
    if (!m_connection)
        return out;
    for (const quint32 window : topLevelWindows())
        if (isApplicationWindow(window))
            if (std::optional<Application> application = applicationOf(window))
                out.push_back(std::move(*application));
    return out;
}

QIcon X11Workspace::icon(const QString& identifier) const
{
    // The fallback for each failure below: no entry, no icon name, a missing file or a name the
    // theme lacks. The style's desktop icon stands in when the theme lacks even the generic one.
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                           QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
    const std::optional<QString> name = m_entries->icon(identifier);
    if (!name || name->isEmpty())
        return generic;
    // A desktop entry may give its icon as a full path or as a theme name. The path is checked
    // first, since a QIcon made from a missing file would show nothing.
    if (QFileInfo(*name).isAbsolute())
        return QFileInfo::exists(*name) ? QIcon(*name) : generic;
    return QIcon::fromTheme(*name, generic);
}

std::optional<QString> X11Workspace::iconName(const QString& identifier) const
{
    return m_entries->icon(identifier);
}

std::optional<Workspace::Application> X11Workspace::desktopFile(const QString& path) const
{
    const std::optional<DesktopEntries::Application> found = m_entries->read(path);
    if (!found)
        return std::nullopt;
    // A desktop file tells of no process, so pid and window stay unset: isRunning() answers true
    // for the result, and activate() looks for a window by identifier.
    return Application{found->identifier, found->name, std::nullopt, 0};
}

} // namespace qb
