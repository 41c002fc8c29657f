#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that pins a history entry, named by its id. Every key is optional; the handler says what it needs.
struct PinInput {
    std::optional<QString> id;

    bool operator==(const PinInput&) const = default;

    [[nodiscard]] static PinInput fromJson(const json::Value& value)
    {
        const json::Object& o = json::asObject(value);
        return {json::ifPresent<QString>(o, "id")};
    }
};

} // namespace qb
