#include "platform/linux/X11HotKeys.h"

#include "models/KeyCodes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace qb {

namespace {

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply> Owned<Reply> owned(Reply* reply) { return Owned<Reply>(reply, &std::free); }

constexpr quint32 numLockKeysym = 0xff7f;
/// A status for a chord this keyboard has no key for (X's BadValue).
constexpr int statusNoKey = 2;
/// XKEYBOARD's own event kinds, in the byte after the event number.
constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

quint16 modifiersOf(const Shortcut& chord)
{
    quint16 mask = 0;
    if (chord.has(Shortcut::Modifier::command))
        mask |= XCB_MOD_MASK_CONTROL;
    if (chord.has(Shortcut::Modifier::shift))
        mask |= XCB_MOD_MASK_SHIFT;
    if (chord.has(Shortcut::Modifier::option))
        mask |= XCB_MOD_MASK_1;
    if (chord.has(Shortcut::Modifier::control))
        mask |= XCB_MOD_MASK_4;
    return mask;
}

/// The four lock states a chord is grabbed in: none, Caps Lock, Num Lock, both.
std::array<quint16, 4> lockVariants(quint16 numLock)
{
    return {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
}

} // namespace

X11HotKeys::X11HotKeys()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    static constexpr char xkbName[] = "XKEYBOARD";
    if (const auto xkb = owned(xcb_query_extension_reply(
            m_connection, xcb_query_extension(m_connection, sizeof xkbName - 1, xkbName), nullptr));
        xkb && xkb->present)
        m_xkbEvent = xkb->first_event;
    m_numLock = numLockMask();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    if (!m_connection)
        return;
    for (const auto& [id, grab] : m_grabs)
        ungrab(grab, m_numLock);
    xcb_flush(m_connection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

quint8 X11HotKeys::keycodeFor(quint32 keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const quint8 first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    const auto reply = owned(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, first, quint8(count)), nullptr));
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    // The unshifted level first: that is the key the chord names.
    for (int level = 0; level < std::min(perCode, 2); ++level)
        for (int code = 0; code < count; ++code)
            if (syms[code * perCode + level] == keysym)
                return quint8(first + code);
    return 0;
}

quint16 X11HotKeys::numLockMask() const
{
    const quint8 numLock = keycodeFor(numLockKeysym);
    if (!numLock)
        return 0;
    const auto reply = owned(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == numLock)
                return quint16(1u << modifier);
    return 0;
}

int X11HotKeys::registerChord(const Shortcut& chord, std::uint32_t id)
{
    if (!m_connection)
        return statusNoKey;
    const std::optional<std::uint32_t> sym = keyCodes::keysym(chord.keyCode);
    const quint8 keycode = sym ? keycodeFor(*sym) : 0;
    if (!keycode)
        return statusNoKey;
    const Grab taken{chord, keycode, modifiersOf(chord)};
    if (const int status = grab(taken, m_numLock); status != 0)
        return status;
    m_grabs[id] = taken;
    return 0;
}

int X11HotKeys::grab(const Grab& grab, quint16 numLock) const
{
    std::array<xcb_void_cookie_t, 4> cookies{};
    const auto locks = lockVariants(numLock);
    for (std::size_t i = 0; i < locks.size(); ++i)
        // Not owner events: a chord pressed in one of our own windows still comes to the root
        // window, so the chord that opened the overlay also closes it.
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, quint16(grab.modifiers | locks[i]), grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int status = 0;
    for (xcb_void_cookie_t cookie : cookies)
        if (const auto error = owned(xcb_request_check(m_connection, cookie)); error && status == 0)
            status = error->error_code;
    if (status != 0) {
        // Half a chord is none: what was taken goes back.
        ungrab(grab, numLock);
        xcb_flush(m_connection);
    }
    return status;
}

void X11HotKeys::ungrab(const Grab& grab, quint16 numLock) const
{
    if (!grab.keycode)
        return;
    for (quint16 lock : lockVariants(numLock))
        xcb_ungrab_key(m_connection, grab.keycode, m_root, quint16(grab.modifiers | lock));
}

void X11HotKeys::unregisterChord(std::uint32_t id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    ungrab(found->second, m_numLock);
    xcb_flush(m_connection);
    m_grabs.erase(found);
}

bool X11HotKeys::findLostRelease()
{
    if (!m_connection || m_held.empty())
        return false;
    // XWayland marks the keys up as the keyboard goes to a Wayland window, and never sends the
    // release that would end the grab's account of the key.
    const auto keymap = owned(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return false;
    bool lost = false;
    for (auto key = m_held.begin(); key != m_held.end();) {
        if (keymap->keys[*key / 8] & (1u << (*key % 8))) {
            ++key;
            continue;
        }
        m_lost.insert(*key);
        key = m_held.erase(key);
        lost = true;
    }
    if (lost)
        m_lastRelease = {};
    return lost;
}

void X11HotKeys::followKeyboardMap()
{
    const quint16 numLock = numLockMask();
    for (auto& [id, taken] : m_grabs) {
        const std::optional<std::uint32_t> sym = keyCodes::keysym(taken.chord.keyCode);
        const quint8 keycode = sym ? keycodeFor(*sym) : 0;
        if (keycode == taken.keycode && numLock == m_numLock)
            continue;
        ungrab(taken, m_numLock);
        taken.keycode = keycode;
        if (!keycode)
            continue;
        if (const int status = grab(taken, numLock); status != 0) {
            // Another client holds the chord on the new key: it stays ours to take again at
            // the next map, and is not matched meanwhile.
            qWarning().noquote() << QStringLiteral("Quillbarrow: could not register %1 on the new keyboard map (status %2)")
                                        .arg(taken.chord.displayString())
                                        .arg(status);
            taken.keycode = 0;
        }
    }
    m_numLock = numLock;
    m_held.clear();
    m_lost.clear();
    m_lastRelease = {};
    xcb_flush(m_connection);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
        if (mapping->request != XCB_MAPPING_POINTER)
            followKeyboardMap();
        return false;
    }
    if (m_xkbEvent && type == m_xkbEvent) {
        // Qt's own keymap follows the same events, so they are never consumed here.
        if (event->pad0 == xkbNewKeyboardNotify || event->pad0 == xkbMapNotify)
            followKeyboardMap();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->event != m_root)
        return false;
    if (type == XCB_KEY_RELEASE) {
        const bool wasHeld = (m_held.erase(press->detail) + m_lost.erase(press->detail)) > 0;
        m_lastRelease = {press->detail, press->time};
        if (wasHeld && onReleased)
            onReleased();
        return false;
    }
    // A held chord fires once. The server repeats a held key either as presses alone or as a
    // release and a press with the same time; a press that follows its own release at that
    // release's moment is no new press.
    m_lost.erase(press->detail);
    const LastRelease before = std::exchange(m_lastRelease, LastRelease{});
    const bool repeat = !m_held.insert(press->detail).second
                     || (before.keycode == press->detail && before.time == press->time);
    // The locks and the mouse buttons say nothing about the chord.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    const quint16 held = press->state & relevant;
    for (const auto& [id, grab] : m_grabs)
        if (grab.keycode == press->detail && grab.modifiers == held) {
            if (onPressed && !repeat)
                onPressed(id);
            return true;
        }
    return false;
}

} // namespace qb
