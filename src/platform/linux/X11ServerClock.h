#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace qb {

/// The X server's time now, read by touching a property on a connection and window of its own,
/// made at the first reading: what a request stamped with it says happened "now" for the
/// server, where the time of the last event a connection handled may be older than another
/// client's latest action. The program keeps one, which the clipboard and the workspace share,
/// and reads it on the main thread only.
class X11ServerClock {
public:
    X11ServerClock() = default;
    ~X11ServerClock();
    X11ServerClock(const X11ServerClock&) = delete;
    X11ServerClock& operator=(const X11ServerClock&) = delete;

    /// The server's time, waited for 0.5 s at most; 0 (current time) when it cannot be read.
    [[nodiscard]] std::uint32_t now();

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
};

} // namespace qb
