/*
 * Pairs a trigger with an armed flag worked out from it, then adds that flag to the trigger's own
 * JSON.
 */
#include "api/resources/TriggerPayload.h"

namespace qb {

TriggerPayload TriggerPayload::of(const Trigger& trigger)
{
    return {trigger, trigger.enabled && !trigger.conditions.empty()};
}

json::Value TriggerPayload::toJson() const
{
    json::Value value = trigger.toJson();
    json::put(value.as_object(), "armed", armed);
    return value;
}

} // namespace qb
