#pragma once

#include "util/Json.h"

#include <cstdint>
#include <optional>

namespace qb {

/// One window of a list answer.
struct APIPagination {
    /// How many items the list holds in all, after the handler's filtering.
    std::int64_t total = 0;
    /// The offset as asked for; it may lie beyond the end.
    std::int64_t offset = 0;
    /// The window's size: the limit asked for, cut to 200.
    std::int64_t limit = 0;
    /// How many items this answer holds.
    std::int64_t count = 0;
    bool hasMore = false;
    /// Present only while items follow.
    std::optional<std::int64_t> nextOffset;

    bool operator==(const APIPagination&) const = default;

    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
