#include "models/StoredImage.h"

#include "util/Text.h"

namespace qb {

QString StoredImage::typeName() const
{
    if (type == QLatin1StringView("public.png"))
        return QStringLiteral("PNG");
    if (type == QLatin1StringView("public.jpeg"))
        return QStringLiteral("JPEG");
    if (type == QLatin1StringView("com.compuserve.gif"))
        return QStringLiteral("GIF");
    if (type == QLatin1StringView("public.tiff"))
        return QStringLiteral("TIFF");
    return QStringLiteral("Image");
}

QString StoredImage::label() const
{
    if (pixelWidth < 1 || pixelHeight < 1)
        return typeName() + QStringLiteral(" image");
    return typeName() + QStringLiteral(" image \u00B7 %1\u00D7%2").arg(pixelWidth).arg(pixelHeight);
}

std::optional<QString> StoredImage::textSnippet() const
{
    if (!text)
        return std::nullopt;
    QString joined;
    bool pendingSpace = false;
    for (char32_t codePoint : text->toUcs4()) {
        if (text::isWhitespaceOrNewline(codePoint)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace)
            joined += QLatin1Char(' ');
        pendingSpace = false;
        joined += QString::fromUcs4(&codePoint, 1);
    }
    if (joined.isEmpty())
        return std::nullopt;
    return text::prefixCharacters(joined, 160);
}

StoredImage StoredImage::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    StoredImage image;
    image.type = json::required<QString>(object, "type");
    image.file = json::required<QString>(object, "file");
    image.byteCount = json::required<std::int64_t>(object, "byteCount");
    image.pixelWidth = json::required<int>(object, "pixelWidth");
    image.pixelHeight = json::required<int>(object, "pixelHeight");
    image.text = json::ifPresent<QString>(object, "text");
    return image;
}

json::Value StoredImage::toJson() const
{
    json::Object object;
    json::put(object, "type", type);
    json::put(object, "file", file);
    json::put(object, "byteCount", byteCount);
    json::put(object, "pixelWidth", pixelWidth);
    json::put(object, "pixelHeight", pixelHeight);
    json::putOptional(object, "text", text);
    return object;
}

} // namespace qb
