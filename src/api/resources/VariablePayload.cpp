/*
 * Flattens a variable into its current version's fields and a count of its versions, then writes
 * them as one JSON object.
 */
#include "api/resources/VariablePayload.h"

namespace qb {

VariablePayload VariablePayload::of(const Entry& variable)
{
    const EntryVersion& current = variable.current();
    VariablePayload payload;
    payload.name = variable.name;
    payload.token = variable.token();
    payload.value = current.value;
    // Presence decides, not length: a list with no elements still gives true and sets `list`.
    payload.isList = current.list.has_value();
    if (current.list)
        payload.list = current.list->elements;
    payload.date = current.date;
    payload.source = current.source;
    payload.versionCount = std::int64_t(variable.versions.size());
    return payload;
}

json::Value VariablePayload::toJson() const
{
    json::Object object;
    json::put(object, "name", name);
    json::put(object, "token", token);
    json::put(object, "value", value);
    // Written for text and lists alike, so a reader can tell them apart without looking for
    // `list`.
    json::put(object, "isList", isList);
    json::putOptional(object, "list", list);
    json::put(object, "date", date);
    json::putOptional(object, "source", source);
    json::put(object, "versionCount", versionCount);
    return object;
}

} // namespace qb
