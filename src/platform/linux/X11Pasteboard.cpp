#include "platform/linux/X11Pasteboard.h"

#include "platform/PasteboardFormats.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>

#include <xcb/xcb.h>

#include <cstdlib>

namespace qb {

namespace {

const QString textUtf8Format = QStringLiteral("text/plain;charset=utf-8");
const QString textFormat = QStringLiteral("text/plain");
const QString uriListFormat = QStringLiteral("text/uri-list");
const QString gnomeFilesFormat = QStringLiteral("x-special/gnome-copied-files");
const QString passwordHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QString copyQHiddenFormat = QStringLiteral("application/x-copyq-hidden");

/// The bytes of a concealed write's marks: each clipboard manager skips a copy only for its value.
QByteArray concealedMark(const QString& format)
{
    return format == passwordHintFormat ? QByteArrayLiteral("secret") : QByteArrayLiteral("1");
}

/// Whether the X server tells of new selection owners, which is how Qt hears of copies.
bool hasXFixes()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char name[] = "XFIXES";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

} // namespace

X11Pasteboard::X11Pasteboard(QObject* parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()),
      m_token(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        qWarning().noquote() << QStringLiteral(
            "Quillbarrow: no X display, so the clipboard is this program's own and copies made elsewhere are not seen");
    else if (!hasXFixes())
        qWarning().noquote() << QStringLiteral(
            "Quillbarrow: the X server has no XFIXES extension, so copies made elsewhere are not seen");
    else
        m_announces = true;
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        if (onChange)
            onChange();
    });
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
    const QMimeData* mime = current();
    // Qt would hand out URLs as text too; only plain text counts here.
    if (!mime || !(mime->hasFormat(textUtf8Format) || mime->hasFormat(textFormat)))
        return std::nullopt;
    return mime->text();
}

QByteArray X11Pasteboard::data(const QString& type) const
{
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
    const QMimeData* mime = current();
    if (!mime || !mime->hasFormat(uriListFormat))
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url);
    return files;
}

bool X11Pasteboard::holdsOwnWrite() const
{
    const QMimeData* mime = current();
    return mime && mime->hasFormat(ownWriteFormat) && mime->data(ownWriteFormat) == m_token;
}

void X11Pasteboard::write(const Contents& contents)
{
    auto* mime = new QMimeData;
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
    if (contents.text) {
        mime->setData(textUtf8Format, contents.text->toUtf8());
        mime->setText(*contents.text);
    }
    mime->setData(ownWriteFormat, m_token);
    const qint64 before = m_changeCount;
    m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (m_changeCount == before) {
        ++m_changeCount;
        if (onChange)
            onChange();
    }
}

} // namespace qb
