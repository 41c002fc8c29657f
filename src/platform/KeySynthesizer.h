#pragma once

#include <QString>

#include <limits>
#include <string_view>

namespace qb {

/// Keys this program sends to the application in front, as if typed. Safe to call from any
/// thread; each call sends its keys whole.
class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;

    /// In a run of keys for `sendKeys`, one BackSpace: above every code point, so no character
    /// of a text can be taken for it.
    static constexpr char32_t backSpace = 0x110000;

    /// The chords that paste: Ctrl+V; Ctrl+Shift+V, in most terminals; Shift+Insert, which
    /// pastes the primary selection in xterm and its kin, which have no key for the clipboard.
    enum class PasteChord { controlV, controlShiftV, shiftInsert };

    /// Whether keys can be sent at all on this desktop.
    [[nodiscard]] virtual bool available() const = 0;
    /// The paste chord. Modifiers the user still holds are let go first, so the application
    /// sees exactly this chord.
    virtual void pressPaste(PasteChord chord) = 0;
    /// One BackSpace, pressed and let go.
    virtual void pressBackspace() = 0;
    /// Types one character (a code point), whatever the keyboard layout has keys for.
    virtual void typeCharacter(char32_t character) = 0;
    /// Sends a run of keys (characters, and `backSpace`) in one go, and answers how many went
    /// out: between `beginTyping` and `finishTyping`, none once the window that had the keyboard
    /// at `beginTyping` has lost it, so that nothing meant for it reaches another.
    virtual qsizetype sendKeys(std::u32string_view keys)
    {
        for (const char32_t key : keys) {
            if (key == backSpace)
                pressBackspace();
            else
                typeCharacter(key);
        }
        return qsizetype(keys.size());
    }
    /// How many keys `sendKeys` takes in one go at the most while typing, beside the typing's own
    /// bound: no limit of its own by default; a desktop that loses keys sent in a burst takes
    /// them one at a time.
    [[nodiscard]] virtual qsizetype keysAtOnce() const { return std::numeric_limits<qsizetype>::max(); }
    /// Before a run of typing: the keys the user types from now on are held back until
    /// `finishTyping`, so that none lands inside what is typed, and the modifiers held down
    /// (a Shift still down from the abbreviation) are let go for the typing.
    virtual void beginTyping() {}
    /// Once `beginTyping` holds the keys: marks the place in the key watcher's stream (a
    /// `typingHeld` event), so that what the user typed up to the hold can be told apart from
    /// what is held back. False where no mark is sent.
    virtual bool markHeld() { return false; }
    /// After a run of typing: the keys held back since `beginTyping` are sent on, in the order
    /// they were typed, and the modifiers let go for the typing and still held are down again.
    /// Whatever the typing changed in the keyboard's map is given back by the time the
    /// synthesizer ends, never while an application may still read the keys.
    virtual void finishTyping() = 0;
    /// Whether a key other than a modifier is held down now, such as the Return that chose
    /// what is pasted: keys sent meanwhile would reach the application together with it.
    [[nodiscard]] virtual bool isKeyHeld() const { return false; }
};

} // namespace qb
