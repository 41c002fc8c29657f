/*
 * Copies one stored version into its API shape, masking the value of a sealed one, and writes that
 * shape as JSON.
 */
#include "api/resources/VersionPayload.h"

namespace qb {

VersionPayload VersionPayload::of(const EntryVersion& version)
{
    VersionPayload payload;
    payload.id = version.id;
    payload.value = version.sealed ? secretBullets : version.value;
    payload.date = version.date;
    payload.source = version.source;
    // The elements would spell out what the bullets hide, so a sealed list leaves `list` unset.
    if (version.list && !version.sealed)
        payload.list = version.list->elements;
    payload.image = version.image;
    return payload;
}

json::Value VersionPayload::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "value", value);
    json::put(object, "date", date);
    json::putOptional(object, "source", source);
    json::putOptional(object, "list", list);
    json::putOptional(object, "image", image);
    return object;
}

} // namespace qb
