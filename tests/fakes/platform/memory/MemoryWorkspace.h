#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStringList>

namespace qb {

/// An active application, running applications and desktop files that tests set by hand.
class MemoryWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    /// What `runningApplications` answers.
    std::vector<Application> running;
    /// Desktop files by path.
    QHash<QString, Application> desktopFiles;
    /// The ids of the installed applications; the others get the generic icon.
    QStringList installed;

    [[nodiscard]] std::optional<Application> activeApplication() const override { return m_active; }
    [[nodiscard]] std::vector<Application> runningApplications() const override { return running; }
    [[nodiscard]] QIcon icon(const QString& identifier) const override
    {
        // A blue square for an installed application, a grey one for the generic icon.
        QPixmap square(32, 32);
        square.fill(installed.contains(identifier) ? QColor(0x30, 0x8C, 0xC6) : QColor(0x9A, 0x9A, 0x9A));
        return QIcon(square);
    }
    [[nodiscard]] std::optional<Application> desktopFile(const QString& path) const override
    {
        const auto found = desktopFiles.constFind(path);
        if (found == desktopFiles.cend())
            return std::nullopt;
        return *found;
    }

    /// Makes the application active, as a desktop does when asked.
    bool activate(const Application& application) override
    {
        activated.push_back(application);
        setActive(application);
        return true;
    }

    /// Every application `activate` was asked for, in order.
    QList<Application> activated;

    /// Applications that have quit, by identifier.
    QStringList terminated;
    [[nodiscard]] bool isRunning(const Application& application) const override
    {
        return !terminated.contains(application.identifier);
    }

    /// What `isCompositing` answers.
    bool compositing = true;
    [[nodiscard]] bool isCompositing() const override { return compositing; }

    /// The windows `dressPanel` was asked for.
    QList<quintptr> dressed;
    void dressPanel(quintptr window) override { dressed.append(window); }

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
