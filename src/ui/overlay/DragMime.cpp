/*
 * Turns a dragged row's payload into the MIME data handed to the drop target, which the caller
 * then owns. dragMimeData picks one builder by the payload's kind, and the builders add their
 * formats through put and putUrls. Text always yields data, while files and images yield null when
 * nothing can be read or found.
 */
#include "ui/overlay/DragMime.h"

#include "util/Overloaded.h"

#include "clipboard/content/ImageStore.h"
#include "models/Entry.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardFormats.h"
#include "util/Text.h"

#include <QFile>
#include <QUrl>

namespace qb {

namespace {

/// Writes the bytes under every format the clipboard writes the type as.
void put(QMimeData& mime, const QString& type, const QByteArray& bytes)
{
    for (const QString& format : pasteboardFormats::writeFormats(type))
        mime.setData(format, bytes);
}

void putUrls(QMimeData& mime, const QList<QUrl>& urls)
{
    QByteArray list;
    for (const QUrl& url : urls)
        list += url.toEncoded() + "\r\n";
    mime.setData(QStringLiteral("text/uri-list"), list);
}

std::unique_ptr<QMimeData> textData(const DragPayload::Text& payload)
{
    auto mime = std::make_unique<QMimeData>();
    // Walking the fixed list of types, not the stored shapes, decides the order in which the
    // formats are added.
    if (payload.formatting)
        for (const QString& type : Formatting::types) {
            const auto shape = payload.formatting->shapes.find(type);
            if (shape != payload.formatting->shapes.end())
                put(*mime, type, shape->second);
        }
    put(*mime, Pasteboard::plainTextType, payload.text.toUtf8());
    if (Entry::isLink(payload.text)) {
        const QUrl url(text::trimmed(payload.text), QUrl::TolerantMode);
        // Text without a scheme, such as example.com, parses as a valid relative URL, so validity
        // alone is not enough for the URI list.
        if (url.isValid() && !url.scheme().isEmpty())
            putUrls(*mime, {url});
    }
    return mime;
}

std::unique_ptr<QMimeData> filesData(const DragPayload::Files& payload)
{
    // Files that have gone are left out and the rest are still dragged; only an empty remainder
    // cancels.
    const QStringList existing = payload.files.existing();
    if (existing.isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : existing)
        urls.append(QUrl::fromLocalFile(path));
    putUrls(*mime, urls);
    put(*mime, Pasteboard::plainTextType, existing.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

std::unique_ptr<QMimeData> imageData(const DragPayload::Image& payload, const ImageStore& images)
{
    QFile file(images.path(payload.image));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    auto mime = std::make_unique<QMimeData>();
    put(*mime, payload.image.type, bytes);
    // Programs here read PNG where others read TIFF, so a PNG goes beside any other kind.
    if (payload.image.type != QLatin1String("public.png")) {
        // When no PNG can be made, the drag still carries the stored bytes and the file's URL.
        if (const QByteArray png = pngOf(bytes); !png.isEmpty())
            put(*mime, QStringLiteral("public.png"), png);
    }
    putUrls(*mime, {QUrl::fromLocalFile(file.fileName())});
    return mime;
}

} // namespace

std::unique_ptr<QMimeData> dragMimeData(const DragPayload& payload, const ImageStore& images)
{
    // The visitor has one lambda per kind and no catch-all, so a new payload kind fails to compile
    // until it is handled here.
    return std::visit(Overloaded{
                          [](const DragPayload::Text& text) { return textData(text); },
                          [](const DragPayload::Files& files) { return filesData(files); },
                          [&](const DragPayload::Image& image) { return imageData(image, images); },
                      },
                      payload.value);
}

} // namespace qb
