#include "platform/linux/X11Pasteboard.h"

#include "platform/PasteboardFormats.h"
#include "platform/linux/X11SelectionReader.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QUuid>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>


#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>

namespace qb {

namespace {

const QString textUtf8Format = QStringLiteral("text/plain;charset=utf-8");
const QString textFormat = QStringLiteral("text/plain");
const QString latin1TextFormat = QStringLiteral("STRING");
const QString uriListFormat = QStringLiteral("text/uri-list");
const QString gnomeFilesFormat = QStringLiteral("x-special/gnome-copied-files");
const QString passwordHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QString copyQHiddenFormat = QStringLiteral("application/x-copyq-hidden");

/// The bytes of a concealed write's marks: each clipboard manager skips a copy only for its value.
QByteArray concealedMark(const QString& format)
{
    return format == passwordHintFormat ? QByteArrayLiteral("secret") : QByteArrayLiteral("1");
}

xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

/// The first event number of XFIXES, by which the X server tells of new selection owners (which
/// is how Qt hears of copies); nothing without it.
std::optional<std::uint8_t> xfixesFirstEvent()
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return std::nullopt;
    const char name[] = "XFIXES";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    std::optional<std::uint8_t> first;
    if (reply && reply->present)
        first = reply->first_event;
    std::free(reply);
    return first;
}

std::uint32_t clipboardAtom()
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return 0;
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

/// Whether the window belongs to the window manager's client: in a Wayland session that is the
/// compositor, which owns the X clipboard for every Wayland application's copy.
bool ownedByWindowManager(std::uint32_t window)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || window == 0)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    const xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::uint32_t manager = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        manager = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    // Every client's windows share the bits above the id mask, the same for all clients.
    const std::uint32_t client = ~setup->resource_id_mask;
    return manager != 0 && (manager & client) == (window & client);
}

/// An own write's contents, which note when an application reads them: X serves a paste long
/// after the key when the application is busy, and what follows on the clipboard waits for it.
/// The text is encoded once, as it is written: Qt asks for the UTF-8 bytes of the plain text at
/// every request of another application, and would encode the whole text again each time on
/// the main thread (seconds, for tens of megabytes) before serving it in pieces.
class OwnWrite : public QMimeData {
public:
    OwnWrite(std::shared_ptr<bool> readingHere, std::shared_ptr<bool> read)
        : m_readingHere(std::move(readingHere)), m_read(std::move(read))
    {
    }

