#include "platform/linux/X11SelectionReader.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>

namespace qb {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

/// The most of a property one request asks for, in 32-bit units: 4 MB.
constexpr std::uint32_t propertyPiece = 1u << 20;

} // namespace

// Connected from the start, so that it hears of every owner from the first change on.
X11SelectionReader::X11SelectionReader() { connect(); }

X11SelectionReader::~X11SelectionReader() { disconnect(); }

bool X11SelectionReader::connect()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return false;
    }
    m_clipboard = atom(QStringLiteral("CLIPBOARD"));
    m_property = atom(QStringLiteral("QB_CLIPBOARD_READ"));
    m_incr = atom(QStringLiteral("INCR"));
    if (m_clipboard == XCB_NONE || m_property == XCB_NONE || m_incr == XCB_NONE) {
        disconnect();
        return false;
    }
    m_xfixesEvent = 0;
    if (const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        xfixes && xfixes->present) {
        std::free(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        m_xfixesEvent = xfixes->first_event;
    }
    m_window = XCB_NONE;
    renewWindow();
    return true;
}

void X11SelectionReader::renewWindow()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const std::uint32_t old = m_window;
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    // This connection hears of each new owner itself: the notice comes before any answer the
    // new owner gives here, so nothing a later owner answers is taken for the copy being read.
    // The new window listens before the old one goes, so no notice falls between the two.
    if (m_xfixesEvent != 0)
        xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (old != XCB_NONE)
        xcb_destroy_window(m_connection, old);
    xcb_flush(m_connection);
}

bool X11SelectionReader::isChangeOfHands(const xcb_generic_event_t* event) const
{
    if (m_xfixesEvent == 0 || (event->response_type & 0x7f) != std::uint8_t(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != m_clipboard)
        return false;
    if (m_time == 0)
        return true;
    // Server times wrap. An owner since the one being read is a change of hands, the one being
    // read and those before it are not; the one being read going away (its notice carries the
    // time it took the clipboard) is one too, since nothing of its copy is coming.
    const std::int32_t since = std::int32_t(notify->selection_timestamp - m_time);
    return notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? since > 0 : since >= 0;
}

void X11SelectionReader::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_atoms.clear();
    m_names.clear();
}

std::uint32_t X11SelectionReader::atom(const QString& name)
{
    if (const auto known = m_atoms.constFind(name); known != m_atoms.constEnd())
        return *known;
    const QByteArray latin = name.toUtf8();
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(latin.size()), latin.constData()), nullptr));
    const std::uint32_t atom = reply ? reply->atom : XCB_NONE;
    if (atom != XCB_NONE) {
        m_atoms.insert(name, atom);
        m_names.insert(atom, name);
    }
    return atom;
}

bool X11SelectionReader::begin(std::uint32_t time)
{
    m_failure = Failure::stopped;
    if (cancelled)
        return false;
    // A connection that broke (the server restarted) is made anew.
    if (m_connection && xcb_connection_has_error(m_connection))
        disconnect();
    if (!m_connection && !connect())
        return false;
    m_time = time;
    m_failure = Failure::none;
    // Whatever an earlier read left behind (a late answer to a request given up on) is no answer
    // now; a new owner since the one to read means that copy is gone.
    bool changedHands = false;
    while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection)) {
        changedHands = changedHands || (time != 0 && isChangeOfHands(stale));
        std::free(stale);
    }
    if (changedHands) {
        m_failure = Failure::changedHands;
        return false;
    }
    return true;
}

xcb_generic_event_t* X11SelectionReader::waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted)
{
    const QDeadlineTimer deadline(patienceMs.load());
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (isChangeOfHands(event)) {
                std::free(event);
                m_failure = Failure::changedHands;
                return nullptr;
            }
            if (wanted(event))
                return event;
            std::free(event);
        }
        if (cancelled || xcb_connection_has_error(m_connection)) {
            m_failure = Failure::stopped;
            return nullptr;
        }
        if (deadline.hasExpired()) {
            m_failure = Failure::timedOut;
            return nullptr;
        }
        // Short waits, so a cancel is heard soon.
        pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&socket, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

std::optional<std::pair<std::uint32_t, QByteArray>> X11SelectionReader::takeProperty()
{
    QByteArray bytes;
    std::uint32_t type = XCB_NONE;
    std::uint32_t offset = 0;
    while (true) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset, propertyPiece),
            nullptr));
        if (!reply)
            return std::nullopt;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        if (bytes.size() + qsizetype(length) + qsizetype(reply->bytes_after) > mostBytes.load()) {
            m_failure = Failure::tooLarge;
            return std::nullopt;
        }
        if (bytes.isEmpty() && reply->bytes_after > 0)
            bytes.reserve(qsizetype(length) + qsizetype(reply->bytes_after));
        bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        offset += std::uint32_t(length) / 4;
        if (reply->bytes_after == 0)
            break;
    }
    // Deleting it is what asks the owner of an INCR transfer for the next piece.
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_flush(m_connection);
    return std::pair{type, std::move(bytes)};
}

