#include "platform/linux/X11KeySynthesizer.h"

#include <QDebug>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>


namespace qb {

namespace {

/// The keysym of a code point: Latin-1 is its own, the rest of Unicode is offset.
unsigned long keysymOf(char32_t character)
{
    if (character == U'\n' || character == U'\r')
        return XK_Return;
    if (character == U'\t')
        return XK_Tab;
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

bool isModifier(Display* display, unsigned keycode)
{
    bool modifier = false;
    if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
        for (int i = 0; i < 8 * modifiers->max_keypermod; ++i)
            modifier = modifier || modifiers->modifiermap[i] == keycode;
        XFreeModifiermap(modifiers);
    }
    return modifier;
}

} // namespace

X11KeySynthesizer::X11KeySynthesizer()
{
    // Keys go to the display the program runs on: on another platform (the user's offscreen
    // beside a live DISPLAY) there is none to type into.
    Display* display = QGuiApplication::platformName() == QLatin1String("xcb") ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        qWarning().noquote() << QStringLiteral("Quillbarrow: no X display, so nothing can be pasted or typed");
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        qWarning().noquote() << QStringLiteral(
            "Quillbarrow: the X server has no XTEST extension, so nothing can be pasted or typed");
        XCloseDisplay(display);
        return;
    }
    m_display = display;
    int opcode = 0, xiMajor = 2, xiMinor = 0;
    if (XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)
        && XIQueryVersion(m_display, &xiMajor, &xiMinor) == Success) {
        // XWayland crashes when one of its keyboards is taken from its core keyboard (seen with
        // XWayland 22.1 under sway): there only other programs' keys are held back. Its devices
        // are known by their names.
        bool xwayland = false;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            xwayland = xwayland || QByteArray(devices[i].name).startsWith("xwayland");
        XIFreeDeviceInfo(devices);
        if (!xwayland)
            m_xiOpcode = opcode;
    }

    int first = 0, last = 0;
    XDisplayKeycodes(m_display, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perCode);
    if (map) {
        for (int code = first; code <= last; ++code) {
            bool empty = true;
            for (int level = 0; level < perCode; ++level)
                empty = empty && map[(code - first) * perCode + level] == NoSymbol;
            if (empty)
                m_spares.push_back(unsigned(code));
        }
        XFree(map);
    }
}

X11KeySynthesizer::~X11KeySynthesizer()
{
    if (!m_display)
        return;
    restoreSpares();
    XCloseDisplay(m_display);
}

std::uint32_t X11KeySynthesizer::clientBase() const
{
    return m_display ? xcb_get_setup(XGetXCBConnection(m_display))->resource_id_base : 0;
}

void X11KeySynthesizer::press(unsigned keycode, bool withShift)
{
    if (!keycode)
        return;
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    if (withShift)
        XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
}

void X11KeySynthesizer::sendAside(unsigned code, bool down)
{
    XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    ++(down ? m_ownPresses : m_ownReleases)[code];
}

bool X11KeySynthesizer::takeKeyboard(int deviceid)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{deviceid, int(sizeof bits), bits};
    return XIGrabDevice(m_display, deviceid, DefaultRootWindow(m_display), CurrentTime, None, XIGrabModeAsync,
                        XIGrabModeAsync, False, &mask)
        == GrabSuccess;
}

void X11KeySynthesizer::takeXTestKeyboard()
{
    if (m_xtestKeyboard && !m_xtestTaken)
        m_xtestTaken = takeKeyboard(m_xtestKeyboard);
}

void X11KeySynthesizer::releaseXTestKeyboard()
{
    if (m_xtestTaken)
        XIUngrabDevice(m_display, m_xtestKeyboard, CurrentTime);
    m_xtestTaken = false;
}

void X11KeySynthesizer::releaseHeldModifiers()
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    XModifierKeymap* modifiers = XGetModifierMapping(m_display);
    if (!modifiers)
        return;
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
        const KeyCode code = modifiers->modifiermap[i];
        if (code && (keys[code / 8] & (1 << (code % 8))))
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }
    XFreeModifiermap(modifiers);
}

