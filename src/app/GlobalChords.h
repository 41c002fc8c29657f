#pragma once

#include "hotkey/HotKeyManager.h"
#include "models/Settings.h"
#include "models/ShortcutBinding.h"

namespace qb {

class AppState;

/// The chords that answer in every application: the table built from the settings, handed to
/// the hot-key manager, and what each target does when its chord is pressed.
class GlobalChords {
public:
    /// The overlay, as the overlay chord reaches it.
    class Overlay {
    public:
        virtual ~Overlay() = default;
        [[nodiscard]] virtual bool isVisible() const = 0;
        virtual void show() = 0;
        virtual void hide(bool returningFocus) = 0;
    };
    /// Starts and ends gatherings of copies.
    class Collector {
    public:
        virtual ~Collector() = default;
        virtual void toggleCollecting() = 0;
    };
    /// Runs a shortcut binding: an action on the newest copy, or a command typed into the overlay.
    class ShortcutRunner {
    public:
        virtual ~ShortcutRunner() = default;
        virtual void run(const ShortcutBinding& binding) = 0;
    };

    /// What the chords reach; a target whose service is missing does nothing when pressed.
    struct Targets {
        Overlay* overlay = nullptr;
        Collector* collector = nullptr;
        ShortcutRunner* shortcuts = nullptr;
    };

    GlobalChords(HotKeyManager& manager, const AppState& state, Targets targets);

    /// Chord → target from the settings. The overlay chord first, then the gathering chord,
    /// then the bindings that work everywhere in the user's order; a chord already taken
    /// stays with the earlier target.
    [[nodiscard]] static HotKeyManager::Table table(const Settings& settings);

    /// Hands the settings' table to the manager, which registers anew only when it changed.
    void apply(const Settings& settings);
    /// Does what the target stands for. A binding is looked up now, so its current action or
    /// command runs; one that no longer exists does nothing.
    void perform(const HotKeyManager::Target& target);

private:
    HotKeyManager& m_manager;
    const AppState& m_state;
    Targets m_targets;
};

} // namespace qb
