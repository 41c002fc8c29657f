#pragma once

#include "models/Settings.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace qb::overlayPlacement {

/// One screen in Qt's global coordinates (top-left origin, y down).
struct Screen {
    QRectF frame;
    /// The frame without panels and docks.
    QRectF available;
};

/// The screens as the overlay sees them; `primary` indexes `screens` (the screen the stored
/// position is measured against, and the one used when the pointer is on none).
struct ScreenLayout {
    std::vector<Screen> screens;
    int primary = 0;
    QPointF cursor;
};

/// The largest the panel gets; smaller areas give 80 across and 120 down to the margins.
inline constexpr double maxWidth = 760;
inline constexpr double maxHeight = 460;

/// The panel's size on an area.
[[nodiscard]] QSizeF size(const QRectF& available);

/// The stored position keeps the panel's bottom-left corner with y growing upward from the
/// bottom edge of the primary screen. These two are the only place that convention is met.
[[nodiscard]] Settings::OverlayPosition stored(const QRectF& frame, const QRectF& primary);
[[nodiscard]] QRectF fromStored(const QPointF& origin, const QSizeF& size, const QRectF& primary);

/// Where the panel goes on the screen under the pointer (else the primary screen), centred
/// across and lifted 8 % of the area's height above the middle; nothing without a screen.
[[nodiscard]] std::optional<QRectF> centred(const ScreenLayout& display);
/// The frame for a remembered position on the screen it overlaps most, kept inside that
/// screen's area; nothing when it meets no screen.
[[nodiscard]] std::optional<QRectF> remembered(const Settings::OverlayPosition& position, const ScreenLayout& display);
/// The remembered frame when there is one, else the centred one.
[[nodiscard]] std::optional<QRectF> place(const std::optional<Settings::OverlayPosition>& position,
                                          const ScreenLayout& display);

/// The screens of the running application, the primary one and the pointer.
[[nodiscard]] ScreenLayout current();

} // namespace qb::overlayPlacement