void X11KeySynthesizer::pressPaste(PasteChord chord)
{
    QMutexLocker lock(&m_mutex);
    if (!m_display)
        return;
    releaseHeldModifiers();
    if (chord == PasteChord::shiftInsert) {
        press(XKeysymToKeycode(m_display, XK_Insert), true);
        XSync(m_display, False);
        return;
    }
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    press(XKeysymToKeycode(m_display, XK_v), chord == PasteChord::controlShiftV);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
}

bool X11KeySynthesizer::isKeyHeld() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_display)
        return false;
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    // Modifiers held are let go by the paste itself; only the others count.
    if (XModifierKeymap* modifiers = XGetModifierMapping(m_display)) {
        for (int i = 0; i < 8 * modifiers->max_keypermod; ++i)
            if (const KeyCode code = modifiers->modifiermap[i])
                keys[code / 8] = char(keys[code / 8] & ~(1 << (code % 8)));
        XFreeModifiermap(modifiers);
    }
    for (const char byte : keys)
        if (byte)
            return true;
    return false;
}

void X11KeySynthesizer::pressBackspace()
{
    const char32_t key = backSpace;
    sendKeys(std::u32string_view(&key, 1));
}

void X11KeySynthesizer::typeCharacter(char32_t character)
{
    sendKeys(std::u32string_view(&character, 1));
}

std::pair<unsigned, bool> X11KeySynthesizer::keyFor(unsigned long keysym)
{
    if (const KeyCode code = XKeysymToKeycode(m_display, keysym)) {
        // Only the two plain levels of the first group: AltGr and other groups would need a
        // state this program cannot set reliably.
        if (XkbKeycodeToKeysym(m_display, code, 0, 0) == keysym)
            return {code, false};
        if (XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym)
            return {code, true};
    }
    if (const auto lent = m_lent.find(keysym); lent != m_lent.end()) {
        // A new layout set meanwhile replaces the whole map, our loans with it.
        int perCode = 0;
        KeySym* now = XGetKeyboardMapping(m_display, KeyCode(lent->second), 1, &perCode);
        const bool stillOurs = now && perCode > 0 && now[0] == keysym;
        if (now)
            XFree(now);
        if (stillOurs)
            return {lent->second, false};
        m_lent.erase(lent);
    }
    if (m_spares.empty())
        return {0, false};
    // Spares go round, so a key just typed keeps its symbol while the application reads it.
    const unsigned spare = m_spares[m_nextSpare++ % m_spares.size()];
    std::erase_if(m_lent, [&](const auto& entry) { return entry.second == spare; });
    KeySym both[2] = {KeySym(keysym), KeySym(keysym)};
    XChangeKeyboardMapping(m_display, int(spare), 2, both, 1);
    XSync(m_display, False);
    m_lent[keysym] = spare;
    return {spare, false};
}

bool X11KeySynthesizer::keyboardStillThere()
{
    Window focus = None;
    int revert = 0;
    // A round trip: what the keyboards gave until now is in as well.
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == m_focus)
        return true;
    if (focus == None || focus == PointerRoot || m_focus == None || m_focus == PointerRoot)
        return false;
    // An application may move the focus among its own windows (a toolkit's focus proxy): the
    // text is still meant for it.
    const auto topLevel = [this](Window window) {
        for (int depth = 0; window && depth < 64; ++depth) {
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
                return Window(None);
            if (children)
                XFree(children);
            if (parent == root || parent == None)
                return window;
            window = parent;
        }
        return Window(None);
    };
    if (!m_focusTop)
        m_focusTop = topLevel(m_focus);
    if (!m_focusTop || topLevel(focus) != m_focusTop)
        return false;
    m_focus = focus;
    return true;
}

