#pragma once

#include "models/HexColor.h"
#include "util/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace qb {

struct Theme;

/// A theme the user made in the Appearance pane.
struct CustomTheme {
    /// Light, dark, or following the desktop.
    enum class Polarity { light, dark, system };
    /// The panel's background: translucent material or the solid ground colour.
    enum class GroundStyle { vibrant, solid };
    /// Text and row sizes.
    enum class Scale { compact, roomy };
    /// The look of the highlighted row.
    enum class SelectionStyle { wash, outline, raised };
    /// The look of the kind badges.
    enum class BadgeStyle { filled, outlined };

    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("New Theme");
    Polarity polarity = Polarity::system;
    GroundStyle ground = GroundStyle::vibrant;
    HexColor groundColor = *HexColor::fromText(u"#201F1E");
    /// A wash over a translucent background.
    std::optional<HexColor> tint;
    /// Nothing means the desktop's accent colour.
    std::optional<HexColor> accent = HexColor::fromText(u"#0A84FF");
    Scale scale = Scale::compact;
    SelectionStyle selection = SelectionStyle::wash;
    BadgeStyle badges = BadgeStyle::filled;

    /// One line describing the theme, e.g. "Translucent, follows the desktop, compact".
    [[nodiscard]] QString summary() const;

    /// The drawing values (declared in Theme.h). They do not depend on the colour scheme:
    /// the polarity acts only through the appearance forced on the panel.
    [[nodiscard]] Theme resolved() const;

    /// Strict: every key but "tint" and "accent" is required.
    [[nodiscard]] static CustomTheme fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

namespace json {
template <> struct EnumCases<CustomTheme::Polarity> {
    static constexpr std::array<std::pair<CustomTheme::Polarity, std::string_view>, 3> cases{{
        {CustomTheme::Polarity::light, "light"},
        {CustomTheme::Polarity::dark, "dark"},
        {CustomTheme::Polarity::system, "system"},
    }};
};
template <> struct EnumCases<CustomTheme::GroundStyle> {
    static constexpr std::array<std::pair<CustomTheme::GroundStyle, std::string_view>, 2> cases{{
        {CustomTheme::GroundStyle::vibrant, "vibrant"},
        {CustomTheme::GroundStyle::solid, "solid"},
    }};
};
template <> struct EnumCases<CustomTheme::Scale> {
    static constexpr std::array<std::pair<CustomTheme::Scale, std::string_view>, 2> cases{{
        {CustomTheme::Scale::compact, "compact"},
        {CustomTheme::Scale::roomy, "roomy"},
    }};
};
template <> struct EnumCases<CustomTheme::SelectionStyle> {
    static constexpr std::array<std::pair<CustomTheme::SelectionStyle, std::string_view>, 3> cases{{
        {CustomTheme::SelectionStyle::wash, "wash"},
        {CustomTheme::SelectionStyle::outline, "outline"},
        {CustomTheme::SelectionStyle::raised, "raised"},
    }};
};
template <> struct EnumCases<CustomTheme::BadgeStyle> {
    static constexpr std::array<std::pair<CustomTheme::BadgeStyle, std::string_view>, 2> cases{{
        {CustomTheme::BadgeStyle::filled, "filled"},
        {CustomTheme::BadgeStyle::outlined, "outlined"},
    }};
};
} // namespace json

} // namespace qb
