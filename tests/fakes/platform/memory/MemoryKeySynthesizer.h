#pragma once

#include "platform/KeySynthesizer.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>

namespace qb {

/// Keys written down instead of sent: "paste", "paste+shift", "shift+insert", "hold",
/// "backspace", "type X", "finish".
class MemoryKeySynthesizer : public KeySynthesizer {
public:
    bool available() const override { return isAvailable; }
    void pressPaste(PasteChord chord) override
    {
        note(chord == PasteChord::controlV        ? QStringLiteral("paste")
             : chord == PasteChord::controlShiftV ? QStringLiteral("paste+shift")
                                                  : QStringLiteral("shift+insert"));
    }
    void pressBackspace() override { note(QStringLiteral("backspace")); }
    void typeCharacter(char32_t character) override
    {
        note(QStringLiteral("type ") + QString::fromUcs4(&character, 1));
        if (onTypeCharacter)
            onTypeCharacter(character);
    }
    qsizetype sendKeys(std::u32string_view keys) override
    {
        // Another window takes the keyboard once `keysBeforeFocusMoves` keys are out.
        const qsizetype room = keysBeforeFocusMoves < 0 ? qsizetype(keys.size()) : std::max<qsizetype>(keysBeforeFocusMoves - m_keysSent, 0);
        const qsizetype sent = KeySynthesizer::sendKeys(keys.substr(0, std::size_t(std::min(room, qsizetype(keys.size())))));
        m_keysSent += sent;
        return sent;
    }
    void beginTyping() override { note(QStringLiteral("hold")); }
    void finishTyping() override { note(QStringLiteral("finish")); }
    bool markHeld() override
    {
        if (!onMarkHeld)
            return false;
        note(QStringLiteral("mark"));
        onMarkHeld();
        return true;
    }

    [[nodiscard]] QStringList sent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent;
    }

    bool isKeyHeld() const override { return keyHeld; }

    bool isAvailable = true;
    /// Called on the typing thread when the hold is marked; unset, no mark is sent.
    std::function<void()> onMarkHeld;
    /// Called on the typing thread after each character is noted; may throw, as a failing
    /// display would.
    std::function<void(char32_t)> onTypeCharacter;
    /// How many keys go out before another window takes the keyboard; never when negative.
    qsizetype keysBeforeFocusMoves = -1;
    /// What `isKeyHeld` answers.
    std::atomic<bool> keyHeld = false;

private:
    void note(const QString& key)
    {
        QMutexLocker lock(&m_mutex);
        m_sent.push_back(key);
    }

    mutable QMutex m_mutex;
    QStringList m_sent;
    qsizetype m_keysSent = 0;
};

} // namespace qb
