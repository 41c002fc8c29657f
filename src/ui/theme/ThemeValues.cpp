/*
 * Flattens a theme into the colours and sizes QML draws from, settled for one light or dark
 * scheme. Neutral inks are black or white at reduced opacity, accent fills take the theme's accent
 * or else the desktop's, and sizes are copied unchanged. The result is a snapshot: a change of
 * theme, scheme or palette needs a fresh call.
 */
#include "ui/theme/ThemeValues.h"

#include "ui/notices/Toast.h"

#include <QGuiApplication>
#include <QPalette>

namespace qb::themeValues {

namespace {

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

QColor desktopAccent()
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

ThemeValues of(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent)
{
    const bool dark = scheme == ThemeAppearance::dark;
    const QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor accent = theme.accent.value_or(desktopAccent);
    // Dereferenced without a check, so this relies on a selection being returned whenever the
    // second argument is true.
    const ThemedSelection selection = *ThemedSelection::of(theme, true, desktopAccent, scheme);
    const QColor ground = theme.groundColor(scheme);
    const Theme::Metrics& m = theme.metrics;

    ThemeValues values;
    values.dark = dark;
    values.primary = primary;
    // In the light scheme 0.5 comes to an alpha of about 128 and 0.26 to about 66, in step with
    // the defaults in ThemeValues.
    values.secondary = withAlpha(primary, dark ? 0.55 : 0.5);
    values.tertiary = withAlpha(primary, dark ? 0.3 : 0.26);
    values.divider = withAlpha(primary, 0.1);
    values.faintFill = withAlpha(primary, 0.08);
    values.keyFill = withAlpha(primary, 0.08);
    values.warningInk = Toast::toneColor(Notices::Tone::warning, scheme);
    values.errorInk = Toast::toneColor(Notices::Tone::failure, scheme);
    values.groundColor = ground.isValid() ? ground : QColor(Qt::transparent);
    values.tintColor = theme.tint ? theme.tint->in(scheme) : QColor(Qt::transparent);
    values.borderColor = ThemeBackground{theme, std::nullopt}.border(scheme);
    values.cornerRadius = theme.cornerRadius;
    values.accent = accent;
    values.selectionSurface = selection.surface;
    values.selectionFill = selection.fill;
    values.selectionRing = selection.ring;
    values.badgeFill = withAlpha(accent, theme.badgeFill);
    values.badgeRing = withAlpha(accent, theme.badgeRing);
    values.badgeInk = theme.badgeInkIsAccent ? accent : primary;
    values.indexSelectedFill = withAlpha(accent, theme.indexSelectedFill);
    // Left invalid on purpose when the theme sets none: transparent, as used for the ground, would
    // hide the number instead of keeping its usual ink.
    values.indexSelectedInk = theme.indexSelectedInk.value_or(QColor());
    values.querySize = m.query;
    values.headingSize = m.heading;
    values.iconSize = m.icon;
    values.glyphSize = m.glyph;
    values.rowTitleSize = m.rowTitle;
    values.rowMetaSize = m.rowMeta;
    values.indexSize = m.index;
    values.indexSide = m.indexSide;
    values.badgeSize = m.badge;
    values.keySize = m.key;
    values.bodySize = m.body;
    values.readingSize = m.reading;
    values.editingSize = m.editing;
    values.rowPadding = m.rowPadding;
    return values;
}

} // namespace qb::themeValues
