#pragma once

#include "models/Shortcut.h"

#include <cstdint>
#include <functional>

namespace qb {

/// The desktop's service of global chords: a chord taken here reaches this program whichever
/// application is in front. Main thread only.
class HotKeys {
public:
    /// The desktop's answer when another client already holds the chord.
    static constexpr int statusTaken = 10;

    virtual ~HotKeys() = default;

    /// Takes the chord under `id`; 0 when it is taken, else the desktop's status (`statusTaken`
    /// when another application holds it). A chord the keyboard cannot type is refused too.
    [[nodiscard]] virtual int registerChord(const Shortcut& chord, std::uint32_t id) = 0;
    /// Lets the chord registered under `id` go; an unknown id is ignored.
    virtual void unregisterChord(std::uint32_t id) = 0;

    /// Whether a registered chord's key is down now. While it is, the desktop holds the keyboard
    /// for this program, and the focus changes that brings are not the user's.
    [[nodiscard]] virtual bool isHeld() const { return false; }
    /// Asks the desktop whether the keys `isHeld` counts are down. One found up was let go where
    /// this program could not hear it (under XWayland, while a Wayland window had the keyboard):
    /// from now on it counts as let go, with no `onReleased`. Answers whether one was found.
    virtual bool findLostRelease() { return false; }

    /// Called on the main thread with the id of a registered chord the user pressed.
    std::function<void(std::uint32_t id)> onPressed;
    /// Called on the main thread when a registered chord's key is let go. A held key's repeats
    /// call it too, each followed at once by its press: `isHeld` asked a turn later tells.
    std::function<void()> onReleased;
};

} // namespace qb
