// An application that owns the clipboard and is slow to hand it over, for the X tests of
// reading another application's clipboard. Prints "owning" once it owns the clipboard, then
// serves until it is ended.
//   qb_x11_slow_owner --incr BYTES PAUSE_MS   UTF8_STRING of BYTES bytes (starting "slow copy"),
//                                             by INCR in 64 kB pieces, PAUSE_MS before each;
//                                             prints "handed over" once the last has gone
//   qb_x11_slow_owner --endless PAUSE_MS      as --incr, but the pieces never end
//   qb_x11_slow_owner --text-and FORMAT DELAY_MS
//                                             UTF8_STRING "text beside a picture" at once, and
//                                             FORMAT rendered in DELAY_MS, or never when the
//                                             delay is "never"; prints "asked for FORMAT" when
//                                             asked for it
//   qb_x11_slow_owner --silent                answers no request at all
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

void notify(xcb_connection_t* connection, const xcb_selection_request_event_t* request, xcb_atom_t property)
{
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request->time;
    answer.requestor = request->requestor;
    answer.selection = request->selection;
    answer.target = request->target;
    answer.property = property;
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
    xcb_flush(connection);
}

} // namespace

int main(int argc, char** argv)
{
    const bool silent = argc == 2 && std::strcmp(argv[1], "--silent") == 0;
    const bool endless = argc == 3 && std::strcmp(argv[1], "--endless") == 0;
    const bool incr = endless || (argc == 4 && std::strcmp(argv[1], "--incr") == 0);
    const bool withPng = argc == 4 && std::strcmp(argv[1], "--text-and") == 0;
    if (!silent && !incr && !withPng) {
        std::fprintf(stderr,
                     "qb_x11_slow_owner --incr BYTES PAUSE_MS | --endless PAUSE_MS | --text-and FORMAT DELAY_MS|never | --silent\n");
        return 2;
    }
    std::string text = "slow copy\n";
    int pauseMs = 0;
    // How long the other format takes to render; below 0 for never.
    int pngDelayMs = -1;
    if (withPng) {
        text = "text beside a picture";
        if (std::strcmp(argv[3], "never") != 0)
            pngDelayMs = std::atoi(argv[3]);
    }
    if (endless) {
        pauseMs = std::atoi(argv[2]);
        text.resize(65536, 'x');
    } else if (incr) {
        const std::size_t size = std::strtoull(argv[2], nullptr, 10);
        pauseMs = std::atoi(argv[3]);
        for (int line = 0; text.size() < size; ++line)
            text += "line " + std::to_string(line) + " of a copy handed over slowly\n";
        text.resize(size);
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = intern(connection, "CLIPBOARD");
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t utf8 = intern(connection, "UTF8_STRING");
    const xcb_atom_t incrAtom = intern(connection, "INCR");
    const xcb_atom_t png = withPng ? intern(connection, argv[2]) : XCB_NONE;

    // A server time for the ownership: a property change on our own window tells it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (found)
            now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_set_selection_owner(connection, window, clipboard, now);
    xcb_flush(connection);
    std::printf("owning\n");
    std::fflush(stdout);

    // The transfer under way: its requestor, property and how far it got.
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    std::size_t sent = 0;
    bool ended = true;
    constexpr std::size_t piece = 65536;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST && !silent) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8, png};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, withPng ? 3 : 2, offered);
                notify(connection, request, request->property);
            } else if (withPng && request->target == utf8) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8, 8,
                                    std::uint32_t(text.size()), text.data());
                notify(connection, request, request->property);
            } else if (withPng && request->target == png) {
                std::printf("asked for %s\n", argv[2]);
                std::fflush(stdout);
                // Rendering takes the owner's whole attention, as it does in most applications.
                if (pngDelayMs >= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pngDelayMs));
                    const char bytes[] = "rendered";
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, png,
                                        8, sizeof bytes - 1, bytes);
                    notify(connection, request, request->property);
                }
            } else if (incr && request->target == utf8 && ended) {
                requestor = request->requestor;
                property = request->property;
                sent = 0;
                ended = false;
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &events);
                const std::uint32_t size = endless ? 0 : std::uint32_t(text.size());
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, incrAtom, 32, 1, &size);
                notify(connection, request, property);
            } else {
                notify(connection, request, XCB_NONE);
            }
        } else if (type == XCB_PROPERTY_NOTIFY && !ended) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == requestor && change->atom == property && change->state == XCB_PROPERTY_DELETE) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const std::size_t length = endless ? piece : std::min(piece, text.size() - sent);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, utf8, 8,
                                    std::uint32_t(length), text.data() + (endless ? 0 : sent));
                xcb_flush(connection);
                sent += length;
                // The empty piece that ends it has gone too.
                ended = length == 0;
                if (ended) {
                    std::printf("handed over\n");
                    std::fflush(stdout);
                }
            }
        }
        std::free(event);
    }
    return 0;
}
