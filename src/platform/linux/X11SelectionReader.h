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
/// pasteboard's read queue), not on the thread that runs the program's windows. Used from one
/// thread at a time.
class X11SelectionReader {
public:
    /// The display named by DISPLAY.
    X11SelectionReader();
    ~X11SelectionReader();

    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    /// Starts reading what the owner at the server time `time` (0 for whoever owns it now) holds:
    /// an owner that took the clipboard after that time refuses. False without a connection.
    bool begin(std::uint32_t time);
    /// The targets the owner offers; nothing when it did not answer.
    [[nodiscard]] std::optional<QStringList> targets();
    /// The bytes of a target, empty when the owner refused it; nothing when it did not answer in
    /// time, or the read was cancelled.
    [[nodiscard]] std::optional<QByteArray> bytes(const QString& target);

    /// How long the owner may leave a request, or one piece of an INCR transfer, unanswered.
    std::atomic<int> patienceMs{5000};
    /// Set from any thread: a read on its way ends at its next wait, and every read after it.
    std::atomic<bool> cancelled{false};

private:
    bool connect();
    void disconnect();
    [[nodiscard]] std::uint32_t atom(const QString& name);
    /// Waits for the first event `wanted` takes and answers it (to be freed); null when the
    /// patience ran out, the read was cancelled or the connection broke.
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
    QHash<QString, std::uint32_t> m_atoms;
    QHash<std::uint32_t, QString> m_names;
};

} // namespace qb