    /// The plain text, kept as it is and as its UTF-8 bytes, which may still be on their way.
    void setPlainText(const QString& text, std::shared_future<QByteArray> utf8)
    {
        m_utf8 = std::move(utf8);
        // Its place among the formats; the bytes are this write's own.
        setData(textUtf8Format, QByteArray());
        setText(text);
    }
    [[nodiscard]] const std::shared_future<QByteArray>& utf8() const { return m_utf8; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (!*m_readingHere && format != X11Pasteboard::ownWriteFormat)
            *m_read = true;
        if ((format == textFormat || format == textUtf8Format) && type.id() == QMetaType::QByteArray && m_utf8.valid()) {
            try {
                return m_utf8.get();
            } catch (const std::future_error&) {
                // The encoding was dropped (its queue stopped): the text is still here.
                return text().toUtf8();
            }
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    std::shared_ptr<bool> m_readingHere;
    std::shared_ptr<bool> m_read;
    std::shared_future<QByteArray> m_utf8;
};

/// Holds back, for the time of one own write, Qt's complaint that the server refused its claim
/// on the clipboard: the write then takes the clipboard itself, and says so when it cannot.
class RefusalHeldBack {
public:
    // A write made from within a write (a slot of Qt's change signal) finds it held back already.
    RefusalHeldBack()
    {
        if (depth++ == 0)
            previous.store(qInstallMessageHandler(&RefusalHeldBack::handle));
    }
    ~RefusalHeldBack()
    {
        if (--depth == 0)
            qInstallMessageHandler(previous.load());
    }
    RefusalHeldBack(const RefusalHeldBack&) = delete;
    RefusalHeldBack& operator=(const RefusalHeldBack&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.clipboard") == 0
            && message.contains(QLatin1String("Cannot set X11 selection owner")))
            return;
        // Another thread's message in the meantime goes where it would have gone.
        if (const QtMessageHandler handler = previous.load()) {
            handler(type, context, message);
            return;
        }
        QString line = qFormatLogMessage(type, context, message);
        line += u'\n';
        std::fputs(qPrintable(line), stderr);
    }
    static inline std::atomic<QtMessageHandler> previous{nullptr};
    /// Writes are made on the main thread only.
    static inline int depth = 0;
};

/// Marks this program's own reads for the time of one.
class ReadingHere {
public:
    explicit ReadingHere(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~ReadingHere() { m_flag = m_was; }
    ReadingHere(const ReadingHere&) = delete;
    ReadingHere& operator=(const ReadingHere&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

/// The bytes of a format as the clipboard's readers expect them: HTML in UTF-16 (as some browsers
/// offer it) in UTF-8.
QByteArray normalized(const QString& format, QByteArray bytes)
{
    if (format != QLatin1String("text/html") || bytes.size() < 2)
        return bytes;
    const auto first = std::uint8_t(bytes[0]);
    const auto second = std::uint8_t(bytes[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF))
        return QString(QStringDecoder(QStringDecoder::Utf16)(bytes)).toUtf8();
    return bytes;
}

/// The local files of a URI list, one a line; comments and other URLs are left out.
QList<QUrl> localFiles(const QByteArray& list)
{
    QList<QUrl> files;
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        if (const QUrl url = QUrl::fromEncoded(trimmed); url.isLocalFile())
            files.append(url);
    }
    return files;
}

/// What became of one read of another application's clipboard.
struct Taken {
    /// Nothing when the copy is not kept.
    std::optional<Pasteboard::Snapshot> snapshot;
    /// The formats the owner did not hand over in time, which the copy is kept without.
    QStringList late;
};

/// Takes another application's clipboard, on the read queue. The text comes first, and a
/// format that does not come in time is left out alone; the copy is not kept when its targets
/// do not come, when one of its formats is over the limit, or when the clipboard changes hands
/// (`reader.failure()` tells which).
Taken snapshotOf(X11SelectionReader& reader, const Pasteboard::Wanted& wanted, const QByteArray& token,
                 std::uint32_t time)
{
    using Failure = X11SelectionReader::Failure;
    if (!reader.begin(time))
        return {};
    const std::optional<QStringList> formats = reader.targets();
    if (!formats)
        return {};
    Taken taken;
    Pasteboard::Snapshot snapshot;
    for (const QString& format : *formats)
        if (const QString type = X11Pasteboard::typeOf(format); !type.isEmpty() && !snapshot.types.contains(type))
            snapshot.types.append(type);
    if (formats->contains(X11Pasteboard::ownWriteFormat)) {
        const std::optional<QByteArray> mark = reader.bytes(X11Pasteboard::ownWriteFormat);
        if (!mark)
            return {};
        snapshot.ownWrite = *mark == token;
    }
    if (snapshot.ownWrite || snapshot.types.contains(Pasteboard::concealedType))
        return {std::move(snapshot), {}};

    // The first format of a type that is offered with bytes, and its bytes; empty when none is.
    // A format that does not come in time is noted and the next is tried; any other failure ends
    // the read.
    bool ended = false;
    const auto offered = [&](const QString& type) -> std::pair<QString, QByteArray> {
        for (const QString& format : X11Pasteboard::readFormats(type)) {
            if (ended || !formats->contains(format))
                continue;
            std::optional<QByteArray> bytes = reader.bytes(format);
            if (!bytes) {
                if (reader.failure() == Failure::timedOut)
                    taken.late.append(format);
                else
                    ended = true;
                continue;
            }
            if (!bytes->isEmpty())
                return {format, normalized(format, std::move(*bytes))};
        }
        return {};
    };
    const auto takeFirst = [&](const QStringList& group) {
        for (const QString& type : group)
            if (QByteArray bytes = offered(type).second; !bytes.isEmpty()) {
                snapshot.data.emplace(type, std::move(bytes));
                return;
            }
    };
    if (snapshot.types.contains(Pasteboard::plainTextType)) {
        // An older application offers its text only as STRING, which is Latin-1.
        const auto [format, bytes] = offered(Pasteboard::plainTextType);
        if (!format.isEmpty())
            snapshot.text = format == latin1TextFormat ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
    if (snapshot.types.contains(Pasteboard::fileURLType))
        snapshot.fileURLs = localFiles(offered(Pasteboard::fileURLType).second);
    for (const QStringList& group : wanted.withText)
        takeFirst(group);
    if (!snapshot.holdsText())
        takeFirst(wanted.withoutText);
    if (ended)
        return {};
    taken.snapshot = std::move(snapshot);
    return taken;
}

/// What a snapshot offers, boiled down: equal for the same contents offered again.
std::size_t fingerprintOf(const Pasteboard::Snapshot& snapshot)
{
    std::size_t seed = qHash(snapshot.types);
    seed = qHashMulti(seed, snapshot.text.has_value(), snapshot.text.value_or(QString()));
    for (const QUrl& url : snapshot.fileURLs)
        seed = qHashMulti(seed, url.toEncoded());
    for (const auto& [type, bytes] : snapshot.data)
        seed = qHashMulti(seed, type, bytes);
    return seed;
}

} // namespace

X11Pasteboard::X11Pasteboard(std::shared_ptr<X11ServerClock> clock, QObject* parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()),
      m_token(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)),
      m_clock(std::move(clock)),
      m_waylandSession(qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        qWarning().noquote() << QStringLiteral(
            "Quillbarrow: no X display, so the clipboard is this program's own and copies made elsewhere are not seen");
    else if (const std::optional<std::uint8_t> first = xfixesFirstEvent(); !first)
        qWarning().noquote() << QStringLiteral(
            "Quillbarrow: the X server has no XFIXES extension, so copies made elsewhere are not seen");
    else {
        m_announces = true;
        m_xfixesEvent = *first;
        m_clipboardAtom = clipboardAtom();
        const xcb_setup_t* setup = xcb_get_setup(xcbConnection());
        m_idBase = setup->resource_id_base;
        m_idMask = setup->resource_id_mask;
        m_reader = std::make_shared<X11SelectionReader>();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        if (onChange)
            onChange();
    });
}

X11Pasteboard::~X11Pasteboard()
{
    // A read on its way stops at its next wait rather than holding the quit up.
    if (m_reader)
        m_reader->cancelled = true;
    if (m_announces && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Pasteboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_clipboardAtom == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_SELECTION_CLEAR && m_claimedHere) {
        // Qt's claim is dated before the one this program made for it, so Qt would take the loss
        // of an earlier claim, told only now, for the loss of this one and let the contents go:
        // a loss counts while the server says so.
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        if (clear->selection == m_clipboardAtom && clear->owner == m_qtWindow) {
            if (clipboardOwner() == m_qtWindow)
                return true;
            m_claimedHere = false;
        }
        return false;
    }
    if ((event->response_type & 0x7f) != std::uint8_t(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection == m_clipboardAtom) {
        m_changeTime = notify->selection_timestamp;
        m_previousOwner = std::exchange(m_changeOwner, notify->owner);
        // Qt owns the clipboard from the window it hears of new owners on; an owner of this
        // program's is that window.
        const auto own = [this](std::uint32_t window) { return window != 0 && (window & ~m_idMask) == m_idBase; };
        if (own(notify->owner))
            m_qtWindow = notify->owner;
        else if (m_qtWindow == 0 && own(notify->window))
            m_qtWindow = notify->window;
    }
    return false;
}

QString X11Pasteboard::typeOf(const QString& format)
{
    if (format == ownWriteFormat)
        return {};
    return pasteboardFormats::typeOf(format);
}

QStringList X11Pasteboard::readFormats(const QString& type)
{
    return pasteboardFormats::readFormats(type);
}

QStringList X11Pasteboard::writeFormats(const QString& type)
{
    return pasteboardFormats::writeFormats(type);
}

const QMimeData* X11Pasteboard::current() const
{
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

QStringList X11Pasteboard::types() const
{
    QStringList types;
    const QMimeData* mime = current();
    if (!mime)
        return types;
    for (const QString& format : mime->formats()) {
        const QString type = typeOf(format);
        if (!type.isEmpty() && !types.contains(type))
            types.append(type);
    }
    return types;
}

std::optional<QString> X11Pasteboard::text() const
{
    ReadingHere here(*m_readingHere);
    const QMimeData* mime = current();
    // Qt would hand out URLs as text too; only plain text counts here.
    if (!mime || !(mime->hasFormat(textUtf8Format) || mime->hasFormat(textFormat)))
        return std::nullopt;
    return mime->text();
}

QByteArray X11Pasteboard::data(const QString& type) const
{
    ReadingHere here(*m_readingHere);
    const QMimeData* mime = current();
    if (!mime)
        return {};
    for (const QString& format : readFormats(type)) {
        if (!mime->hasFormat(format))
            continue;
        QByteArray bytes = mime->data(format);
        if (!bytes.isEmpty())
            return bytes;
    }
    return {};
}

QList<QUrl> X11Pasteboard::fileURLs() const
{
    QList<QUrl> files;
    ReadingHere here(*m_readingHere);
    const QMimeData* mime = current();
    if (!mime || !mime->hasFormat(uriListFormat))
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url);
    return files;
}

void X11Pasteboard::setReadPatience(int ms)
{
    if (m_reader)
        m_reader->patienceMs = ms;
}

void X11Pasteboard::setReadLimit(qsizetype bytes)
{
    if (m_reader)
        m_reader->mostBytes = bytes;
}

void X11Pasteboard::read(const Wanted& wanted, SnapshotCallback done)
{
    // What we own Qt hands over from memory, and marks as no other application's read.
    if (!m_reader || m_clipboard->ownsClipboard()) {
        Pasteboard::read(wanted, std::move(done));
        return;
    }
    // In a Wayland session XWayland's window manager takes the clipboard again with what it
    // already offered each time an X11 window gets the focus: the same owner taking it again.
    // An X11 application that takes it again with the same text (Ctrl+C pressed twice) made a
    // copy, as it would outside a Wayland session.
    const bool sameOwnerAgain = m_waylandSession && m_changeOwner != 0 && m_changeOwner == m_previousOwner
                             && ownedByWindowManager(m_changeOwner);
    m_readQueue.post([this, reader = m_reader, wanted, token = m_token, time = m_changeTime, owner = m_changeOwner,
                      sameOwnerAgain, lastOffer = m_lastOffer, done = std::move(done)]() mutable {
        using Failure = X11SelectionReader::Failure;
        Taken taken = snapshotOf(*reader, wanted, token, time);
        if (taken.snapshot && !taken.snapshot->ownWrite) {
            const std::size_t fingerprint = fingerprintOf(*taken.snapshot);
            // Offered again, not copied again: nothing to record.
            if (sameOwnerAgain && lastOffer->owner == owner && lastOffer->fingerprint == fingerprint)
                taken.snapshot = Snapshot{};
            *lastOffer = {owner, fingerprint};
        }
        if (taken.snapshot && !taken.late.isEmpty())
            qWarning().noquote() << QStringLiteral(
                "Quillbarrow: the application holding the clipboard did not hand over %1 in time, so that copy is kept without it")
                                        .arg(taken.late.join(QStringLiteral(", ")));
        else if (!taken.snapshot && reader->failure() == Failure::tooLarge)
            qWarning().noquote() << QStringLiteral("Quillbarrow: that copy holds more than %1 MiB, so it is not kept")
                                        .arg(reader->mostBytes.load() >> 20);
        else if (!taken.snapshot && reader->failure() == Failure::timedOut)
            qWarning().noquote() << QStringLiteral(
                "Quillbarrow: the application holding the clipboard did not hand over its contents in time, so that copy is not kept");
        // This pasteboard outlives the queue: its destructor waits for this piece of work.
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), snapshot = std::move(taken.snapshot)]() mutable {
                done(snapshot.value_or(Snapshot{}));
            },
            Qt::QueuedConnection);
    });
}

