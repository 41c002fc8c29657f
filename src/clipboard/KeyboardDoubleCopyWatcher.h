#pragma once

#include "hotkey/DoubleCopyWatcher.h"
#include "platform/KeyWatcher.h"

#include <QMetaObject>

#include <functional>
#include <optional>

namespace qb {

class AppState;

/// The double-copy watcher over the key watcher: a copy chord (Ctrl+C, Ctrl+Shift+C or
/// Ctrl+Insert) pressed twice within half a second, Ctrl held throughout and no other key
/// between, calls `onDoubleCopy`. Both presses still copy in the application; the call marks
/// the second copy to be appended to the first. Main thread only.
class KeyboardDoubleCopyWatcher : public DoubleCopyWatcher {
    Q_OBJECT
public:
    /// The longest wait between the two presses of a double copy.
    static constexpr qint64 gestureMilliseconds = 500;

    /// `ownApplicationActive` answers whether one of this program's windows is active (by
    /// default Qt's application state); `clock` answers milliseconds on a steady clock, for
    /// events that do not say when the server took them.
    explicit KeyboardDoubleCopyWatcher(KeyWatcher& keys, std::function<bool()> ownApplicationActive = nullptr,
                                       std::function<qint64()> clock = nullptr, QObject* parent = nullptr);
    ~KeyboardDoubleCopyWatcher() override;

    /// Called for each double copy.
    std::function<void()> onDoubleCopy;
    /// Called for a press that may begin a double copy, with the server's time of it (0 when
    /// unknown): the copy it makes may be the one the gesture joins.
    std::function<void(std::uint32_t pressTime)> onFirstPress;
    /// Called when a double copy begun by `onFirstPress` will not come: Ctrl let go, another
    /// key, another copy chord, or the watching stopped.
    std::function<void()> onAbandoned;
    /// The server's time of the second press of the double copy told of last; 0 when unknown.
    [[nodiscard]] std::uint32_t secondPressTime() const { return m_secondPress; }

    /// Follows the state's switch for double copies from now on, watching at once when it is on.
    void start(AppState& state);

    [[nodiscard]] std::optional<Trouble> trouble() const override { return m_trouble; }
    void startWatching() override;
    void stopWatching() override;
    void recheckPermission() override;
    [[nodiscard]] bool isWatching() const { return bool(m_connection); }

    /// One key event, as the key watcher hands it over.
    void handle(const KeyWatcher::Event& event);

private:
    /// The copy chords, told apart: a double copy is two presses of the same one.
    enum class Chord { ctrlC, ctrlShiftC, ctrlInsert };
    [[nodiscard]] static std::optional<Chord> copyChord(const KeyWatcher::Event& event);
    void setTrouble(std::optional<Trouble> trouble);
    /// Forgets a first press, telling that its gesture will not come.
    void abandon();

    KeyWatcher& m_keys;
    std::function<bool()> m_ownApplicationActive;
    std::function<qint64()> m_clock;
    std::optional<Trouble> m_trouble;
    QMetaObject::Connection m_connection;
    /// The first press of a possible double copy: when, and which chord.
    struct FirstTap {
        /// Milliseconds, wrapping around like the server's clock.
        std::uint32_t at = 0;
        Chord chord = Chord::ctrlC;
    };
    std::optional<FirstTap> m_firstTap;
    std::uint32_t m_secondPress = 0;
    /// The switch as last followed, so a change of another setting changes nothing.
    std::optional<bool> m_followed;
};

} // namespace qb