qsizetype X11KeySynthesizer::sendKeys(std::u32string_view keys)
{
    QMutexLocker lock(&m_mutex);
    if (!m_display || keys.empty())
        return 0;
    std::vector<std::pair<unsigned, bool>> codes;
    const auto sendAll = [&] {
        for (const auto& [code, shift] : codes)
            press(code, shift);
    };
    const auto findCodes = [&] {
        codes.reserve(keys.size());
        for (const char32_t key : keys)
            codes.push_back(keyFor(key == backSpace ? XK_BackSpace : keysymOf(key)));
    };
    if (!m_holding) {
        findCodes();
        sendAll();
        XSync(m_display, False);
        return qsizetype(keys.size());
    }
    // While typing holds the keys, the server serves this connection alone only for the moment
    // of a run of keys: other programs' keys sent meanwhile must not land inside the text, nor
    // a window that takes the focus get any of it. XTest's keyboard, taken between our runs,
    // lets ours through; the keys other programs hold down there are let go on it first, or
    // our presses of them (a Shift) would be taken for presses of keys already down.
    XGrabServer(m_display);
    // What the keyboards gave until now is read first, so that the keys held down on XTest's
    // are known as they are while nobody else is served.
    const bool there = keyboardStillThere();
    collectHeldKeys();
    std::vector<unsigned> heldThroughXTest;
    // Keys still down since before the hold (typed on in the moment before it) that this run
    // types: the core keyboard would drop our presses of them. Pressed on XTest's keyboard alone
    // and let go through it, they are up there; the holder's own release then changes nothing.
    std::vector<unsigned> downSinceBefore;
    if (there) {
        findCodes();
        for (const auto& [code, shift] : codes)
            if (code && (m_downWhenHeld[code / 8] & (1 << (code % 8)))
                && std::find(downSinceBefore.begin(), downSinceBefore.end(), code) == downSinceBefore.end())
                downSinceBefore.push_back(code);
        for (unsigned code = 0; code < m_xtestDown.size(); ++code)
            if (m_xtestDown[code] && m_xtestTaken) {
                sendAside(code, false);
                heldThroughXTest.push_back(code);
            }
        if (m_xtestTaken)
            for (const unsigned code : downSinceBefore)
                sendAside(code, true);
    }
    releaseXTestKeyboard();
    letGoInTheCoreKeyboard();
    for (const unsigned code : downSinceBefore) {
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        m_downWhenHeld[code / 8] = char(m_downWhenHeld[code / 8] & ~(1 << (code % 8)));
    }
    if (there)
        sendAll();
    takeXTestKeyboard();
    for (const unsigned code : heldThroughXTest) {
        if (m_xtestTaken)
            sendAside(code, true);
        else
            m_xtestDown[code] = false;
    }
    XUngrabServer(m_display);
    // Taking the keyboard waited for its answer, so the keys are in; the next run's hold
    // waits for the rest.
    XFlush(m_display);
    return there ? qsizetype(keys.size()) : 0;
}

void X11KeySynthesizer::beginTyping()
{
    QMutexLocker lock(&m_mutex);
    if (!m_display || m_holding)
        return;
    m_holding = true;
    // Held only until the keyboards are taken and the mark is sent (`markHeld`), so that no key
    // comes between reading which keys are down, taking the keyboards and marking the place.
    XGrabServer(m_display);
    XQueryKeymap(m_display, m_downWhenHeld.data());
    m_xtestDown.fill(false);
    m_ownPresses.fill(0);
    m_ownReleases.fill(0);
    m_heldKeys.clear();
    m_letGo.clear();
    m_replayedDown.fill(false);
    m_replayedFromXTest.fill(false);
    m_heldKeyboards.clear();
    m_xtestKeyboard = 0;
    m_xtestTaken = false;
    m_focusTop = 0;
    int revert = 0;
    Window focus = None;
    XGetInputFocus(m_display, &focus, &revert);
    m_focus = focus;
    if (!m_xiOpcode)
        return;
    // A keyboard taken by this connection is let loose from the core keyboard for that moment:
    // its keys come here. XTest's keyboard, which other programs (xdotool, a remote desktop)
    // send their keys through, is taken too between our own keys, which go through it as well.
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (device.use != XISlaveKeyboard)
            continue;
        if (QByteArray(device.name).contains("XTEST"))
            m_xtestKeyboard = m_xtestKeyboard ? m_xtestKeyboard : device.deviceid;
        else if (takeKeyboard(device.deviceid))
            m_heldKeyboards.push_back(device.deviceid);
    }
    XIFreeDeviceInfo(devices);
    takeXTestKeyboard();
    liftHeldModifiers();
}

