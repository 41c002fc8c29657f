#pragma once

#include "platform/Pasteboard.h"
#include "platform/linux/X11ServerClock.h"
#include "util/SerialQueue.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <future>
#include <memory>

class QClipboard;
class QMimeData;
struct xcb_connection_t;

namespace qb {

class X11SelectionReader;

/// The desktop's CLIPBOARD selection through Qt's clipboard. Qt hears of every new owner by
/// XFixes selection-owner notifications and says so with `QClipboard::changed`, which is what
/// bumps the change count and calls `onChange`: nothing needs to poll, and the contents are read
/// only after a change. Another application's contents are read on a queue of their own, over a
/// connection of their own, so a copy of any size or an owner that never answers leaves the
/// program's windows alone; a read ends as soon as the clipboard changes hands. Every own write
/// carries a private target holding this run's token, so a change that brings back what we wrote
/// is known without timing. Without an X display the clipboard is Qt's own, inside this program
/// only.
class X11Pasteboard : public QObject, public Pasteboard, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// The private target of own writes.
    static inline const QString ownWriteFormat = QStringLiteral("application/x-quillbarrow-own-write");

    /// `clock` reads the server's time for a claim dated later than Qt's; the workspace's
    /// activations may share it.
    explicit X11Pasteboard(std::shared_ptr<X11ServerClock> clock = std::make_shared<X11ServerClock>(),
                           QObject* parent = nullptr);
    ~X11Pasteboard() override;

    [[nodiscard]] qint64 changeCount() const override { return m_changeCount; }
    [[nodiscard]] QStringList types() const override;
    [[nodiscard]] std::optional<QString> text() const override;
    [[nodiscard]] QByteArray data(const QString& type) const override;
    [[nodiscard]] QList<QUrl> fileURLs() const override;
    [[nodiscard]] bool holdsOwnWrite() const override;
    /// Qt dates its claim on the clipboard by the last event it handled: when another
    /// application took the clipboard after that, and the program has not heard of it yet, the
    /// server refuses the claim, and the write takes the clipboard again at the server's time now.
    bool write(const Contents& contents) override;
    /// The primary selection is taken as Qt dates its claims, by the last event it handled:
    /// the user's choice of what to paste comes after any selection made before it.
    bool offerAsSelection() override;
    /// Another application's clipboard is read on "app.quillbarrow.clipboard.read"; our own, and
    /// Qt's own without an X display, at once.
    void read(const Wanted& wanted, SnapshotCallback done) override;
    /// How long another application may take to answer one request of a read, or to hand over
    /// one piece of a large copy, before the read gives that format up.
    void setReadPatience(int ms);
    /// The most one format of a copy may hold (128 MiB unless set): a copy over it is not kept.
    void setReadLimit(qsizetype bytes);
    [[nodiscard]] bool announcesChanges() const override { return m_announces; }
    [[nodiscard]] std::uint32_t changeTime() const override { return m_changeTime; }
    [[nodiscard]] bool wasRead() const override;
    /// In a Wayland session: the clipboard's owner is a window of the window manager's client,
    /// which is the compositor.
    [[nodiscard]] bool handedOverByDesktop() const override;

    /// The type a clipboard format stands for: the system's identifier when it maps to one, the
    /// format itself when not, empty for what is no type (X's own targets, Qt's image alias).
    [[nodiscard]] static QString typeOf(const QString& format);
    /// The formats a type is read from, the preferred first; a type that maps to none is read
    /// under its own name.
    [[nodiscard]] static QStringList readFormats(const QString& type);
    /// The formats a type is written as; none for a type with no counterpart here.
    [[nodiscard]] static QStringList writeFormats(const QString& type);

private:
    /// A text this long (UTF-16 code units) is encoded on the encode queue.
    static constexpr qsizetype encodeAsideFrom = qsizetype(1) << 20;
    /// `text` as UTF-8, now or once the encode queue has it.
    std::shared_future<QByteArray> encoded(const QString& text);
    [[nodiscard]] const QMimeData* current() const;
    /// Takes the clipboard for the window Qt serves it from, dated by the server's time now;
    /// whether the server gave it.
    bool takeClipboardNow(const QMimeData* written);
    /// The window that owns the clipboard as the server has it now.
    [[nodiscard]] std::uint32_t clipboardOwner() const;
    /// Takes the time of each new CLIPBOARD owner from the server's notice, before Qt handles
    /// it; keeps from Qt the loss of a claim older than the one `takeClipboardNow` made.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    QClipboard* m_clipboard = nullptr;
    qint64 m_changeCount = 0;
    QByteArray m_token;
    bool m_announces = false;
    /// The first event number of XFIXES and the CLIPBOARD atom; 0 without them.
    std::uint8_t m_xfixesEvent = 0;
    std::uint32_t m_clipboardAtom = 0;
    std::uint32_t m_changeTime = 0;
    /// The window Qt owns the clipboard from, which is the one it hears of new owners on: named
    /// by the server's first notice; 0 before it.
    std::uint32_t m_qtWindow = 0;
    /// What Qt's connection's windows have in common: a window with these bits is this program's.
    std::uint32_t m_idBase = 0;
    std::uint32_t m_idMask = 0;
    /// The clipboard was taken by `takeClipboardNow`, later than Qt dates its claim.
    bool m_claimedHere = false;
    /// The server's time now, for a claim dated later than Qt's.
    std::shared_ptr<X11ServerClock> m_clock;
    /// The window that owns the clipboard since the last change, and the one before it.
    std::uint32_t m_changeOwner = 0;
    std::uint32_t m_previousOwner = 0;
    bool m_waylandSession = false;
    /// The owner of the last copy read and what it offered; read and written on the read queue.
    struct Offer {
        std::uint32_t owner = 0;
        std::size_t fingerprint = 0;
    };
    std::shared_ptr<Offer> m_lastOffer = std::make_shared<Offer>();
    /// Set while this program reads the clipboard itself, which is no other application's read.
    std::shared_ptr<bool> m_readingHere = std::make_shared<bool>(false);
    /// Whether the last own write has been read by another application.
    std::shared_ptr<bool> m_lastWriteRead = std::make_shared<bool>(true);
    std::shared_ptr<X11SelectionReader> m_reader;
    /// Encodes a long text written to the clipboard as UTF-8 while the program goes on; made
    /// with the first such text, so that start-up starts no thread for it.
    std::unique_ptr<SerialQueue> m_encodeQueue;
    /// Last, so that it is stopped first: a read on its way hands back to a pasteboard still here.
    SerialQueue m_readQueue{QStringLiteral("app.quillbarrow.clipboard.read")};
};

} // namespace qb
