#pragma once

#include "models/ThemeSelection.h"

#include <QObject>

namespace qb {

/// Whether the desktop is set to a light or a dark look, and when that changes.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The desktop's colour scheme; light when it states no preference or cannot be asked.
    [[nodiscard]] virtual ThemeAppearance scheme() const = 0;

Q_SIGNALS:
    /// The desktop switched between light and dark.
    void schemeChanged(qb::ThemeAppearance scheme);
};

} // namespace qb
