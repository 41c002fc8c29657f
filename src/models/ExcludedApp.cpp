/*
 * Converts an excluded application to and from a JSON object with two string keys, the same ones
 * in both directions.
 */
#include "models/ExcludedApp.h"

namespace qb {

ExcludedApp ExcludedApp::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<QString>(object, "bundleIdentifier"), json::required<QString>(object, "name")};
}

json::Value ExcludedApp::toJson() const
{
    json::Object object;
    json::put(object, "bundleIdentifier", bundleIdentifier);
    json::put(object, "name", name);
    return object;
}

} // namespace qb