bool X11Pasteboard::handedOverByDesktop() const
{
    return m_waylandSession && ownedByWindowManager(m_changeOwner);
}

bool X11Pasteboard::wasRead() const
{
    return *m_lastWriteRead || !holdsOwnWrite();
}

bool X11Pasteboard::holdsOwnWrite() const
{
    ReadingHere here(*m_readingHere);
    const QMimeData* mime = current();
    return mime && mime->hasFormat(ownWriteFormat) && mime->data(ownWriteFormat) == m_token;
}

std::shared_future<QByteArray> X11Pasteboard::encoded(const QString& text)
{
    auto promise = std::make_shared<std::promise<QByteArray>>();
    std::shared_future<QByteArray> utf8 = promise->get_future().share();
    if (text.size() < encodeAsideFrom) {
        promise->set_value(text.toUtf8());
        return utf8;
    }
    // Tens of megabytes take a tenth of a second and more, and the pages they fill: the
    // clipboard is taken at once, and an application asking before the bytes are ready waits
    // only for the rest of that.
    if (!m_encodeQueue)
        m_encodeQueue = std::make_unique<SerialQueue>(QStringLiteral("app.quillbarrow.clipboard.encode"));
    m_encodeQueue->post([text, promise] { promise->set_value(text.toUtf8()); });
    return utf8;
}

