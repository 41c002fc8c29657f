#pragma once

#include "platform/Workspace.h"

namespace qb {

/// An active application that tests set by hand.
class MemoryWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    [[nodiscard]] std::optional<Application> activeApplication() const override { return m_active; }

    /// Makes the application the active one; announces only a real change, as a desktop does.
    void setActive(std::optional<Application> application)
    {
        if (application == m_active)
            return;
        m_active = std::move(application);
        Q_EMIT activeApplicationChanged();
    }

private:
    std::optional<Application> m_active;
};

} // namespace qb
