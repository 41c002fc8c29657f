/*
 * Supplies the English wording for the themes, from three separate switches over the same enum. In
 * each, Classic breaks out to the return after the switch, so a value outside the enum also gets
 * the Classic text and every path returns a string. With no default label, a compiler that warns
 * of unhandled cases can point out a newly added theme.
 */
#include "models/ShippedTheme.h"

namespace qb {

QString title(ShippedTheme theme)
{
    switch (theme) {
    case ShippedTheme::automatic:
        return QStringLiteral("Automatic");
    case ShippedTheme::paper:
        return QStringLiteral("Paper");
    case ShippedTheme::graphite:
        return QStringLiteral("Graphite");
    case ShippedTheme::classic:
        break;
    }
    return QStringLiteral("Classic");
}

QString summary(ShippedTheme theme)
{
    switch (theme) {
    case ShippedTheme::automatic:
        // Names two other themes by title, so a new title for either must be repeated here and in
        // longSummary.
        return QStringLiteral("Paper by day, Graphite by night");
    case ShippedTheme::paper:
        return QStringLiteral("Light, warm, and roomier to read");
    case ShippedTheme::graphite:
        return QStringLiteral("Dark and opaque, with a copper accent");
    case ShippedTheme::classic:
        break;
    }
    return QStringLiteral("The system HUD, in your accent colour");
}

QString longSummary(ShippedTheme theme)
{
    switch (theme) {
    case ShippedTheme::automatic:
        // Promises that this theme is the default; change the sentence if the default changes.
        return QStringLiteral(
            "Paper when your desktop is set to light, Graphite when it is set to dark. The panel "
            "is never the wrong way round for the screen it is on, which is why this is what you "
            "get unless you pick something else.");
    case ShippedTheme::paper:
        // The sizes are fixed prose, not computed from the theme.
        return QStringLiteral(
            "Light and warm, and still translucent. It sets everything a point larger and gives "
            "each row more room, which is easier to read and fits about four fewer rows at a time.");
    case ShippedTheme::graphite:
        return QStringLiteral(
            "Dark and opaque, with a copper accent. Nothing of your desktop shows through, so the "
            "panel reads as one object rather than as a window onto what is behind it.");
    case ShippedTheme::classic:
        break;
    }
    return QStringLiteral(
        "The overlay as it looked before themes: the system HUD material, in whatever accent "
        "colour you have set in your desktop's settings. It is the only theme that uses that "
        "accent.");
}

} // namespace qb
