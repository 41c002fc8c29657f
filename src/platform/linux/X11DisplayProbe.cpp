#include "platform/linux/X11DisplayProbe.h"

#include <xcb/xcb.h>

namespace qb::x11 {

DisplayProbe::~DisplayProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool DisplayProbe::answers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    // Made whether it connects or not; one that failed is let go at once.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = connection;
    return true;
}

} // namespace qb::x11
