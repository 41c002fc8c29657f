#include "platform/linux/X11ServerClock.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include <poll.h>

namespace qb {

X11ServerClock::~X11ServerClock()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t X11ServerClock::now()
{
    if (!m_connection) {
        xcb_connection_t* connection = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return XCB_CURRENT_TIME;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_window = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        m_connection = connection;
    }
    // Appending nothing to a property still tells of the change, stamped with the server's time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    // Waited for a short while only: a server that does not answer leaves the stamp to it.
    QDeadlineTimer deadline(500);
    while (!deadline.hasExpired()) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event) {
            if (xcb_connection_has_error(m_connection))
                break;
            pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&ready, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        const std::uint32_t time =
            type == XCB_PROPERTY_NOTIFY ? reinterpret_cast<const xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (type == 0)
            break; // an error: the window could not be made or touched
        if (type == XCB_PROPERTY_NOTIFY)
            return time;
    }
    return XCB_CURRENT_TIME;
}

} // namespace qb
