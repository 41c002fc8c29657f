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

QVariantMap of(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent)
{
    const bool dark = scheme == ThemeAppearance::dark;
    const QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor accent = theme.accent.value_or(desktopAccent);
    const ThemedSelection selection = *ThemedSelection::of(theme, true, desktopAccent, scheme);
    const QColor ground = theme.groundColor(scheme);

    QVariantMap values;
    values[QStringLiteral("dark")] = dark;
    values[QStringLiteral("primary")] = primary;
    values[QStringLiteral("secondary")] = withAlpha(primary, dark ? 0.55 : 0.5);
    values[QStringLiteral("tertiary")] = withAlpha(primary, dark ? 0.3 : 0.26);
    values[QStringLiteral("divider")] = withAlpha(primary, 0.1);
    values[QStringLiteral("faintFill")] = withAlpha(primary, 0.08);
    values[QStringLiteral("keyFill")] = withAlpha(primary, 0.08);
    values[QStringLiteral("warningInk")] = Toast::toneColor(Notices::Tone::warning, scheme);
    values[QStringLiteral("errorInk")] = Toast::toneColor(Notices::Tone::failure, scheme);
    values[QStringLiteral("groundColor")] = ground.isValid() ? ground : QColor(Qt::transparent);
    values[QStringLiteral("tintColor")] = theme.tint ? theme.tint->in(scheme) : QColor(Qt::transparent);
    values[QStringLiteral("borderColor")] = ThemeBackground{theme, std::nullopt}.border(scheme);
    values[QStringLiteral("cornerRadius")] = theme.cornerRadius;
    values[QStringLiteral("accent")] = accent;
    values[QStringLiteral("selectionSurface")] = selection.surface;
    values[QStringLiteral("selectionFill")] = selection.fill;
    values[QStringLiteral("selectionRing")] = selection.ring;
    values[QStringLiteral("badgeFill")] = withAlpha(accent, theme.badgeFill);
    values[QStringLiteral("badgeRing")] = withAlpha(accent, theme.badgeRing);
    values[QStringLiteral("badgeInk")] = theme.badgeInkIsAccent ? accent : primary;
    values[QStringLiteral("indexSelectedFill")] = withAlpha(accent, theme.indexSelectedFill);
    values[QStringLiteral("indexSelectedInk")] =
        theme.indexSelectedInk ? QVariant(*theme.indexSelectedInk) : QVariant();

    const Theme::Metrics& m = theme.metrics;
    values[QStringLiteral("metrics")] = QVariantMap{
        {QStringLiteral("query"), m.query},       {QStringLiteral("heading"), m.heading},
        {QStringLiteral("icon"), m.icon},         {QStringLiteral("glyph"), m.glyph},
        {QStringLiteral("rowTitle"), m.rowTitle}, {QStringLiteral("rowMeta"), m.rowMeta},
        {QStringLiteral("index"), m.index},       {QStringLiteral("indexSide"), m.indexSide},
        {QStringLiteral("badge"), m.badge},       {QStringLiteral("key"), m.key},
        {QStringLiteral("body"), m.body},         {QStringLiteral("reading"), m.reading},
        {QStringLiteral("editing"), m.editing},   {QStringLiteral("rowPadding"), m.rowPadding},
    };
    return values;
}

} // namespace qb::themeValues
