#include "platform/linux/X11DisplayProbe.h"

#include <xcb/xcb.h>

namespace qb::x11 {

bool displayAnswers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    // Made whether it connects or not, and let go either way.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace qb::x11
