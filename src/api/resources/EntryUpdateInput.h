#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that changes a history entry: a new text, a pin, or both.
/// Every key is optional; the handler says what it needs.
struct EntryUpdateInput {
    std::optional<QString> value;
    std::optional<bool> pinned;

    bool operator==(const EntryUpdateInput&) const = default;

    [[nodiscard]] static EntryUpdateInput fromJson(const json::Value& value)
    {
        const json::Object& o = json::asObject(value);
        return {json::ifPresent<QString>(o, "value"), json::ifPresent<bool>(o, "pinned")};
    }
};

} // namespace qb
