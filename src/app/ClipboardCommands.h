#pragma once

#include "app/GlobalChords.h"
#include "ui/tray/StatusItemController.h"

namespace qb {

class ClipboardCoordinator;
class Workspace;

/// The copy coordinator as the gathering chord and the tray menu reach it. What the menu puts
/// back is pasted into the application in front when it is chosen.
class ClipboardCommands : public GlobalChords::Collector, public StatusItemController::Clipboard {
public:
    /// `workspace` may be null: nothing is then brought forward before a paste.
    ClipboardCommands(ClipboardCoordinator& coordinator, const Workspace* workspace);

    void toggleCollecting() override;
    void toggleRecording() override;
    void use(const Entry& entry) override;
    void run(const Action& action, const QString& text) override;
    [[nodiscard]] std::optional<QString> text() const override;

private:
    ClipboardCoordinator& m_coordinator;
    const Workspace* m_workspace;
};

} // namespace qb
