#pragma once

#include <QByteArray>

struct xcb_connection_t;

namespace qb::x11 {

/// Whether an X server answers on a display (a value of DISPLAY). A variable left from another
/// session (an ssh login, a desktop since closed) names a display no server serves, which Qt's
/// X11 platform would end the process for.
///
/// The connection that found a server is held until the probe goes: an X server whose last
/// client leaves starts itself over (Xvfb and a bare X server without a desktop, half a second),
/// and the program's own connection, made next, would wait for that. Keep the probe until the
/// application object has connected.
class DisplayProbe {
public:
    DisplayProbe() = default;
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    [[nodiscard]] bool answers(const QByteArray& display);

private:
    xcb_connection_t* m_connection = nullptr;
};

} // namespace qb::x11
