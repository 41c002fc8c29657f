#pragma once

#include "models/Theme.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace qb {

/// What the overlay's QML pieces (ThemeBackground.qml, RowContent.qml, the pages) are drawn
/// from: a theme's colours settled for one scheme, and its sizes. QML reads it as `theme.primary`,
/// `theme.rowTitleSize`; a value left at its default is the light scheme's neutral look, so a
/// piece drawn before it is given a theme still draws.
struct ThemeValues {
    Q_GADGET
    QML_VALUE_TYPE(themeValues)
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor faintFill MEMBER faintFill)
    Q_PROPERTY(QColor keyFill MEMBER keyFill)
    Q_PROPERTY(QColor warningInk MEMBER warningInk)
    Q_PROPERTY(QColor errorInk MEMBER errorInk)
    Q_PROPERTY(QColor groundColor MEMBER groundColor)
    Q_PROPERTY(QColor tintColor MEMBER tintColor)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(double cornerRadius MEMBER cornerRadius)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor selectionSurface MEMBER selectionSurface)
    Q_PROPERTY(QColor selectionFill MEMBER selectionFill)
    Q_PROPERTY(QColor selectionRing MEMBER selectionRing)
    Q_PROPERTY(QColor badgeFill MEMBER badgeFill)
    Q_PROPERTY(QColor badgeRing MEMBER badgeRing)
    Q_PROPERTY(QColor badgeInk MEMBER badgeInk)
    Q_PROPERTY(QColor indexSelectedFill MEMBER indexSelectedFill)
    Q_PROPERTY(QColor indexSelectedInk MEMBER indexSelectedInk)
    Q_PROPERTY(double querySize MEMBER querySize)
    Q_PROPERTY(double headingSize MEMBER headingSize)
    Q_PROPERTY(double iconSize MEMBER iconSize)
    Q_PROPERTY(double glyphSize MEMBER glyphSize)
    Q_PROPERTY(double rowTitleSize MEMBER rowTitleSize)
    Q_PROPERTY(double rowMetaSize MEMBER rowMetaSize)
    Q_PROPERTY(double indexSize MEMBER indexSize)
    Q_PROPERTY(double indexSide MEMBER indexSide)
    Q_PROPERTY(double badgeSize MEMBER badgeSize)
    Q_PROPERTY(double keySize MEMBER keySize)
    Q_PROPERTY(double bodySize MEMBER bodySize)
    Q_PROPERTY(double readingSize MEMBER readingSize)
    Q_PROPERTY(double editingSize MEMBER editingSize)
    Q_PROPERTY(double rowPadding MEMBER rowPadding)

public:
    bool dark = false;
    QColor primary = QColor(Qt::black);
    QColor secondary = QColor(0, 0, 0, 128);
    QColor tertiary = QColor(0, 0, 0, 66);
    QColor divider = QColor(0, 0, 0, 26);
    QColor faintFill = QColor(0, 0, 0, 20);
    QColor keyFill = QColor(0, 0, 0, 20);
    QColor warningInk = QColor(0xFF, 0x95, 0x00);
    QColor errorInk = QColor(0xFF, 0x3B, 0x30);
    QColor groundColor = QColor(Qt::transparent);
    QColor tintColor = QColor(Qt::transparent);
    QColor borderColor = QColor(Qt::transparent);
    double cornerRadius = 0;
    QColor accent = QColor(0x35, 0x84, 0xE4);
    QColor selectionSurface = QColor(Qt::transparent);
    QColor selectionFill = QColor(Qt::transparent);
    QColor selectionRing = QColor(Qt::transparent);
    QColor badgeFill = QColor(Qt::transparent);
    QColor badgeRing = QColor(Qt::transparent);
    QColor badgeInk = QColor(Qt::black);
    QColor indexSelectedFill = QColor(Qt::transparent);
    /// Invalid where the number keeps its usual ink on the selected row.
    QColor indexSelectedInk;
    double querySize = Theme::Metrics{}.query;
    double headingSize = Theme::Metrics{}.heading;
    double iconSize = Theme::Metrics{}.icon;
    double glyphSize = Theme::Metrics{}.glyph;
    double rowTitleSize = Theme::Metrics{}.rowTitle;
    double rowMetaSize = Theme::Metrics{}.rowMeta;
    double indexSize = Theme::Metrics{}.index;
    double indexSide = Theme::Metrics{}.indexSide;
    double badgeSize = Theme::Metrics{}.badge;
    double keySize = Theme::Metrics{}.key;
    double bodySize = Theme::Metrics{}.body;
    double readingSize = Theme::Metrics{}.reading;
    double editingSize = Theme::Metrics{}.editing;
    double rowPadding = Theme::Metrics{}.rowPadding;

    friend bool operator==(const ThemeValues&, const ThemeValues&) = default;
};

namespace themeValues {

/// The theme's colours in `scheme` and its sizes; `desktopAccent` stands in for a theme that
/// uses the desktop's accent colour.
[[nodiscard]] ThemeValues of(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent);
/// The desktop's accent colour as the palette has it.
[[nodiscard]] QColor desktopAccent();

} // namespace themeValues

} // namespace qb