bool X11Pasteboard::write(const Contents& contents)
{
    m_lastWriteRead = std::make_shared<bool>(false);
    auto* mime = new OwnWrite(m_readingHere, m_lastWriteRead);
    for (const auto& [type, bytes] : contents.data)
        for (const QString& format : writeFormats(type))
            mime->setData(format, type == concealedType ? concealedMark(format) : bytes);
    if (!contents.fileURLs.isEmpty()) {
        mime->setUrls(contents.fileURLs);
        // What file managers read to paste files rather than their names.
        QByteArray files = "copy";
        for (const QUrl& url : contents.fileURLs)
            files += '\n' + url.toEncoded();
        mime->setData(gnomeFilesFormat, files);
    }
    if (contents.text)
        mime->setPlainText(*contents.text, encoded(*contents.text));
    mime->setData(ownWriteFormat, m_token);
    const qint64 before = m_changeCount;
    {
        std::optional<RefusalHeldBack> heldBack;
        if (m_announces)
            heldBack.emplace();
        m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    }
    // Qt dates its claim by the last event it handled. An application that took the clipboard
    // after that, before the program has heard of it (the second Ctrl+C of a double copy, while
    // its join is written), is newer, and the server refuses Qt: the write takes the clipboard
    // at the server's time now, as Qt's claim would have been dated had it heard.
    bool held = true;
    m_claimedHere = false;
    if (m_announces && current() != mime) {
        held = m_claimedHere = takeClipboardNow(mime);
        if (!held)
            qWarning().noquote() << QStringLiteral(
                "Quillbarrow: another application took the clipboard as Quillbarrow wrote to it, so what it wrote is not on it");
    }
    if (m_changeCount == before) {
        ++m_changeCount;
        if (onChange)
            onChange();
    }
    return held;
}

