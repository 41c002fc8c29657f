/*
 * Copies a clipboard entry, with its image and source app if it has them, into plain payloads that
 * write themselves as JSON. The of functions read the models and toJson works from the copied
 * fields alone, so a new field has to be added in both steps. Nested payloads are made first and
 * written as part of the entry.
 */
#include "api/EntryPayload.h"

namespace qb {

ImagePayload ImagePayload::of(const StoredImage& image)
{
    // The values are matched by position, so their order has to follow the payload's declaration.
    return {image.type, image.file, image.byteCount, image.pixelWidth, image.pixelHeight, image.text};
}

json::Value ImagePayload::toJson() const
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

SourceAppPayload SourceAppPayload::of(const SourceApp& app) { return {app.bundleIdentifier, app.name}; }

json::Value SourceAppPayload::toJson() const
{
    json::Object object;
    json::put(object, "bundleIdentifier", bundleIdentifier);
    json::put(object, "name", name);
    return object;
}

EntryPayload EntryPayload::of(const Entry& entry)
{
    // Value, date, source, list, files and image all come from this one version, so they belong
    // together; earlier versions show up only in the count.
    const EntryVersion& current = entry.current();
    EntryPayload payload;
    payload.id = entry.id;
    payload.kind = entry.kind();
    payload.value = current.value;
    payload.preview = entry.preview();
    payload.date = current.date;
    payload.source = current.source;
    payload.pinned = entry.isPinned();
    payload.pinnedAt = entry.pinnedAt;
    payload.versionCount = std::int64_t(entry.versions.size());
    payload.isLink = Entry::isLink(current.value);
    // The optional parts stay unset unless the entry has them, and putOptional below is given them
    // as they are.
    if (current.list)
        payload.list = current.list->elements;
    if (current.files)
        payload.files = current.files->paths;
    if (current.image)
        payload.image = ImagePayload::of(*current.image);
    if (const auto app = entry.app())
        payload.app = SourceAppPayload::of(*app);
    return payload;
}

json::Value EntryPayload::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "kind", kind);
    json::put(object, "value", value);
    json::put(object, "preview", preview);
    json::put(object, "date", date);
    json::putOptional(object, "source", source);
    json::put(object, "pinned", pinned);
    json::putOptional(object, "pinnedAt", pinnedAt);
    json::put(object, "versionCount", versionCount);
    json::put(object, "isLink", isLink);
    json::putOptional(object, "list", list);
    json::putOptional(object, "files", files);
    json::putOptional(object, "image", image);
    json::putOptional(object, "app", app);
    return object;
}

} // namespace qb
