#include "models/Formatting.h"

namespace qb {

std::optional<Formatting> Formatting::make(const std::map<QString, QByteArray>& offered)
{
    Formatting kept;
    for (const auto& [type, bytes] : offered)
        if (types.contains(type) && !bytes.isEmpty() && bytes.size() <= maxShapeBytes)
            kept.shapes.emplace(type, bytes);
    if (kept.shapes.empty())
        return std::nullopt;
    return kept;
}

Formatting Formatting::fromJson(const json::Value& value)
{
    // Stored shapes are taken as they stand: the filter applies to what a copy offers, not to what was kept.
    return {json::required<std::map<QString, QByteArray>>(json::asObject(value), "shapes")};
}

json::Value Formatting::toJson() const
{
    json::Object object;
    json::put(object, "shapes", shapes);
    return object;
}

} // namespace qb
