#pragma once

#include "models/CustomTheme.h"
#include "models/ThemeSelection.h"

#include <QColor>

#include <optional>
#include <variant>

namespace qb {

/// A colour a theme draws with: a fixed sRGB colour, or the primary foreground colour of the
/// scheme the views are in (black in light, white in dark) at an opacity. The second kind is
/// settled only when drawing, since a resolved theme does not depend on the scheme.
struct ThemeColor {
    [[nodiscard]] static ThemeColor fixed(const QColor& color) { return {color, false}; }
    [[nodiscard]] static ThemeColor foreground(double opacity);

    /// The colour to draw in the given scheme.
    [[nodiscard]] QColor in(ThemeAppearance scheme) const;

    /// For a fixed colour the colour itself; for the foreground, black at the opacity.
    QColor color;
    bool followsForeground = false;

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

/// The complete set of drawing values of the overlay, its notices and the tutorial card.
struct Theme {
    /// A translucent platform material; every translucent theme uses the HUD window one.
    enum class Material { hudWindow = 13 };

    /// Sizes in points, each named after the overlay element it sizes.
    struct Metrics {
        double query = 20;
        double heading = 18;
        double icon = 16;
        double glyph = 12;
        double rowTitle = 13;
        double rowMeta = 10;
        double index = 11;
        double indexSide = 20;
        double badge = 9;
        double key = 10;
        double body = 11;
        double reading = 13;
        double editing = 14;
        double rowPadding = 6;

        /// The roomier sizes, a point larger.
        [[nodiscard]] static Metrics paperSet();
        /// The compact sizes.
        [[nodiscard]] static Metrics graphiteSet() { return {}; }

        friend bool operator==(const Metrics&, const Metrics&) = default;
    };

    /// What the panel background is made of: a translucent material or an opaque colour.
    std::variant<Material, QColor> ground = Material::hudWindow;
    /// Laid over the whole background.
    std::optional<ThemeColor> tint;
    /// Nothing means the desktop's accent colour.
    std::optional<QColor> accent;
    double cornerRadius = 14;
    /// Of the 1-point border, drawn in the foreground colour.
    double borderOpacity = 0.12;
    /// Of the accent fill behind the highlighted row.
    double selectionFill = 0;
    /// Of the accent border of the highlighted row.
    double selectionRing = 0;
    /// Laid under the highlighted row's fill.
    std::optional<ThemeColor> selectionSurface;
    double badgeFill = 0;
    double badgeRing = 0;
    /// Kind badges write their text in the accent colour.
    bool badgeInkIsAccent = false;
    /// Of the fill of the highlighted row's index badge.
    double indexSelectedFill = 1;
    /// Text colour of the highlighted row's index badge; nothing prescribes none.
    std::optional<QColor> indexSelectedInk;
    Metrics metrics;

    /// Light, warm and translucent, a point larger; built once and shared.
    [[nodiscard]] static const Theme& paper();
    /// Dark and opaque with a copper accent; built once and shared.
    [[nodiscard]] static const Theme& graphite();
    /// The desktop's accent on the HUD material; built afresh each time.
    [[nodiscard]] static Theme classic();

    /// The colour the ground is drawn in: a solid ground's own colour, or for a material its
    /// translucent colour in the scheme (nothing behind a window is blurred).
    [[nodiscard]] QColor groundColor(ThemeAppearance scheme) const;

    /// The colour scheme of a panel whose appearance is forced to `appearance`, or that
    /// follows a light desktop when nothing is forced.
    [[nodiscard]] static ThemeAppearance scheme(std::optional<ThemeAppearance> appearance)
    {
        return appearance.value_or(ThemeAppearance::light);
    }

    friend bool operator==(const Theme&, const Theme&) = default;
};

/// How a panel background is drawn, from the back: the ground (material or solid colour), the
/// tint over it, both clipped to a rounded rectangle, and a 1-point border inside the edge.
struct ThemeBackground {
    Theme theme;
    /// Nothing uses the theme's corner radius.
    std::optional<double> cornerRadius;

    [[nodiscard]] double radius() const { return cornerRadius.value_or(theme.cornerRadius); }
    /// The border: the foreground colour at the theme's border opacity.
    [[nodiscard]] QColor border(ThemeAppearance scheme) const;
};

/// The background of a highlighted row: a rounded rectangle of radius 7 in three layers.
struct ThemedSelection {
    static constexpr double cornerRadius = 7;
    /// The surface under the fill; transparent when the theme has none.
    QColor surface;
    /// The accent at the theme's selection fill opacity.
    QColor fill;
    /// The 1-point border inside the edge: the accent at the theme's selection ring opacity.
    QColor ring;

    /// The background a row gets, or nothing for a row that is not highlighted. The theme's
    /// accent is used, or `desktopAccent` when it has none.
    [[nodiscard]] static std::optional<ThemedSelection> of(const Theme& theme, bool selected,
                                                           const QColor& desktopAccent, ThemeAppearance scheme);

    friend bool operator==(const ThemedSelection&, const ThemedSelection&) = default;
};

} // namespace qb
