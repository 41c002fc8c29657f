#pragma once

#include <QByteArray>

namespace qb::x11 {

/// Whether an X server answers on `display` (a value of DISPLAY): it connects, and lets go at
/// once. A variable left from another session (an ssh login, a desktop since closed) names a
/// display no server serves, which Qt's X11 platform would end the process for.
[[nodiscard]] bool displayAnswers(const QByteArray& display);

} // namespace qb::x11
