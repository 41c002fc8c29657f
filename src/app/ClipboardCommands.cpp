/*
 * Passes each request straight to the coordinator. Both constructor arguments are only borrowed,
 * so they must outlive this object.
 */
#include "app/ClipboardCommands.h"

#include "clipboard/ClipboardCoordinator.h"

namespace qb {

ClipboardCommands::ClipboardCommands(ClipboardCoordinator& coordinator, const Workspace* workspace)
    : m_coordinator(coordinator), m_workspace(workspace)
{
}

void ClipboardCommands::toggleCollecting()
{
    m_coordinator.toggleCollecting();
}

void ClipboardCommands::toggleRecording()
{
    m_coordinator.toggleRecording();
}

void ClipboardCommands::use(const Entry& entry)
{
    // The active application is looked up at each call, not stored, so it is the one current when
    // the entry is chosen.
    m_coordinator.use(entry, false, m_workspace ? m_workspace->activeApplication() : std::nullopt);
}

void ClipboardCommands::run(const Action& action, const QString& text)
{
    m_coordinator.run(action, text, m_workspace ? m_workspace->activeApplication() : std::nullopt);
}

std::optional<QString> ClipboardCommands::text() const
{
    return m_coordinator.monitor().pasteboard().text();
}

} // namespace qb
