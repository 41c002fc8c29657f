/*
 * Works out where the overlay panel goes on the attached screens. A snapshot of the screens and
 * the pointer comes from current(), and place() turns it, with an optional saved position, into a
 * frame in Qt's global coordinates. Both placement routes flip rectangles into the stored
 * convention, do their arithmetic there and flip the result back, so the frame they return is
 * y-down again. Nothing is kept between calls.
 */
#include "ui/overlay/OverlayPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace qb::overlayPlacement {

namespace {

// The arithmetic below runs in the stored convention (y up from the primary screen's bottom
// edge), so the 8 % lift and the clamping read as they are meant: upward is +y.
QRectF up(const QRectF& rect, const QRectF& primary)
{
    // The rectangle's bottom edge becomes its new y. With a 1920x1080 primary screen at the
    // origin, a 760x460 frame at y 200 gets 1080 - 200 - 460 = 420, and down() turns 420 back into
    // 200.
    return {rect.x() - primary.x(), primary.y() + primary.height() - rect.y() - rect.height(), rect.width(),
            rect.height()};
}

QRectF down(const QRectF& rect, const QRectF& primary)
{
    return {rect.x() + primary.x(), primary.y() + primary.height() - rect.y() - rect.height(), rect.width(),
            rect.height()};
}

QRectF clamped(const QPointF& origin, const QRectF& area)
{
    // The size is taken anew from this area, so a panel remembered on a large screen shrinks on a
    // small one. With an area from 0 to 1920 and a width of 760, x is held between 0 and 1160.
    const QSizeF s = size(area);
    const double x = std::min(std::max(origin.x(), area.left()), std::max(area.left(), area.right() - s.width()));
    const double y = std::min(std::max(origin.y(), area.top()), std::max(area.top(), area.bottom() - s.height()));
    return {QPointF(x, y), s};
}

const Screen& primaryOf(const ScreenLayout& display)
{
    // Needs at least one screen, which the callers check first; an index out of range falls to the
    // nearest end.
    return display.screens.at(size_t(std::clamp(display.primary, 0, int(display.screens.size()) - 1)));
}

} // namespace

QSizeF size(const QRectF& available)
{
    return {std::min(available.width() - 80, maxWidth), std::min(available.height() - 120, maxHeight)};
}

Settings::OverlayPosition stored(const QRectF& frame, const QRectF& primary)
{
    const QRectF flipped = up(frame, primary);
    return {flipped.x(), flipped.y()};
}

QRectF fromStored(const QPointF& origin, const QSizeF& size, const QRectF& primary)
{
    return down(QRectF(origin, size), primary);
}

std::optional<QRectF> centred(const ScreenLayout& display)
{
    if (display.screens.empty())
        return std::nullopt;
    const Screen* chosen = nullptr;
    for (const Screen& screen : display.screens)
        if (screen.frame.contains(display.cursor)) {
            chosen = &screen;
            break;
        }
    if (!chosen)
        chosen = &primaryOf(display);
    const QRectF primary = primaryOf(display).frame;
    const QRectF area = up(chosen->available, primary);
    const QSizeF s = size(area);
    // For a 1920x1080 primary screen with 40 taken at the bottom, the area runs from y 40 to 1080:
    // 560 - 230 + 83.2 gives 413.2, which flips back to a top edge of 206.8.
    const QRectF frame(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2 + 0.08 * area.height(),
                       s.width(), s.height());
    return down(frame, primary);
}

std::optional<QRectF> remembered(const Settings::OverlayPosition& position, const ScreenLayout& display)
{
    if (display.screens.empty())
        return std::nullopt;
    const QRectF primary = primaryOf(display).frame;
    // The probe has the largest size because the real one depends on the screen still to be
    // chosen. With equal screens at 0 and 1920, an x of 1800 overlaps them by 120 and 640, so the
    // second wins and clamping moves x to 1920.
    const QRectF probe(QPointF(position.x, position.y), QSizeF(maxWidth, maxHeight));
    const Screen* best = nullptr;
    double bestArea = 0;
    for (const Screen& screen : display.screens) {
        const QRectF meet = probe.intersected(up(screen.frame, primary));
        const double area = meet.width() * meet.height();
        // On equal areas the earlier screen keeps it.
        if (!meet.isEmpty() && area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    return down(clamped(QPointF(position.x, position.y), up(best->available, primary)), primary);
}

std::optional<QRectF> place(const std::optional<Settings::OverlayPosition>& position, const ScreenLayout& display)
{
    if (position)
        if (std::optional<QRectF> frame = remembered(*position, display))
            return frame;
    return centred(display);
}

ScreenLayout current()
{
    ScreenLayout display;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : screens) {
        // Read before the push, the size is the index this screen is about to get.
        if (screen == primary)
            display.primary = int(display.screens.size());
        display.screens.push_back({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    display.cursor = QCursor::pos();
    return display;
}

} // namespace qb::overlayPlacement
