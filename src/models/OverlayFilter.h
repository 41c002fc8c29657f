#pragma once

#include "models/OverlayRow.h"
#include "util/Json.h"

#include <array>
#include <optional>

namespace qb {

/// The overlay's kind filter.
enum class OverlayFilter { text, link, image, files, variable };

/// Every filter, in declaration order.
inline constexpr std::array<OverlayFilter, 5> allOverlayFilters{OverlayFilter::text, OverlayFilter::link,
                                                                OverlayFilter::image, OverlayFilter::files,
                                                                OverlayFilter::variable};

/// What kind a history entry is to the filter: exactly one of text, link, image and files.
[[nodiscard]] OverlayFilter overlayKind(const Entry& entry);
/// Whether the filter lets the row through (actions never).
[[nodiscard]] bool matches(OverlayFilter filter, const OverlayRow& row);

// Raw values through json::rawValue and json::fromRawValue (no filter for any other text).
namespace json {
template <> struct EnumCases<OverlayFilter> {
    static constexpr std::array<std::pair<OverlayFilter, std::string_view>, 5> cases{{
        {OverlayFilter::text, "text"},
        {OverlayFilter::link, "link"},
        {OverlayFilter::image, "image"},
        {OverlayFilter::files, "files"},
        {OverlayFilter::variable, "variable"},
    }};
};
} // namespace json

} // namespace qb
