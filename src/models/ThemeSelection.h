#pragma once

#include "models/CustomTheme.h"
#include "models/ShippedTheme.h"
#include "util/Json.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace qb {

struct Theme;

/// The light or dark look a theme forces on the overlay.
enum class ThemeAppearance { light, dark };

/// Which theme is in use: a shipped one, or a custom theme by its id.
struct ThemeSelection {
    /// What a selection stands for once looked up: a shipped theme or a custom theme.
    using Definition = std::variant<ShippedTheme, CustomTheme>;

    std::variant<ShippedTheme, QUuid> value = ShippedTheme::automatic;

    [[nodiscard]] static ThemeSelection shipped(ShippedTheme theme) { return {theme}; }
    [[nodiscard]] static ThemeSelection custom(const QUuid& id) { return {id}; }
    /// The selection of new settings: the automatic theme.
    [[nodiscard]] static ThemeSelection defaultSelection() { return {}; }

    /// The shipped theme, or the first custom theme with the id; a custom theme that is
    /// no longer in `custom` stands for the automatic theme.
    [[nodiscard]] Definition definition(const std::vector<CustomTheme>& custom) const;
    [[nodiscard]] QString title(const std::vector<CustomTheme>& custom) const;
    [[nodiscard]] QString summary(const std::vector<CustomTheme>& custom) const;
    /// The look to force on the overlay, or nothing to follow the desktop.
    [[nodiscard]] std::optional<ThemeAppearance> appearance(const std::vector<CustomTheme>& custom) const;
    /// The colour scheme to force on the views; the same choice as `appearance` here,
    /// where the panel and its views share one palette.
    [[nodiscard]] std::optional<ThemeAppearance> scheme(const std::vector<CustomTheme>& custom) const
    {
        return appearance(custom);
    }

    /// The theme to draw for the views' colour scheme (declared in Theme.h); a custom
    /// selection whose theme is missing resolves as the automatic theme.
    [[nodiscard]] Theme resolved(ThemeAppearance scheme, const std::vector<CustomTheme>& custom) const;

    /// A JSON string: a shipped theme's raw value or a custom theme's id.
    [[nodiscard]] static ThemeSelection fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const ThemeSelection&, const ThemeSelection&) = default;
};

} // namespace qb
