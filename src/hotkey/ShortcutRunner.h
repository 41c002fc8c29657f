#pragma once

#include "models/Action.h"
#include "models/ShortcutBinding.h"
#include "platform/Notices.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <optional>

namespace qb {

class AppState;

/// Carries out one shortcut binding: an action run on the newest copy and pasted where the user
/// works, or a command typed into the overlay. Main thread only.
class ShortcutRunner {
public:
    struct Services {
        /// Opens the overlay (or keeps it open on its browse page) with the text typed in.
        std::function<void(const QString& command)> showCommand = nullptr;
        /// Where to paste: hides a shown overlay and names the application it came from, else
        /// names the application in front.
        std::function<std::optional<Workspace::Application>()> dismissForHotKey = nullptr;
        /// Runs the action on the text, writes and records its result and pastes it into the
        /// application when automatic pasting is on.
        std::function<void(const Action& action, const QString& text, const std::optional<Workspace::Application>& into)>
            runAction = nullptr;
        /// The clipboard's text when it would be kept as a copy; nothing otherwise.
        std::function<std::optional<QString>()> clipboardText = nullptr;
        /// Plays the action sound.
        std::function<void()> playActionSound = nullptr;
        Notices* notices = nullptr;
    };

    ShortcutRunner(const AppState& state, Services services);

    void run(const ShortcutBinding& binding) const;

    /// The text an action binding works on: the newest copy's text, else the clipboard's, else "".
    [[nodiscard]] QString input() const;

private:
    const AppState& m_state;
    Services m_services;
};

} // namespace qb
