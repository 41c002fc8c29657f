#pragma once

#include "platform/KeySynthesizer.h"

#include <QMutex>

#include <array>
#include <cstdint>

#include <map>
#include <optional>
#include <vector>

struct _XDisplay;

namespace qb {

/// Keys sent through XTest on a connection of its own, so they are told apart from every other
/// client's: the key watcher knows this connection's requests as ours. A character the
/// keyboard layout has no key for is typed through a spare keycode mapped to it, given back
/// when the synthesizer ends. Without XTest (or without a display) nothing is sent, said once
/// in the log. While it types, the user's keys are held back and sent on after it: other
/// programs' keys (xdotool, an input method) are requests, which wait while the server serves
/// this connection alone; a keyboard's keys are taken from it for that moment (XInput 2) and
/// pressed again through XTest.
class X11KeySynthesizer : public KeySynthesizer {
public:
    X11KeySynthesizer();
    ~X11KeySynthesizer() override;

    [[nodiscard]] bool available() const override { return m_display != nullptr; }
    void pressPaste(bool withShift) override;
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
    void press(unsigned keycode, bool withShift);
    void releaseHeldModifiers();
    /// A keycode that types `keysym` now, and whether Shift is needed; maps a spare one when
    /// the layout has none.
    [[nodiscard]] std::pair<unsigned, bool> keyFor(unsigned long keysym);
    void restoreSpares();
    /// Sends on, through XTest, the keys that the keyboards taken by `beginTyping` gave meanwhile.
    void replayHeldKeys();

    /// The major opcode of XInput 2 for taking keyboards, 0 where that is not done; looked for once.
    [[nodiscard]] int xinputOpcode();

    /// The major opcode of XInput 2, when the server has it and it may be used; 0 without;
    /// nothing until the first typing.
    std::optional<int> m_xiOpcode;
    /// While typing: the server is served to this connection alone.
    bool m_holding = false;
    /// The keyboards taken for the typing.
    std::vector<int> m_heldKeyboards;
    /// The keys down when the keyboards were taken (the server's keymap).
    std::array<char, 32> m_downWhenHeld{};
    /// The keys pressed again since, not yet let go.
    std::array<bool, 256> m_replayedDown{};

    _XDisplay* m_display = nullptr;
    mutable QMutex m_mutex;
    /// Keycodes with no symbol at all, free to lend to characters.
    std::vector<unsigned> m_spares;
    /// Spares lent out now: keysym → keycode.
    std::map<unsigned long, unsigned> m_lent;
    std::size_t m_nextSpare = 0;
};

} // namespace qb
