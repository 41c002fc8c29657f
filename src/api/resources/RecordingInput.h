#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that switches recording on or off. Every key is optional; the handler says what it needs.
struct RecordingInput {
    std::optional<bool> enabled;

    bool operator==(const RecordingInput&) const = default;

    [[nodiscard]] static RecordingInput fromJson(const json::Value& value)
    {
        const json::Object& o = json::asObject(value);
        return {json::ifPresent<bool>(o, "enabled")};
    }
};

} // namespace qb