void X11KeySynthesizer::liftHeldModifiers()
{
    // A Shift still down from typing the abbreviation ("@@") would turn the expansion's case,
    // an Alt or Ctrl make its letters chords. Locks are states, not keys held: they stay.
    std::vector<unsigned> held;
    if (XModifierKeymap* modifiers = XGetModifierMapping(m_display)) {
        for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
            const unsigned code = modifiers->modifiermap[i];
            if (!code || !(m_downWhenHeld[code / 8] & (1 << (code % 8)))
                || std::find(held.begin(), held.end(), code) != held.end())
                continue;
            const KeySym keysym = XkbKeycodeToKeysym(m_display, KeyCode(code), 0, 0);
            if (keysym != XK_Caps_Lock && keysym != XK_Shift_Lock && keysym != XK_Num_Lock && keysym != XK_Scroll_Lock)
                held.push_back(code);
        }
        XFreeModifiermap(modifiers);
    }
    if (held.empty())
        return;
    // Which of them another program holds on XTest's keyboard: a release there, while the
    // keyboard is taken, comes back here only for a key down on it.
    const bool asked = m_xtestTaken;
    if (asked)
        for (const unsigned code : held)
            sendAside(code, false);
    XSync(m_display, False);
    collectHeldKeys();
    releaseXTestKeyboard();
    letGoInTheCoreKeyboard();
    for (const unsigned code : held) {
        // Pressed and let go through XTest, the key is up in the core keyboard.
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        m_downWhenHeld[code / 8] = char(m_downWhenHeld[code / 8] & ~(1 << (code % 8)));
    }
    takeXTestKeyboard();
    for (const unsigned code : held) {
        const bool fromXTest = asked && m_ownReleases[code] == 0;
        m_ownReleases[code] = 0;
        // Down again on XTest's keyboard alone, so that the holder's release, when it comes, is
        // seen here rather than dropped.
        if (fromXTest && m_xtestTaken) {
            sendAside(code, true);
            m_xtestDown[code] = true;
        }
        m_heldKeys.push_back({code, true, fromXTest});
    }
}

bool X11KeySynthesizer::markHeld()
{
    QMutexLocker lock(&m_mutex);
    if (!m_display || !m_holding)
        return false;
    // This connection was never made impervious to grabs: asking that again changes nothing.
    XTestGrabControl(m_display, False);
    // The keyboards stay taken; the rest of the desktop goes on.
    XUngrabServer(m_display);
    XSync(m_display, False);
    return true;
}

void X11KeySynthesizer::collectHeldKeys()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != m_xiOpcode || !XGetEventData(m_display, &cookie))
            continue;
        if (cookie.evtype == XI_KeyPress || cookie.evtype == XI_KeyRelease) {
            const auto* key = static_cast<const XIDeviceEvent*>(cookie.data);
            const unsigned code = unsigned(key->detail) & 0xff;
            const bool down = cookie.evtype == XI_KeyPress;
            const bool fromXTest = key->deviceid == m_xtestKeyboard;
            int& own = (down ? m_ownPresses : m_ownReleases)[code];
            if (fromXTest && own > 0) {
                --own;
            } else {
                if (fromXTest)
                    m_xtestDown[code] = down;
                if (!down && (m_downWhenHeld[code / 8] & (1 << (code % 8)))) {
                    // Down before the keyboards were taken, let go since: the core keyboard
                    // still holds it, so that our own press of it would be dropped, and a
                    // paste would wait for it.
                    m_letGo.push_back(code);
                    m_downWhenHeld[code / 8] = char(m_downWhenHeld[code / 8] & ~(1 << (code % 8)));
                } else {
                    m_heldKeys.push_back({code, down, fromXTest});
                }
            }
        }
        XFreeEventData(m_display, &cookie);
    }
}

