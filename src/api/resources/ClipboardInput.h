#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that puts text on the clipboard, and whether the history keeps it.
/// Every key is optional; the handler says what it needs.
struct ClipboardInput {
    std::optional<QString> text;
    std::optional<bool> record;

    bool operator==(const ClipboardInput&) const = default;

    [[nodiscard]] static ClipboardInput fromJson(const json::Value& value)
    {
        const json::Object& o = json::asObject(value);
        return {json::ifPresent<QString>(o, "text"), json::ifPresent<bool>(o, "record")};
    }
};

} // namespace qb
