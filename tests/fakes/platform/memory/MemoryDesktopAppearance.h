#pragma once

#include "platform/DesktopAppearance.h"

namespace qb {

/// A desktop look that tests set by hand.
class MemoryDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit MemoryDesktopAppearance(ThemeAppearance scheme = ThemeAppearance::light, QObject* parent = nullptr)
        : DesktopAppearance(parent), m_scheme(scheme)
    {
    }

    [[nodiscard]] ThemeAppearance scheme() const override { return m_scheme; }

    /// Switches the look; announces only a real change, as a desktop does.
    void setScheme(ThemeAppearance scheme)
    {
        if (scheme == m_scheme)
            return;
        m_scheme = scheme;
        Q_EMIT schemeChanged(scheme);
    }

private:
    ThemeAppearance m_scheme;
};

} // namespace qb
