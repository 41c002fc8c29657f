// A tray of the smallest kind, for the tests: it owns the system tray selection of screen 0,
// docks every icon that asks (XEmbed), lays the icons out left to right in its own strip at the
// top right of the screen, and prints "ready WINDOW" once it is the tray and "docked WINDOW X Y"
// (the icon's place on the screen) for each icon it takes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each icon takes a slot of iconSize + iconGap = 28 pixels after a first gap of 4, so slots start
// at 4, 32, 60 and so on. Eight icons end at 4 + 7 * 28 + 24 = 224, inside the 240 pixels; a ninth
// would end at 252 and be cut off.
constexpr int stripWidth = 240;
constexpr int stripHeight = 32;
constexpr int iconSize = 24;
constexpr int iconGap = 4;
// Both codes travel in data32[1], but of different messages: this one in the tray opcode message,
// the next in the _XEMBED message.
constexpr uint32_t requestDock = 0;
constexpr uint32_t embeddedNotify = 0;

// Waits for the server's reply, so each call costs a round trip. The 0 asks the server to create a
// name it doesn't know yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The destination is where the server delivers the event, while window is only a field inside it.
// The array reference fixes the payload at five 32-bit values, which fills data32 exactly. The
// request is only queued, so the caller has to flush.
void sendClientMessage(xcb_connection_t* connection, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       const uint32_t (&data)[5], uint32_t mask)
{
    xcb_client_message_event_t event;
    // The whole event goes out as raw bytes, so the fields not set below must not carry stack
    // contents.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // With an empty mask the server delivers to the client that created the destination window;
    // otherwise to the clients that selected one of the mask's events on it.
    xcb_send_event(connection, 0, destination, mask, reinterpret_cast<const char*>(&event));
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked for
    // rather than testing for null.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray host: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    const xcb_window_t strip = xcb_generate_id(connection);
    const int16_t stripX = int16_t(screen->width_in_pixels - stripWidth);
    // The values must stand in the order of the mask bits: back pixel, override redirect, event
    // mask. Override redirect keeps a window manager from moving the strip, and substructure
    // notify is what brings the destroy events of docked icons to the loop below.
    const uint32_t values[] = {0xd8d8d8, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, strip, screen->root, stripX, 0, stripWidth, stripHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, strip);

    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = atom(connection, "MANAGER");
    const xcb_atom_t xembed = atom(connection, "_XEMBED");
    const xcb_atom_t orientation = atom(connection, "_NET_SYSTEM_TRAY_ORIENTATION");
    const uint32_t horizontal = 0;
    // Set before the selection is taken, so a client that finds the tray can already read its
    // orientation.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, strip, orientation, XCB_ATOM_CARDINAL, 32, 1, &horizontal);

    xcb_set_selection_owner(connection, strip, selection, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the server is asked who holds the selection
    // now. A missing reply counts as not owned.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner == strip;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "tray host: another tray owns the selection\n");
        return 1;
    }
    // Tells the clients already waiting that a tray is there.
    sendClientMessage(connection, screen->root, screen->root, manager, {XCB_CURRENT_TIME, selection, strip, 0, 0},
                      XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(connection);
    std::printf("ready %u\n", strip);
    // Stdout into a pipe is block buffered; without the flush a waiting test would not see the
    // line.
    std::fflush(stdout);

    std::vector<xcb_window_t> icons;
    // Ends only when the connection breaks, which makes xcb return null. Each event is allocated
    // by xcb and freed at the end of the pass.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events made by another client's send request, as dock requests are: 33
        // arrives as 161 and is masked back to 33.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // data32[1] holds the opcode and data32[2] the icon's window; other opcodes are
            // ignored.
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                const xcb_window_t icon = message->data.data32[2];
                // Must be worked out before push_back, since the count of icons already held is
                // the slot number: the third icon gets 4 + 2 * 28 = 60.
                const int16_t x = int16_t(iconGap + int(icons.size()) * (iconSize + iconGap));
                const int16_t y = int16_t((stripHeight - iconSize) / 2);
                icons.push_back(icon);
                xcb_reparent_window(connection, icon, strip, x, y);
                const uint32_t size[] = {iconSize, iconSize};
                xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                // Sent once the icon is inside the strip, because the message names the strip as
                // its embedder.
                sendClientMessage(connection, icon, icon, xembed, {XCB_CURRENT_TIME, embeddedNotify, 0, strip, 0},
                                  XCB_EVENT_MASK_NO_EVENT);
                xcb_map_window(connection, icon);
                xcb_flush(connection);
                // The strip sits at y 0 without a border, so adding stripX is enough to get screen
                // coordinates: on a screen 1280 wide the first icon is at 1040 + 4 = 1044, 4.
                std::printf("docked %u %d %d\n", icon, stripX + x, int(y));
                std::fflush(stdout);
            }
        } else if (kind == XCB_DESTROY_NOTIFY) {
            auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            for (auto it = icons.begin(); it != icons.end(); ++it) {
                // Destroyed windows that were never docked match nothing and print nothing.
                if (*it == destroyed->window) {
                    icons.erase(it);
                    std::printf("gone %u\n", destroyed->window);
                    std::fflush(stdout);
                    break;
                }
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
