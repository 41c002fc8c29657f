/*
 * Copies a trigger and its conditions into plain payload structs, then writes those out as JSON
 * objects; `of` does all the deriving, `toJson` only reports fields.
 */
#include "api/TriggerPayload.h"

namespace qb {

json::Value ConditionPayload::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "kind", kind);
    json::put(object, "source", source);
    return object;
}

TriggerPayload TriggerPayload::of(const Trigger& trigger)
{
    // Filled by position, so the order must follow the field declarations; the empty braces hold
    // the place of `conditions`, filled below. An enabled trigger without conditions gets
    // `enabled` true but `armed` false.
    TriggerPayload payload{trigger.id,          trigger.name, trigger.enabled, trigger.folder, trigger.matchMode,
                           {},                  trigger.actionNames, trigger.stopsEvaluation,
                           trigger.enabled && !trigger.conditions.empty()};
    for (const TriggerCondition& condition : trigger.conditions)
        payload.conditions.push_back({condition.id, condition.kind, condition.source});
    return payload;
}

json::Value TriggerPayload::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "name", name);
    json::put(object, "enabled", enabled);
    json::put(object, "folder", folder);
    json::put(object, "matchMode", matchMode);
    json::put(object, "conditions", conditions);
    json::put(object, "actionNames", actionNames);
    json::put(object, "stopsEvaluation", stopsEvaluation);
    // Worked out once in `of`: changing `enabled` or `conditions` on the payload afterwards leaves
    // it as it was.
    json::put(object, "armed", armed);
    return object;
}

} // namespace qb
