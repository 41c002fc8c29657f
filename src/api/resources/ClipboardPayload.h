#pragma once

#include "api/resources/EntryPayload.h"
#include "util/Json.h"

#include <cstdint>
#include <optional>

namespace qb {

/// How far a list being dealt out to the clipboard has got.
struct SequencePayload {
    std::int64_t total = 0;
    /// The element on the clipboard now, counting from 1.
    std::int64_t position = 0;
    std::int64_t remaining = 0;
    /// True while further elements follow as the user pastes.
    bool active = false;

    bool operator==(const SequencePayload&) const = default;
    [[nodiscard]] json::Value toJson() const;
};

/// What is on the clipboard as far as the history knows, and any list being dealt out.
struct ClipboardPayload {
    std::optional<EntryPayload> entry;
    std::optional<SequencePayload> sequence;

    bool operator==(const ClipboardPayload&) const = default;
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
