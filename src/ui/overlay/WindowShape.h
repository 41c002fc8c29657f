#pragma once

#include <QRegion>
#include <QSize>

namespace qb::windowShape {

/// The pixels whose centres lie inside a rounded rectangle filling `size`. Without a
/// compositor an X server draws a window's transparent corners black; this shape keeps them
/// out of the window.
[[nodiscard]] QRegion rounded(const QSize& size, double radius);

/// Whether windows need that shape here: on X11, where no compositor may be running.
[[nodiscard]] bool isNeeded();

} // namespace qb::windowShape
