#pragma once

#include "platform/KeySynthesizer.h"

#include <QMutex>

#include <array>
#include <cstdint>

#include <map>
#include <vector>

struct _XDisplay;

namespace qb {

/// Keys sent through XTest on a connection of its own, so they are told apart from every other
/// client's: the key watcher knows this connection's requests as ours. A character the
/// keyboard layout has no key for is typed through a spare keycode mapped to it, given back
/// when the synthesizer ends. Without XTest (or without a display) nothing is sent, said once
/// in the log. While it types, the user's keys are held back and sent on after it: every
/// keyboard, XTest's among them (other programs' keys: xdotool, a remote desktop), is taken
/// from the core keyboard for that time (XInput 2), its keys come here and are pressed again
/// through XTest once the text is typed. The server serves this connection alone only for
/// moments: while the keyboards are taken and the place is marked, for each run of keys typed
/// (XTest's keyboard is let go for it), and while the held keys are sent on.
class X11KeySynthesizer : public KeySynthesizer {
public:
    X11KeySynthesizer();
    ~X11KeySynthesizer() override;

    [[nodiscard]] bool available() const override { return m_display != nullptr; }
    void pressPaste(PasteChord chord) override;
    void pressBackspace() override;
    void typeCharacter(char32_t character) override;
    /// While typing, the keys go out within one short hold of the server, and only while the
    /// window that had the input focus at `beginTyping` (or another of its top-level window's)
    /// still has it.
    qsizetype sendKeys(std::u32string_view keys) override;
    /// One under XWayland, which loses some of the keys of a burst (a space of "Best regards").
    [[nodiscard]] qsizetype keysAtOnce() const override
    {
        return m_xiOpcode ? KeySynthesizer::keysAtOnce() : 1;
    }
    void beginTyping() override;
    /// An XTEST GrabControl request that changes nothing, which the key watcher records.
    bool markHeld() override;
    void finishTyping() override;
    [[nodiscard]] bool isKeyHeld() const override;

    /// The client id base of this synthesizer's connection, by which the key watcher knows
    /// its requests; 0 without one.
    [[nodiscard]] std::uint32_t clientBase() const;

private:
    /// A key the taken keyboards gave while typing, to be sent on after it.
    struct HeldKey {
        unsigned code = 0;
        bool down = false;
        /// Through XTest's keyboard (another program's), rather than a keyboard of the user's.
        bool fromXTest = false;
    };

    /// Presses and lets go `keycode` (none for 0), with Shift around it when asked.
    void press(unsigned keycode, bool withShift);
    void releaseHeldModifiers();
    /// The modifiers held down when the keyboards were taken are let go for the typing, and
    /// come first among the held keys, so that they are down again after it.
    void liftHeldModifiers();
    /// Whether the window with the input focus is still the one the typing began in.
    bool keyboardStillThere();
    /// A keycode that types `keysym` now, and whether Shift is needed; maps a spare one when
    /// the layout has none.
    [[nodiscard]] std::pair<unsigned, bool> keyFor(unsigned long keysym);
    void restoreSpares();
    /// Reads the keys that the keyboards taken by `beginTyping` gave until now.
    void collectHeldKeys();
    /// Lets go in the core keyboard, through XTest's (not taken then), the keys down before the
    /// hold and let go since.
    void letGoInTheCoreKeyboard();
    /// Sends on, through XTest, the keys that the keyboards taken by `beginTyping` gave meanwhile.
    void replayHeldKeys();
    /// Takes a keyboard from the core keyboard: its keys come to this connection.
    bool takeKeyboard(int deviceid);
    void takeXTestKeyboard();
    void releaseXTestKeyboard();
    /// A key event on XTest's keyboard while this connection has it taken, so that it changes
    /// that keyboard's own state and nothing of the core keyboard's.
    void sendAside(unsigned code, bool down);

    /// The major opcode of XInput 2, when the server has it; 0 without.
    int m_xiOpcode = 0;
    /// From `beginTyping` to `finishTyping`: the keyboards are taken.
    bool m_holding = false;
    /// The keyboards taken for the typing, XTest's aside.
    std::vector<int> m_heldKeyboards;
    /// XTest's keyboard, through which our keys and other programs' go; 0 without XInput 2.
    int m_xtestKeyboard = 0;
    /// Whether XTest's keyboard is taken now: between our runs of keys while typing.
    bool m_xtestTaken = false;
    /// The keys down when the keyboards were taken (the server's keymap), but the modifiers
    /// let go for the typing.
    std::array<char, 32> m_downWhenHeld{};
    /// The keys pressed again since, not yet let go, and whether for XTest's keyboard.
    std::array<bool, 256> m_replayedDown{};
    std::array<bool, 256> m_replayedFromXTest{};
    /// The keys the taken keyboards gave, in order, not yet sent on.
    std::vector<HeldKey> m_heldKeys;
    /// Keys down before the hold and let go since, to be let go in the core keyboard too.
    std::vector<unsigned> m_letGo;
    /// The keys other programs hold down on XTest's keyboard, pressed while it was taken.
    std::array<bool, 256> m_xtestDown{};
    /// Presses and releases this connection made on XTest's keyboard while it was taken, still
    /// to come back.
    std::array<int, 256> m_ownPresses{};
    std::array<int, 256> m_ownReleases{};
    /// The window with the input focus when the typing began, and its top-level window once
    /// asked for (0 until then).
    unsigned long m_focus = 0;
    unsigned long m_focusTop = 0;

    _XDisplay* m_display = nullptr;
    mutable QMutex m_mutex;
    /// Keycodes with no symbol at all, free to lend to characters.
    std::vector<unsigned> m_spares;
    /// Spares lent out now: keysym → keycode.
    std::map<unsigned long, unsigned> m_lent;
    std::size_t m_nextSpare = 0;
};

} // namespace qb