std::optional<QByteArray> X11SelectionReader::takeIncremental(qsizetype sizeHint)
{
    QByteArray whole;
    // The size is the owner's word, not a promise: room is made up front only for what a copy
    // may hold, and a bigger one is refused as its pieces come.
    const qsizetype most = mostBytes.load();
    whole.reserve(std::clamp<qsizetype>(sizeHint, 0, most));
    while (true) {
        xcb_generic_event_t* event = waitFor([this](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == m_window && notify->atom == m_property
                && notify->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return std::nullopt;
        std::free(event);
        const auto piece = takeProperty();
        if (!piece)
            return std::nullopt;
        // An empty piece ends the transfer.
        if (piece->second.isEmpty())
            return whole;
        const qsizetype needed = whole.size() + piece->second.size();
        if (needed > most) {
            m_failure = Failure::tooLarge;
            return std::nullopt;
        }
        // Grown by doubling up to the most, never past it.
        if (needed > whole.capacity())
            whole.reserve(std::min(most, std::max(needed, whole.capacity() * 2)));
        whole.append(piece->second);
    }
}

std::optional<QByteArray> X11SelectionReader::bytes(const QString& target)
{
    if (m_failure == Failure::changedHands)
        return std::nullopt;
    m_failure = Failure::none;
    if (!m_connection || cancelled) {
        m_failure = Failure::stopped;
        return std::nullopt;
    }
    const std::uint32_t targetAtom = atom(target);
    if (targetAtom == XCB_NONE) {
        m_failure = Failure::stopped;
        return std::nullopt;
    }
    xcb_convert_selection(m_connection, m_window, m_clipboard, targetAtom, m_property,
                          m_time ? m_time : XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    xcb_generic_event_t* event = waitFor([&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        return notify->requestor == m_window && notify->selection == m_clipboard && notify->target == targetAtom;
    });
    if (!event) {
        // An answer may still come, and a transfer half done may still send pieces: the next
        // request is made from a window of its own.
        if (m_failure == Failure::timedOut || m_failure == Failure::changedHands)
            renewWindow();
        return std::nullopt;
    }
    const bool refused = reinterpret_cast<const xcb_selection_notify_event_t*>(event)->property == XCB_NONE;
    std::free(event);
    if (refused)
        return QByteArray();
    auto property = takeProperty();
    if (!property) {
        if (m_failure == Failure::tooLarge)
            renewWindow();
        return std::nullopt;
    }
    if (property->first != m_incr)
        return std::move(property->second);
    // The owner hands it over in pieces; the property told the least size it will have.
    qsizetype sizeHint = 0;
    if (property->second.size() >= 4)
    {
        std::uint32_t announced = 0;
        std::memcpy(&announced, property->second.constData(), sizeof announced);
        sizeHint = qsizetype(announced);
    }
    std::optional<QByteArray> whole = takeIncremental(sizeHint);
    if (!whole && m_failure != Failure::stopped)
        renewWindow();
    return whole;
}

std::optional<QStringList> X11SelectionReader::targets()
{
    const std::optional<QByteArray> list = bytes(QStringLiteral("TARGETS"));
    if (!list)
        return std::nullopt;
    // An owner may answer with no targets at all (seen from XWayland's): there is nothing to
    // copy then, and an empty vector has no storage to copy into.
    std::vector<std::uint32_t> atoms(std::size_t(list->size()) / 4);
    if (!atoms.empty())
        std::memcpy(atoms.data(), list->constData(), atoms.size() * 4);
    // The names not yet known are asked all at once.
    std::vector<std::pair<std::uint32_t, xcb_get_atom_name_cookie_t>> asked;
    for (const std::uint32_t atom : atoms)
        if (atom != XCB_NONE && !m_names.contains(atom))
            asked.emplace_back(atom, xcb_get_atom_name(m_connection, atom));
    for (const auto& [atom, cookie] : asked) {
        const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (!reply)
            continue;
        const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        m_names.insert(atom, name);
        m_atoms.insert(name, atom);
    }
    QStringList names;
    for (const std::uint32_t atom : atoms)
        if (const auto name = m_names.constFind(atom); name != m_names.constEnd() && !names.contains(*name))
            names.append(*name);
    return names;
}

} // namespace qb
