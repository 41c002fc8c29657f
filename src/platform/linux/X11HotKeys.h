#pragma once

#include "platform/HotKeys.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <set>

struct xcb_connection_t;

namespace qb {

/// Global chords on X11: each is a key grab on the root window, taken also with Caps Lock,
/// Num Lock and both held, so either lock leaves the chord working; presses are matched with
/// the locks ignored. A grab another client holds is refused with BadAccess (status 10).
/// A grab names a keycode, so each new keyboard map (another layout, a remapped key) takes
/// every chord again on the key that now types it. Without an X display every chord is refused.
class X11HotKeys : public HotKeys, private QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    int registerChord(const Shortcut& chord, std::uint32_t id) override;
    void unregisterChord(std::uint32_t id) override;
    [[nodiscard]] bool isHeld() const override { return !m_held.empty(); }
    /// Reads the server's keymap (one round trip) only while a key is held.
    bool findLostRelease() override;

private:
    struct Grab {
        Shortcut chord;
        /// 0 while no key of this keyboard types the chord, or another client holds it.
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    /// The keycode that gives the keysym on this keyboard, or 0.
    [[nodiscard]] quint8 keycodeFor(quint32 keysym) const;
    /// The modifier bit Num Lock sets on this keyboard.
    [[nodiscard]] quint16 numLockMask() const;
    /// Grabs the chord in every lock state; 0, or the server's status with nothing left taken.
    [[nodiscard]] int grab(const Grab& grab, quint16 numLock) const;
    void ungrab(const Grab& grab, quint16 numLock) const;
    /// Takes every chord again after the keyboard's map changed.
    void followKeyboardMap();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    std::map<std::uint32_t, Grab> m_grabs;
    /// The Num Lock bit the grabs were taken with.
    quint16 m_numLock = 0;
    /// The first event number of XKEYBOARD, which tells of a new map instead of the core
    /// MappingNotify once a client (Qt) uses it; 0 without it.
    quint8 m_xkbEvent = 0;
    /// Grabbed keys down now, so a held chord's repeats are known.
    std::set<quint8> m_held;
    /// Keys the server had up while they were counted held: a release still on its way is
    /// told as one all the same.
    std::set<quint8> m_lost;
    /// The last grabbed key let go and when, until the next press: a press of it at that same
    /// moment is the server repeating a held key.
    struct LastRelease {
        quint8 keycode = 0;
        quint32 time = 0;
    } m_lastRelease;
};

} // namespace qb
