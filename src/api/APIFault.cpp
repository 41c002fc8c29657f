/*
 * Writes a fault's body as a JSON object of error, message and status.
 */
#include "api/APIFault.h"

namespace qb {

json::Value APIFault::Body::toJson() const
{
    json::Object object;
    json::put(object, "error", error);
    json::put(object, "message", message);
    json::put(object, "status", status);
    return object;
}

} // namespace qb