void X11KeySynthesizer::letGoInTheCoreKeyboard()
{
    // XTest's release lets such a key go in the core keyboard, at once. A modifier (a lock key)
    // is pressed first as well, so that the keyboard's modifier state follows; pressed again,
    // any other key would type.
    for (const unsigned code : std::exchange(m_letGo, {})) {
        if (isModifier(m_display, code))
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }
}

void X11KeySynthesizer::replayHeldKeys()
{
    collectHeldKeys();
    letGoInTheCoreKeyboard();
    for (const HeldKey& key : m_heldKeys) {
        if (key.down) {
            XTestFakeKeyEvent(m_display, key.code, True, CurrentTime);
            m_replayedDown[key.code] = true;
            m_replayedFromXTest[key.code] = key.fromXTest;
        } else if (m_replayedDown[key.code]) {
            XTestFakeKeyEvent(m_display, key.code, False, CurrentTime);
            m_replayedDown[key.code] = false;
        }
    }
    m_heldKeys.clear();
}

void X11KeySynthesizer::finishTyping()
{
    QMutexLocker lock(&m_mutex);
    if (!m_display || !m_holding)
        return;
    // The keys that came while typing are sent on with the server held, so that no other
    // program's key comes between them; then those that came in the moment before the
    // keyboards are let go.
    XGrabServer(m_display);
    XSync(m_display, False);
    collectHeldKeys();
    // The keys other programs hold on XTest's keyboard are let go on it alone: their presses,
    // sent on below, then go through to the core keyboard, and their releases after them.
    for (unsigned code = 0; code < m_xtestDown.size(); ++code)
        if (std::exchange(m_xtestDown[code], false) && m_xtestTaken)
            sendAside(code, false);
    XSync(m_display, False);
    collectHeldKeys();
    releaseXTestKeyboard();
    replayHeldKeys();
    for (const int keyboard : m_heldKeyboards)
        XIUngrabDevice(m_display, keyboard, CurrentTime);
    m_heldKeyboards.clear();
    XSync(m_display, False);
    replayHeldKeys();
    // A key the user still holds on a keyboard of their own is down in the core keyboard now,
    // and its release will come from that keyboard; on XTest's it is let go, so that the next
    // press of it there (a Shift of ours) is not taken for a key already down.
    std::vector<unsigned> stillHeld;
    for (unsigned code = 0; code < m_replayedDown.size(); ++code)
        if (m_replayedDown[code] && !m_replayedFromXTest[code])
            stillHeld.push_back(code);
    if (!stillHeld.empty() && m_xtestKeyboard) {
        takeXTestKeyboard();
        if (m_xtestTaken)
            for (const unsigned code : stillHeld)
                XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        releaseXTestKeyboard();
    }
    XUngrabServer(m_display);
    XSync(m_display, False);
    // What came back from XTest's keyboard meanwhile was our own.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
    m_holding = false;
    // The loans stay until this synthesizer ends. An application looks a key's symbol up only
    // when it reads the event, from the map as it is then: a busy one reads the last keys
    // long after they were sent, and a spare given back by then types nothing. The spares had
    // no symbol, so no key of the user's keyboard changes meanwhile.
}

void X11KeySynthesizer::restoreSpares()
{
    for (const auto& [keysym, code] : m_lent) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_display, int(code), 2, none, 1);
    }
    m_lent.clear();
    XSync(m_display, False);
}

} // namespace qb
