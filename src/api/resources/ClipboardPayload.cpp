/*
 * Writes the clipboard's state as JSON, with the entry and the sequence nested as values of their
 * own.
 */
#include "api/resources/ClipboardPayload.h"

namespace qb {

json::Value SequencePayload::toJson() const
{
    json::Object object;
    json::put(object, "total", total);
    json::put(object, "position", position);
    json::put(object, "remaining", remaining);
    json::put(object, "active", active);
    return object;
}

json::Value ClipboardPayload::toJson() const
{
    json::Object object;
    // Either part can be unset independently of the other.
    json::putOptional(object, "entry", entry);
    json::putOptional(object, "sequence", sequence);
    return object;
}

} // namespace qb
