#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace qb {

/// Every key and button the X server takes, from any application, each marked by where it
/// came from. Listens only: nothing is held back or changed. Main thread only; the events
/// arrive there.
class KeyWatcher : public QObject {
    Q_OBJECT
public:
    /// Where an event came from.
    enum class Origin {
        /// Sent by this program's own key synthesizer.
        own,
        /// Sent by another program (xdotool, an input method, a remote desktop).
        synthetic,
        /// A keyboard or a mouse.
        device,
    };

    struct Event {
        /// `typingHeld` is this program's typing holding the keyboard from here (`own`): every
        /// key before it reached the application before the typing began, none after it did.
        enum class Kind { keyPress, keyRelease, buttonPress, typingHeld };

        Kind kind = Kind::keyPress;
        Origin origin = Origin::device;
        /// The X keycode, or the button number.
        std::uint32_t keycode = 0;
        /// The symbol the key gives with the Shift state held; 0 for a button.
        std::uint32_t keysym = 0;
        /// The chord modifiers held (the `Shortcut` mask: Ctrl 0x100, Shift 0x200, Alt 0x800,
        /// Super 0x1000).
        std::uint32_t modifiers = 0;
        /// The character the key types, empty for keys that type none.
        QString text;
        /// A press the keyboard repeats while the key is held, not one the user made.
        bool repeat = false;
        /// When the server took the event, in milliseconds of its own clock (wrapping around
        /// after 49 days); 0 when not known.
        std::uint32_t time = 0;
    };

    using QObject::QObject;

    /// Starts watching for one more user; false when this desktop cannot be watched, and then
    /// there is nothing to `unwatch`.
    [[nodiscard]] virtual bool watch() = 0;
    /// One user less; the watching stops with the last.
    virtual void unwatch() = 0;

Q_SIGNALS:
    void keyEvent(const qb::KeyWatcher::Event& event);
};

} // namespace qb
