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
/// moments: while the keyboards are taken and the place is marked, for each key typed (XTest's
/// keyboard is let go for it), and while the held keys are sent on.
class X11KeySynthesizer : public KeySynthesizer {
public:
    X11KeySynthesizer();
    ~X11KeySynthesizer() override;

    [[nodiscard]] bool available() const override { return m_display != nullptr; }
    void pressPaste(PasteChord chord) override;
    void pressBackspace() override;
    void typeCharacter(char32_t character) override;
    void beginTyping() override;
    /// An XTEST GrabControl request that changes nothing, which the key watcher records.
    bool markHeld() override;
    void finishTyping() override;
    [[nodiscard]] bool isKeyHeld() const override;

    /// The client id base of this synthesizer's connection, by which the key watcher knows
    /// its requests; 0 without one.
    [[nodiscard]] std::uint32_t clientBase() const;

private:
    /// While typing: the server held for one key, with what the keyboards gave until then read.
    void holdServerForKey();
    /// Presses and lets go `keycode` (none for 0), and lets the server go after a key's hold.
    void press(unsigned keycode, bool withShift);
    void releaseHeldModifiers();
    /// A keycode that types `keysym` now, and whether Shift is needed; maps a spare one when
    /// the layout has none.
    [[nodiscard]] std::pair<unsigned, bool> keyFor(unsigned long keysym);
    void restoreSpares();
    /// Reads the keys that the keyboards taken by `beginTyping` gave until now; XTest's keyboard
    /// is not taken meanwhile, so that a key down before the hold and let go since is let go now.
    void collectHeldKeys();
    /// Sends on, through XTest, the keys that the keyboards taken by `beginTyping` gave meanwhile.
    void replayHeldKeys();
    /// Takes a keyboard from the core keyboard: its keys come to this connection.
    bool takeKeyboard(int deviceid);
    void takeXTestKeyboard();
    void releaseXTestKeyboard();

    /// The major opcode of XInput 2, when the server has it; 0 without.
    int m_xiOpcode = 0;
    /// From `beginTyping` to `finishTyping`: the keyboards are taken.
    bool m_holding = false;
    /// The keyboards taken for the typing, XTest's aside.
    std::vector<int> m_heldKeyboards;
    /// XTest's keyboard, through which our keys and other programs' go; 0 without XInput 2.
    int m_xtestKeyboard = 0;
    /// Whether XTest's keyboard is taken now: between our keys while typing.
    bool m_xtestTaken = false;
    /// The keys down when the keyboards were taken (the server's keymap).
    std::array<char, 32> m_downWhenHeld{};
    /// The keys pressed again since, not yet let go.
    std::array<bool, 256> m_replayedDown{};
    /// The keys the taken keyboards gave, in order, not yet sent on: keycode, and press or release.
    std::vector<std::pair<unsigned, bool>> m_heldKeys;
    /// The keys other programs hold down on XTest's keyboard, pressed while it was taken.
    std::array<bool, 256> m_xtestDown{};
    /// Presses this connection made on XTest's keyboard while it was taken, still to come back.
    std::array<int, 256> m_ownPresses{};

    _XDisplay* m_display = nullptr;
    mutable QMutex m_mutex;
    /// Keycodes with no symbol at all, free to lend to characters.
    std::vector<unsigned> m_spares;
    /// Spares lent out now: keysym → keycode.
    std::map<unsigned long, unsigned> m_lent;
    std::size_t m_nextSpare = 0;
};

} // namespace qb
