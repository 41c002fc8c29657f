#pragma once

#include "util/Json.h"

#include <QString>

namespace qb {

/// The themes that come with the program, in the order lists show them.
enum class ShippedTheme { automatic, paper, graphite, classic };

/// The theme's name ("Automatic", "Paper", …).
[[nodiscard]] QString title(ShippedTheme theme);
/// One short line about the theme.
[[nodiscard]] QString summary(ShippedTheme theme);
/// The paragraph the Appearance pane shows under the theme.
[[nodiscard]] QString longSummary(ShippedTheme theme);

namespace json {
template <> struct EnumCases<ShippedTheme> {
    static constexpr std::array<std::pair<ShippedTheme, std::string_view>, 4> cases{{
        {ShippedTheme::automatic, "auto"},
        {ShippedTheme::paper, "paper"},
        {ShippedTheme::graphite, "graphite"},
        {ShippedTheme::classic, "classic"},
    }};
};
} // namespace json

} // namespace qb