bool X11Pasteboard::offerAsSelection()
{
    if (!m_clipboard->supportsSelection() || !holdsOwnWrite())
        return false;
    const auto* written = dynamic_cast<const OwnWrite*>(current());
    if (!written)
        return false;
    // The same contents, read there as a paste of the write; the text's bytes are shared, not
    // encoded again.
    auto* selection = new OwnWrite(m_readingHere, m_lastWriteRead);
    {
        ReadingHere here(*m_readingHere);
        for (const QString& format : written->formats())
            if (format != textFormat && format != textUtf8Format && format != ownWriteFormat)
                selection->setData(format, written->data(format));
        if (written->hasText())
            selection->setPlainText(written->text(), written->utf8());
    }
    m_clipboard->setMimeData(selection, QClipboard::Selection);
    return m_clipboard->ownsSelection();
}

std::uint32_t X11Pasteboard::clipboardOwner() const
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return 0;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_clipboardAtom), nullptr);
    const std::uint32_t owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

bool X11Pasteboard::takeClipboardNow(const QMimeData* written)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || m_qtWindow == 0)
        return false;
    const std::uint32_t now = m_clock->now();
    if (now == XCB_CURRENT_TIME)
        return false;
    xcb_set_selection_owner(connection, m_qtWindow, m_clipboardAtom, now);
    // Qt asks the server who owns it, after the claim on the same connection.
    return current() == written;
}

} // namespace qb
