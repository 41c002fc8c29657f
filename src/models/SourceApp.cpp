/*
 * Builds the record of the application a copy came from and moves it to and from JSON; make()
 * fills in a missing name, while fromJson() requires both keys and takes an empty string as it
 * stands.
 */
#include "models/SourceApp.h"

namespace qb {

std::optional<SourceApp> SourceApp::make(const std::optional<QString>& bundleIdentifier,
                                         const std::optional<QString>& name)
{
    if (!bundleIdentifier || bundleIdentifier->isEmpty())
        return std::nullopt;
    // The name is tested for presence before it is dereferenced.
    return SourceApp{*bundleIdentifier, name && !name->isEmpty() ? *name : *bundleIdentifier};
}

SourceApp SourceApp::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<QString>(object, "bundleIdentifier"), json::required<QString>(object, "name")};
}

json::Value SourceApp::toJson() const
{
    json::Object object;
    json::put(object, "bundleIdentifier", bundleIdentifier);
    json::put(object, "name", name);
    return object;
}

} // namespace qb
