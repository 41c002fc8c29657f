/*
 * Describes a custom theme in one line and converts it to and from JSON. Reading is strict where
 * Action::fromJson is lenient: a theme is either read with its required keys or not at all, so a
 * new required key would make themes saved without it unreadable.
 */
#include "models/CustomTheme.h"

namespace qb {

QString CustomTheme::summary() const
{
    const QString groundText = ground == GroundStyle::vibrant ? QStringLiteral("Translucent")
                                                              : QStringLiteral("Solid colour");
    // Holds the wording for Polarity::system, which the tests below leave in place.
    QString polarityText = QStringLiteral("follows the desktop");
    if (polarity == Polarity::light)
        polarityText = QStringLiteral("light");
    else if (polarity == Polarity::dark)
        polarityText = QStringLiteral("dark");
    const QString scaleText = scale == Scale::compact ? QStringLiteral("compact") : QStringLiteral("roomy");
    // A solid, dark, roomy theme reads "Solid colour, dark, roomy".
    return groundText + QStringLiteral(", ") + polarityText + QStringLiteral(", ") + scaleText;
}

CustomTheme CustomTheme::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    CustomTheme t;
    t.id = json::required<QUuid>(object, "id");
    t.name = json::required<QString>(object, "name");
    t.polarity = json::required<Polarity>(object, "polarity");
    t.ground = json::required<GroundStyle>(object, "ground");
    t.groundColor = json::required<HexColor>(object, "groundColor");
    t.tint = json::ifPresent<HexColor>(object, "tint");
    // Assigned even when the key is absent, so the result is no accent and not the blue that a new
    // CustomTheme starts with.
    t.accent = json::ifPresent<HexColor>(object, "accent");
    t.scale = json::required<Scale>(object, "scale");
    t.selection = json::required<SelectionStyle>(object, "selection");
    t.badges = json::required<BadgeStyle>(object, "badges");
    return t;
}

json::Value CustomTheme::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "name", name);
    json::put(object, "polarity", polarity);
    json::put(object, "ground", ground);
    json::put(object, "groundColor", groundColor);
    // Optional colours go through putOptional, the counterpart of ifPresent, so that an unset one
    // is read back as unset.
    json::putOptional(object, "tint", tint);
    json::putOptional(object, "accent", accent);
    json::put(object, "scale", scale);
    json::put(object, "selection", selection);
    json::put(object, "badges", badges);
    return object;
}

} // namespace qb
