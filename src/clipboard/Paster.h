#pragma once

#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "util/SerialQueue.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace qb {

/// The keystrokes the program sends to other applications: the paste after the user picked
/// something, and the erasing and typing that replace an abbreviation by its expansion.
/// Called on the main thread.
class Paster {
public:
    struct Services {
        KeySynthesizer& keys;
        /// Where pastes go; may be missing, then the application in front takes them.
        Workspace* workspace = nullptr;
        /// Plays the paste sound.
        std::function<void()> pasteSound = nullptr;
        /// Offers what was chosen as the primary selection too, for the terminals that paste
        /// only that; may be missing, then they are sent their chord all the same.
        Pasteboard* pasteboard = nullptr;
    };

    explicit Paster(Services services);
    /// Stops the typing under way at its next key.
    ~Paster();

    /// Plays the paste sound, brings `into` to the front, and after `delay` seconds presses the
    /// paste chord of the application in front then (`pasteChord`); for Shift+Insert, what the
    /// clipboard holds is offered as the primary selection first. A key still held
    /// then (the Return that chose the row, the key of a shortcut's chord) is waited for, so that
    /// it never reaches the application with the paste: while a chord's key is held the program's
    /// grab takes every key, the paste's too. A key held past `keyReleaseWaitMs` pastes nothing.
    /// When `into` is not in front by then, it is asked for again up to `activationRetries` times,
    /// `retryInterval` apart, before the keys go to whatever is in front.
    void paste(const std::optional<Workspace::Application>& into, double delay = 0.12);

    static constexpr int activationRetries = 5;
    static constexpr std::chrono::milliseconds retryInterval{100};
    /// What the user typed on after the characters to erase, between the call to `replace` and
    /// the moment its typing holds the keys back: it stands before the caret too, so it is
    /// erased with them and typed again after `text`. No value when a key meanwhile moved the
    /// caret or erased into the characters: then nothing is erased or typed.
    using TypedOn = std::shared_future<std::optional<QString>>;
    /// How long the typing, with the keys held back, waits to be told `TypedOn`; told later or
    /// never, it types nothing, as what stands before the caret is not known, and says so on
    /// standard error. Only the keyboards are held meanwhile, never the rest of the desktop.
    static constexpr std::chrono::milliseconds typedOnWait{1000};
    /// How many keys go out within one moment of the desktop's: the X server serves the typing
    /// alone for that moment, so the longest another program waits is what these keys take.
    static constexpr qsizetype keysPerHold = 20;
    /// Between two runs of `keysPerHold` keys, so that the receiving application and the rest
    /// of the desktop keep up with a long text.
    static constexpr std::chrono::microseconds holdInterval{1500};
    /// What came of a replace.
    struct Replaced {
        /// The characters of the text typed, and of the whole text.
        qsizetype typed = 0;
        qsizetype length = 0;
        /// The window that had the keyboard lost it midway: the rest was typed nowhere.
        bool cutShort = false;
    };
    /// Erases `count` characters with BackSpace and types `text`, on the typing queue, in runs
    /// of `keysPerHold` keys `holdInterval` apart; two replaces never mix their keys, and what
    /// the user types meanwhile reaches the application after them. The text goes only to the
    /// window that has the keyboard when the typing starts: once another takes it, nothing more
    /// is typed. `completion` runs on the main thread afterwards, also when nothing could be
    /// typed or the synthesizer failed midway; the keyboards are given back on every path.
    void replace(int count, const QString& text, std::function<void(const Replaced&)> completion = nullptr,
                 TypedOn typedOn = {});

    static constexpr int keyReleaseWaitMs = 30'000;

    /// Whether the application is a terminal emulator, where Ctrl+V does not paste.
    [[nodiscard]] static bool isTerminal(const QString& identifier);
    /// The chord that pastes in the application: Ctrl+V; Ctrl+Shift+V in a terminal; Shift+Insert
    /// in xterm, rxvt and their kin, which have no chord for the clipboard and paste the primary
    /// selection with it.
    [[nodiscard]] static KeySynthesizer::PasteChord pasteChord(const QString& identifier);

    /// Waits until every replace handed over so far has sent its keys. Not from the queue.
    void drain() { m_typing.drain(); }

private:
    /// Presses the paste chord once no key is held and `into` is in front (or no tries are left).
    void pressWhenReady(const std::optional<Workspace::Application>& into, int retriesLeft, int waitedMs);

    Services m_services;
    /// Delayed pastes and completions wait here; gone with the paster, after the queue.
    QObject m_mainThread;
    std::atomic<bool> m_stopping = false;
    SerialQueue m_typing;
};

} // namespace qb
