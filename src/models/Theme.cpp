/*
 * Turns a theme choice into drawing values. ThemeSelection::resolved looks up the definition and
 * returns a shipped theme or one computed from a custom theme's settings. What still depends on
 * light or dark is settled afterwards, when ThemeColor::in, groundColor, ThemeBackground::border
 * and ThemedSelection::of are given the scheme. That is why one shared paper or graphite object
 * can serve both schemes. Fields a builder does not set keep the defaults declared in Theme.
 */
#include "models/Theme.h"

namespace qb {

namespace {

QColor srgb(double red, double green, double blue, double opacity = 1)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor srgb(const HexColor& hex)
{
    const HexColor::Components c = hex.components();
    return srgb(c.red, c.green, c.blue);
}

QColor lightInk(double opacity = 1)
{
    return srgb(0.98, 0.972, 0.957, opacity);
}

QColor darkInk()
{
    return srgb(0.125, 0.122, 0.118);
}

// Like laying the colour at an opacity: its own alpha is scaled, not replaced.
QColor withOpacity(QColor color, double opacity)
{
    // An accent of alpha 0.5 laid at 0.25 ends up at 0.125.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Dark ink reads on a bright accent, light ink on a darker one or on none.
QColor indexInk(const std::optional<HexColor>& accent)
{
    if (accent) {
        const HexColor::Components c = accent->components();
        // A weighted brightness in which green counts most: yellow (1, 1, 0) gives 0.886 and takes
        // dark ink, while pure green gives 0.587 and takes light ink.
        if (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue > 0.6)
            return darkInk();
    }
    return lightInk();
}

} // namespace

ThemeColor ThemeColor::foreground(double opacity)
{
    return {srgb(0, 0, 0, opacity), true};
}

QColor ThemeColor::in(ThemeAppearance scheme) const
{
    // The foreground is stored as black, so it is already right for the light scheme.
    if (!followsForeground || scheme == ThemeAppearance::light)
        return color;
    // Only the alpha carries over: foreground(0.07) becomes white at 0.07.
    return srgb(1, 1, 1, color.alphaF());
}

Theme::Metrics Theme::Metrics::paperSet()
{
    // Starts from the defaults, so query, heading, icon, reading and editing keep the same sizes
    // as in graphiteSet.
    Metrics m;
    m.glyph = 13;
    m.rowTitle = 14;
    m.rowMeta = 11;
    m.index = 12;
    m.indexSide = 22;
    m.badge = 10;
    m.key = 11;
    m.body = 12;
    m.rowPadding = 8;
    return m;
}

const Theme& Theme::paper()
{
    // A function-local static is built once, safely even on a first use from two threads.
    static const Theme theme = [] {
        Theme t;
        t.ground = Material::hudWindow;
        t.tint = ThemeColor::fixed(lightInk(0.5));
        t.accent = srgb(0.102, 0.42, 0.392);
        t.cornerRadius = 14;
        t.borderOpacity = 0.14;
        t.selectionFill = 0.13;
        t.selectionRing = 0.34;
        t.badgeFill = 0.13;
        t.badgeRing = 0;
        t.badgeInkIsAccent = true;
        t.indexSelectedFill = 1;
        t.indexSelectedInk = lightInk();
        t.metrics = Metrics::paperSet();
        return t;
    }();
    return theme;
}

const Theme& Theme::graphite()
{
    static const Theme theme = [] {
        Theme t;
        t.ground = darkInk();
        t.accent = srgb(0.851, 0.541, 0.31);
        t.cornerRadius = 14;
        t.borderOpacity = 0.1;
        // With no fill, the highlighted row is marked by the opaque surface and the ring alone.
        t.selectionFill = 0;
        t.selectionRing = 0.46;
        t.selectionSurface = ThemeColor::fixed(srgb(0.18, 0.169, 0.157));
        t.badgeFill = 0;
        t.badgeRing = 0.46;
        t.badgeInkIsAccent = true;
        t.indexSelectedFill = 1;
        t.indexSelectedInk = darkInk();
        t.metrics = Metrics::graphiteSet();
        return t;
    }();
    return theme;
}

Theme Theme::classic()
{
    // The accent stays unset, so ThemedSelection::of falls back to the desktop accent it is given;
    // the index ink is left open too.
    Theme t;
    t.ground = Material::hudWindow;
    t.cornerRadius = 14;
    t.borderOpacity = 0.12;
    t.selectionFill = 0.25;
    t.selectionRing = 0;
    t.badgeFill = 0.22;
    t.badgeRing = 0;
    t.badgeInkIsAccent = false;
    t.indexSelectedFill = 0.5;
    t.metrics = Metrics::graphiteSet();
    return t;
}

QColor Theme::groundColor(ThemeAppearance scheme) const
{
    if (const auto* color = std::get_if<QColor>(&ground))
        return *color;
    return scheme == ThemeAppearance::dark ? srgb(0.157, 0.153, 0.149, 0.86) : srgb(0.953, 0.949, 0.941, 0.86);
}

Theme ThemeSelection::resolved(ThemeAppearance scheme, const std::vector<CustomTheme>& custom) const
{
    // Keeps the looked-up definition alive while the pointer below refers into it.
    const Definition d = definition(custom);
    if (const auto* theme = std::get_if<CustomTheme>(&d))
        return theme->resolved();
    switch (std::get<ShippedTheme>(d)) {
    case ShippedTheme::automatic:
        return scheme == ThemeAppearance::dark ? Theme::graphite() : Theme::paper();
    case ShippedTheme::paper:
        return Theme::paper();
    case ShippedTheme::graphite:
        return Theme::graphite();
    case ShippedTheme::classic:
        // Leaves the switch for the return after it, which gives the function a result on every
        // path.
        break;
    }
    return Theme::classic();
}

Theme CustomTheme::resolved() const
{
    Theme t;
    if (ground == GroundStyle::vibrant) {
        t.ground = Theme::Material::hudWindow;
        if (tint)
            t.tint = ThemeColor::fixed(srgb(*tint));
    } else {
        // A solid ground ignores the tint, even when one is set.
        t.ground = srgb(groundColor);
    }
    if (accent)
        t.accent = srgb(*accent);
    t.cornerRadius = 14;
    t.borderOpacity = 0.12;
    switch (selection) {
    case SelectionStyle::wash:
        t.selectionFill = 0.25;
        t.selectionRing = 0;
        t.indexSelectedFill = 0.5;
        break;
    case SelectionStyle::outline:
        t.selectionFill = 0.13;
        t.selectionRing = 0.34;
        t.indexSelectedFill = 1;
        // Without an accent of its own the theme gets light ink, since the desktop accent is not
        // known here.
        t.indexSelectedInk = indexInk(accent);
        break;
    case SelectionStyle::raised:
        t.selectionFill = 0;
        t.selectionRing = 0.4;
        // The scheme is not known here either, so the surface is kept as foreground and becomes
        // black or white at 0.07 when drawn.
        t.selectionSurface = ThemeColor::foreground(0.07);
        t.indexSelectedFill = 1;
        t.indexSelectedInk = indexInk(accent);
        break;
    }
    const bool filled = badges == BadgeStyle::filled;
    // Filled badges get a fill and no ring; the others get a ring, no fill and accent-coloured
    // text.
    t.badgeFill = filled ? 0.22 : 0;
    t.badgeRing = filled ? 0 : 0.46;
    t.badgeInkIsAccent = !filled;
    t.metrics = scale == Scale::roomy ? Theme::Metrics::paperSet() : Theme::Metrics::graphiteSet();
    return t;
}

QColor ThemeBackground::border(ThemeAppearance scheme) const
{
    return ThemeColor::foreground(theme.borderOpacity).in(scheme);
}

std::optional<ThemedSelection> ThemedSelection::of(const Theme& theme, bool selected, const QColor& desktopAccent,
                                                   ThemeAppearance scheme)
{
    if (!selected)
        return std::nullopt;
    const QColor accent = theme.accent.value_or(desktopAccent);
    ThemedSelection s;
    s.surface = theme.selectionSurface ? theme.selectionSurface->in(scheme) : QColor(Qt::transparent);
    // An opacity of 0 gives a fully transparent colour rather than a missing one, so a selected
    // row has all three layers whatever its style.
    s.fill = withOpacity(accent, theme.selectionFill);
    s.ring = withOpacity(accent, theme.selectionRing);
    return s;
}

} // namespace qb
