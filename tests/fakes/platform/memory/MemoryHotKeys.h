#pragma once

#include "platform/HotKeys.h"

#include <QSet>

#include <map>

namespace qb {

/// Global chords in memory: tests see what is registered, refuse chords and press them.
class MemoryHotKeys : public HotKeys {
public:
    int registerChord(const Shortcut& chord, std::uint32_t id) override
    {
        ++asked;
        if (refused.contains(chord))
            return statusTaken;
        registered[id] = chord;
        return 0;
    }
    void unregisterChord(std::uint32_t id) override { registered.erase(id); }
    [[nodiscard]] bool isHeld() const override { return held; }
    bool findLostRelease() override
    {
        if (!held || keyDown)
            return false;
        held = false;
        // The release the desktop sent before its answer comes after it.
        if (releaseOnItsWay && onReleased)
            onReleased();
        return true;
    }

    /// Plays the user letting a held chord's key go.
    void release()
    {
        held = false;
        if (onReleased)
            onReleased();
    }
    /// Plays the key let go where no release reaches this program: up on the desktop, still
    /// held as far as the program heard.
    void loseRelease() { keyDown = false; }

    /// Plays the user pressing the chord: answers whether it was registered.
    bool press(const Shortcut& chord)
    {
        for (const auto& [id, held] : registered)
            if (held == chord) {
                if (onPressed)
                    onPressed(id);
                return true;
            }
        return false;
    }

    /// What is registered now, by id.
    std::map<std::uint32_t, Shortcut> registered;
    /// Chords that another application holds.
    QSet<Shortcut> refused;
    /// How many registrations were asked for, taken or not.
    int asked = 0;
    /// A chord's key is down, as the program heard it.
    bool held = false;
    /// The key is down on the desktop.
    bool keyDown = true;
    /// The key's release was on its way to the program when the keymap was read.
    bool releaseOnItsWay = false;
};

} // namespace qb
