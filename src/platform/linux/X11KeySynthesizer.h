#pragma once

#include "platform/KeySynthesizer.h"

#include <QMutex>

#include <cstdint>

#include <map>
#include <vector>

struct _XDisplay;

namespace qb {

/// Keys sent through XTest on a connection of its own, so they are told apart from every other
/// client's: the key watcher knows this connection's requests as ours. A character the
/// keyboard layout has no key for is typed through a spare keycode mapped to it, given back
/// when the synthesizer ends. Without XTest (or without a display) nothing is sent, said once
/// in the log.
class X11KeySynthesizer : public KeySynthesizer {
public:
    X11KeySynthesizer();
    ~X11KeySynthesizer() override;

    [[nodiscard]] bool available() const override { return m_display != nullptr; }
    void pressPaste(bool withShift) override;
    void pressBackspace() override;
    void typeCharacter(char32_t character) override;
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

    _XDisplay* m_display = nullptr;
    mutable QMutex m_mutex;
    /// Keycodes with no symbol at all, free to lend to characters.
    std::vector<unsigned> m_spares;
    /// Spares lent out now: keysym → keycode.
    std::map<unsigned long, unsigned> m_lent;
    std::size_t m_nextSpare = 0;
};

} // namespace qb
