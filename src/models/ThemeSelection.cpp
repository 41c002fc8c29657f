/*
 * Answers questions about the theme in use from a stored choice, which is either a shipped theme
 * or the id of a custom one. The title, summary and forced look all go through definition first,
 * so they agree on what a choice means, including the fallback for an unknown id. In JSON the
 * choice is a single string.
 */
#include "models/ThemeSelection.h"

namespace qb {

ThemeSelection::Definition ThemeSelection::definition(const std::vector<CustomTheme>& custom) const
{
    if (const auto* theme = std::get_if<ShippedTheme>(&value))
        return *theme;
    const QUuid& id = std::get<QUuid>(value);
    for (const CustomTheme& theme : custom)
        if (theme.id == id)
            return theme;
    // The stored id is left untouched, so the choice takes effect again if a theme with that id is
    // back in the list.
    return ShippedTheme::automatic;
}

QString ThemeSelection::title(const std::vector<CustomTheme>& custom) const
{
    const Definition d = definition(custom);
    if (const auto* theme = std::get_if<CustomTheme>(&d))
        return theme->name;
    return qb::title(std::get<ShippedTheme>(d));
}

QString ThemeSelection::summary(const std::vector<CustomTheme>& custom) const
{
    const Definition d = definition(custom);
    if (const auto* theme = std::get_if<CustomTheme>(&d))
        return theme->summary();
    return qb::summary(std::get<ShippedTheme>(d));
}

std::optional<ThemeAppearance> ThemeSelection::appearance(const std::vector<CustomTheme>& custom) const
{
    const Definition d = definition(custom);
    if (const auto* theme = std::get_if<CustomTheme>(&d)) {
        switch (theme->polarity) {
        case CustomTheme::Polarity::light:
            return ThemeAppearance::light;
        case CustomTheme::Polarity::dark:
            return ThemeAppearance::dark;
        case CustomTheme::Polarity::system:
            return std::nullopt;
        }
    }
    // Each polarity above returns, so d holds a shipped theme here; std::get would throw on a
    // custom one.
    switch (std::get<ShippedTheme>(d)) {
    case ShippedTheme::paper:
        return ThemeAppearance::light;
    case ShippedTheme::graphite:
        return ThemeAppearance::dark;
    case ShippedTheme::automatic:
    case ShippedTheme::classic:
        break;
    }
    return std::nullopt;
}

ThemeSelection ThemeSelection::fromJson(const json::Value& value)
{
    const QString text = json::decode<QString>(value);
    // Shipped names are tried before ids. Text that is neither is reported as corrupted, whereas a
    // well-formed id with no matching theme loads normally.
    if (auto theme = json::fromRawValue<ShippedTheme>(text))
        return shipped(*theme);
    if (auto id = json::readUuid(text))
        return custom(*id);
    json::throwCorrupted(text + QStringLiteral(" is neither a theme this build ships nor an id"));
}

json::Value ThemeSelection::toJson() const
{
    if (const auto* theme = std::get_if<ShippedTheme>(&value))
        return json::encode(*theme);
    return json::encode(std::get<QUuid>(value));
}

} // namespace qb
