/*
 * Covers how one version is shown, confirmed by a repeated copy, and stored as JSON. Reading fills
 * a blank version field by field, creating an id or a date only where the record has none, and
 * toJson writes the same keys that fromJson reads.
 */
#include "models/EntryVersion.h"

namespace qb {

QString EntryVersion::displayValue() const
{
    // The number of bullets is fixed, so it tells nothing about the length of the sealed value.
    return sealed ? secretBullets : value;
}

void EntryVersion::confirm(const QDateTime& at, Boxed<Formatting> copiedFormatting, Boxed<FileList> copiedFiles,
                           Boxed<SourceApp> copiedApp)
{
    // The date moves on every confirmation, while an extra is replaced only if the copy brings
    // one. The id, source, list, image and sealed value are not touched.
    date = at;
    if (copiedFormatting)
        formatting = std::move(copiedFormatting);
    if (copiedFiles)
        files = std::move(copiedFiles);
    if (copiedApp)
        app = std::move(copiedApp);
}

EntryVersion EntryVersion::fromJson(const json::Value& json)
{
    const json::Object& object = json::asObject(json);
    // No fresh identifier or clock reading unless the file lacks one: a history holds many versions.
    EntryVersion version{.id = {}, .value = {}, .date = {}};
    const std::optional<QUuid> id = json::optional<QUuid>(object, "id");
    // A record without an id gets a new one on each reading until it is saved with it.
    version.id = id ? *id : QUuid::createUuid();
    version.value = json::value(object, "value", QString());
    const std::optional<QDateTime> date = json::optional<QDateTime>(object, "date");
    // A missing date becomes the time of reading, not an invalid date.
    version.date = date ? *date : QDateTime::currentDateTimeUtc();
    version.source = json::optional<QString>(object, "source");
    version.formatting = json::optional<Formatting>(object, "formatting");
    version.image = json::optional<StoredImage>(object, "image");
    version.files = json::optional<FileList>(object, "files");
    version.list = json::optional<ListValue>(object, "list");
    version.app = json::optional<SourceApp>(object, "app");
    version.sealed = json::optional<SealedValue>(object, "sealed");
    return version;
}

json::Value EntryVersion::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "value", value);
    json::put(object, "date", date);
    json::putOptional(object, "source", source);
    json::putOptional(object, "formatting", formatting);
    json::putOptional(object, "image", image);
    json::putOptional(object, "files", files);
    json::putOptional(object, "list", list);
    json::putOptional(object, "app", app);
    json::putOptional(object, "sealed", sealed);
    return object;
}

} // namespace qb
