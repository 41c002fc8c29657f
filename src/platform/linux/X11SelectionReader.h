#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include <xcb/xcb.h>

namespace qb {

/// Reads the CLIPBOARD selection over an X connection of its own, so that the owner's answer,
/// an INCR transfer in pieces and the copying of the bytes happen wherever this is used (the
/// pasteboard's read queue), not on the thread that runs the program's windows. The connection
/// hears of every new owner itself, in order with the owner's answers, so a read never hands
/// over what a later owner answered, and a transfer on its way ends as soon as the clipboard
/// changes hands. Used from one thread at a time.
class X11SelectionReader {
public:
    /// Why the last request gave nothing.
    enum class Failure {
        none,
        /// The owner did not answer, or a piece did not come, in time; the next request is made
        /// on a connection of its own.
        timedOut,
        /// The clipboard has had a new owner since the read began: nothing more of it is read.
        changedHands,
        /// The target holds more than `mostBytes`.
        tooLarge,
        /// The read was cancelled, or there is no connection.
        stopped,
    };

    /// The display named by DISPLAY.
    X11SelectionReader();
    ~X11SelectionReader();

    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    /// Starts reading what the owner at the server time `time` (0 for whoever owns it now) holds:
    /// an owner that took the clipboard after that time refuses. False without a connection, or
    /// when the clipboard has had a later owner already.
    bool begin(std::uint32_t time);
    /// The targets the owner offers; nothing when it did not answer.
    [[nodiscard]] std::optional<QStringList> targets();
    /// The bytes of a target, empty when the owner refused it; nothing when it failed, and
    /// `failure()` says why.
    [[nodiscard]] std::optional<QByteArray> bytes(const QString& target);
    [[nodiscard]] Failure failure() const { return m_failure; }

    /// How long the owner may leave a request, or one piece of an INCR transfer, unanswered.
    std::atomic<int> patienceMs{5000};
    /// Set from any thread: a read on its way ends at its next wait, and every read after it.
    std::atomic<bool> cancelled{false};
    /// The most one target may hold: an owner that hands over without end is not followed.
    std::atomic<qsizetype> mostBytes{qsizetype(128) << 20};

private:
    bool connect();
    void disconnect();
    /// Makes a new window to ask from, which hears of new owners, and lets the old one go with
    /// whatever answer or piece is still on its way to it.
    void renewWindow();
    [[nodiscard]] std::uint32_t atom(const QString& name);
    /// Whether the event tells of an owner of CLIPBOARD other than the one being read.
    [[nodiscard]] bool isChangeOfHands(const xcb_generic_event_t* event) const;
    /// Waits for the first event `wanted` takes and answers it (to be freed); null when the
    /// patience ran out, the clipboard changed hands, the read was cancelled or the connection
    /// broke, with `m_failure` saying which.
    [[nodiscard]] xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted);
    /// The property's type and bytes, read whole and then deleted; nothing on a broken connection.
    [[nodiscard]] std::optional<std::pair<std::uint32_t, QByteArray>> takeProperty();
    /// Collects an INCR transfer of at least `sizeHint` bytes.
    [[nodiscard]] std::optional<QByteArray> takeIncremental(qsizetype sizeHint);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_property = 0;
    std::uint32_t m_incr = 0;
    std::uint32_t m_time = 0;
    /// The first event number of XFIXES on this connection; 0 without it.
    std::uint8_t m_xfixesEvent = 0;
    Failure m_failure = Failure::none;
    QHash<QString, std::uint32_t> m_atoms;
    QHash<std::uint32_t, QString> m_names;
};

} // namespace qb
