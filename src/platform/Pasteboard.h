#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

/// The system clipboard. Types are the system's own identifiers ("public.utf8-plain-text",
/// "public.html", "public.png", …); each implementation maps them to its own formats and keeps
/// the names of formats it does not know. Main thread only; `read` may do its work elsewhere.
class Pasteboard {
public:
    /// The type of plain text.
    static inline const QString plainTextType = QStringLiteral("public.utf8-plain-text");
    /// The type of file URLs.
    static inline const QString fileURLType = QStringLiteral("public.file-url");
    /// The type password managers add to a copy that must not be kept.
    static inline const QString concealedType = QStringLiteral("org.nspasteboard.ConcealedType");

    /// Everything the clipboard offers after one write.
    struct Contents {
        /// Offered as plain text; nothing leaves plain text out.
        std::optional<QString> text = std::nullopt;
        /// Further representations by type, in the order they are offered.
        std::vector<std::pair<QString, QByteArray>> data = {};
        /// File URLs, in order.
        QList<QUrl> fileURLs = {};
    };

    /// What the clipboard held at one moment, as one `read` takes it.
    struct Snapshot {
        /// The types offered, each once, in the order offered.
        QStringList types = {};
        /// Whether it was this program's own write; nothing but the types is read then.
        bool ownWrite = false;
        /// Offered as plain text; nothing leaves plain text out.
        std::optional<QString> text = std::nullopt;
        /// The file URLs, in order; other URLs are left out.
        QList<QUrl> fileURLs = {};
        /// The bytes read for the wanted types, by type.
        std::map<QString, QByteArray> data = {};

        /// Whether it holds text that is not empty, or a file.
        [[nodiscard]] bool holdsText() const { return (text && !text->isEmpty()) || !fileURLs.isEmpty(); }
    };
    using SnapshotCallback = std::function<void(Snapshot)>;

    /// What a `read` takes besides the types, the plain text and the file URLs.
    struct Wanted {
        /// Groups of types read with the text: of each, the first offered that has bytes.
        QList<QStringList> withText = {};
        /// Types read only when there is neither text nor a file: the first offered that has
        /// bytes. An owner may render these on request (a picture beside its text), and the text
        /// does not wait for that.
        QStringList withoutText = {};
    };

    virtual ~Pasteboard() = default;

    /// Grows with every change of the clipboard's contents, ours included, and only then:
    /// comparing two counts costs nothing, reading the contents does.
    [[nodiscard]] virtual qint64 changeCount() const = 0;
    /// The types on the clipboard, each once, in the order offered.
    [[nodiscard]] virtual QStringList types() const = 0;
    /// The plain text on the clipboard, or nothing when it holds none.
    [[nodiscard]] virtual std::optional<QString> text() const = 0;
    /// The bytes of a type; empty when the clipboard does not hold it.
    [[nodiscard]] virtual QByteArray data(const QString& type) const = 0;
    /// The file URLs on the clipboard, in order; other URLs are left out.
    [[nodiscard]] virtual QList<QUrl> fileURLs() const = 0;
    /// Whether what the clipboard holds now was put there by this program's own `write`.
    [[nodiscard]] virtual bool holdsOwnWrite() const = 0;

    /// Takes what the clipboard holds now: its types, plain text and file URLs, and what is
    /// `wanted`. A clipboard holding an own write, or marked concealed, gives its types alone; a
    /// representation that does not come is left out alone. Hands the snapshot to `done` on the
    /// main thread, before returning or later: reading another application's clipboard can take
    /// long, and an implementation may do it off the main thread. A read that is given up (the
    /// clipboard changed hands meanwhile) hands over an empty snapshot. This one reads at once,
    /// through the calls above.
    virtual void read(const Wanted& wanted, SnapshotCallback done);
    /// What `read` takes, read at once through the calls above.
    [[nodiscard]] Snapshot readNow(const Wanted& wanted) const;

    /// Replaces the clipboard's contents, as one change. False when the clipboard does not hold
    /// them once this returns: another application's copy took it as they were written.
    virtual bool write(const Contents& contents) = 0;

    /// The display server's time (milliseconds, wrapping) at which the clipboard got the owner of
    /// what it holds now; 0 where the system does not say. Tells a copy made after a key press
    /// from one made before it, whichever of the two this program hears of first.
    [[nodiscard]] virtual std::uint32_t changeTime() const { return 0; }

    /// Whether what the clipboard holds now was handed over by the desktop itself rather than
    /// copied in an application of this display: under XWayland the compositor offers a Wayland
    /// application's copy as its own, once an X11 window has the focus, and that window made none.
    [[nodiscard]] virtual bool handedOverByDesktop() const { return false; }

    /// Whether another application has read what this program's last `write` put on the
    /// clipboard, when the clipboard still holds it; true where the system cannot tell, and
    /// when the clipboard holds something else.
    [[nodiscard]] virtual bool wasRead() const { return true; }

    /// Whether the system tells of every change as it happens, so that `onChange` is called and
    /// nothing needs to ask the change count on a timer.
    [[nodiscard]] virtual bool announcesChanges() const { return false; }
    /// Called on the main thread after each change of the contents, ours included, where
    /// `announcesChanges()`; the count has grown by then.
    std::function<void()> onChange;

    /// Offers what this program's own last `write` put on the clipboard as the primary selection
    /// too, which is what some terminals paste. False when the clipboard holds another
    /// application's contents, or the system has no primary selection.
    virtual bool offerAsSelection() { return false; }

    /// Puts the text on the clipboard alone, or with rich shapes (type → bytes) beside it.
    bool writeText(const QString& text, const std::map<QString, QByteArray>& shapes = {})
    {
        return write(Contents{.text = text, .data = {shapes.begin(), shapes.end()}});
    }
};

} // namespace qb
