#include "api/resources/EntryPayload.h"

#include "util/Text.h"

namespace qb {

EntryPayload EntryPayload::of(const Entry& entry)
{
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
    if (current.list)
        payload.list = current.list->elements;
    if (current.files)
        payload.files = current.files->paths;
    payload.image = current.image;
    payload.app = entry.app();
    return payload;
}

EntryPayload EntryPayload::inPage(const Entry& entry)
{
    const QString& value = entry.current().value;
    // A text has at least as many code units as characters: most need no counting at all.
    if (value.size() <= pageValueLimit)
        return of(entry);
    QString cut = text::prefixCharacters(value, pageValueLimit);
    if (cut.size() == value.size())
        return of(entry);
    // The copy shares every other version's text; only the current one is cut, so the
    // preview is made from the cut value, never from the whole.
    Entry shown = entry;
    shown.current().value = std::move(cut);
    EntryPayload payload = of(shown);
    payload.truncated = true;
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
    json::putOptional(object, "truncated", truncated);
    return object;
}

} // namespace qb
