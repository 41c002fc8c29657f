/*
 * Writes one window's figures as a JSON object; nextOffset goes through putOptional, since it has
 * a value only while items follow.
 */
#include "api/resources/APIPagination.h"

namespace qb {

json::Value APIPagination::toJson() const
{
    json::Object object;
    json::put(object, "total", total);
    json::put(object, "offset", offset);
    json::put(object, "limit", limit);
    json::put(object, "count", count);
    json::put(object, "hasMore", hasMore);
    json::putOptional(object, "nextOffset", nextOffset);
    return object;
}

} // namespace qb
