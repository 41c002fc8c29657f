#pragma once

#include "platform/Workspace.h"

#include <QList>

namespace qb {

/// An active application that tests set by hand.
class MemoryWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    [[nodiscard]] std::optional<Application> activeApplication() const override { return m_active; }

    /// Makes the application active, as a desktop does when asked.
    bool activate(const Application& application) override
    {
        activated.push_back(application);
        setActive(application);
        return true;
    }

    /// Every application `activate` was asked for, in order.
    QList<Application> activated;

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
