/*
 * Describes an image copy for display and for storage. Type names and file extensions come from
 * one table of known type identifiers, looked up by exact match, with a generic answer when
 * nothing matches. Recognised text is folded onto one line for a snippet. The whole record
 * converts to and from a JSON object, whose keys must agree in both directions.
 */
#include "models/StoredImage.h"

#include "util/Text.h"

namespace qb {

namespace {

struct KnownType {
    QLatin1StringView type;
    QLatin1StringView name;
    QLatin1StringView extension;
};

// StoredImage::types lists the same identifiers separately. A type added there but not here would
// still be labelled "Image" and get the extension "dat".
constexpr KnownType knownTypes[] = {
    {QLatin1StringView("public.png"), QLatin1StringView("PNG"), QLatin1StringView("png")},
    {QLatin1StringView("public.jpeg"), QLatin1StringView("JPEG"), QLatin1StringView("jpg")},
    {QLatin1StringView("com.compuserve.gif"), QLatin1StringView("GIF"), QLatin1StringView("gif")},
    {QLatin1StringView("public.tiff"), QLatin1StringView("TIFF"), QLatin1StringView("tiff")},
};

const KnownType* known(const QString& type)
{
    for (const KnownType& k : knownTypes)
        if (type == k.type)
            return &k;
    return nullptr;
}

} // namespace

QString StoredImage::typeName() const
{
    const KnownType* k = known(type);
    return k ? QString(k->name) : QStringLiteral("Image");
}

QString StoredImage::fileExtension(const QString& type)
{
    const KnownType* k = known(type);
    return k ? QString(k->extension) : QStringLiteral("dat");
}

QString StoredImage::label() const
{
    // One side below 1 is enough to drop the size, so 640×0 gives "PNG image".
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
            // A space is only noted here and written before the next visible character. Runs of
            // whitespace therefore shrink to one space and both ends stay bare: "  a \n b "
            // becomes "a b".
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
    // The one key that may be missing: a record without it loads as an image whose text has not
    // been recognised yet.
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
