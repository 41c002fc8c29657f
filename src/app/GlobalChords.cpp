/*
 * Turns the settings into one map from chord to target for the hot-key manager, and answers a
 * pressed chord by calling the overlay, the collector or the shortcut runner. A binding travels
 * through the manager as its id alone, so the two halves share nothing but the target value and
 * the current settings.
 */
#include "app/GlobalChords.h"

#include "store/AppState.h"

#include <algorithm>

namespace qb {

GlobalChords::GlobalChords(HotKeyManager& manager, const AppState& state, Targets targets)
    : m_manager(manager), m_state(state), m_targets(targets)
{
}

HotKeyManager::Table GlobalChords::table(const Settings& settings)
{
    HotKeyManager::Table table{{settings.overlayShortcut, HotKeyManager::Target::overlay()}};
    // try_emplace leaves a key that is there untouched, so the order of these insertions is the
    // precedence; assigning instead would let the last one win.
    table.try_emplace(settings.collectShortcut, HotKeyManager::Target::collect());
    for (const ShortcutBinding& binding : settings.systemWideBindings())
        if (binding.shortcut)
            table.try_emplace(*binding.shortcut, HotKeyManager::Target::bindingWith(binding.id));
    return table;
}

void GlobalChords::apply(const Settings& settings) { m_manager.apply(table(settings)); }

void GlobalChords::perform(const HotKeyManager::Target& target)
{
    switch (target.kind) {
    case HotKeyManager::Target::Kind::overlay:
        if (!m_targets.overlay)
            return;
        // Visibility is asked at each press, so one chord both opens and closes.
        if (m_targets.overlay->isVisible())
            m_targets.overlay->hide(/*returningFocus=*/true);
        else
            m_targets.overlay->show();
        return;
    case HotKeyManager::Target::Kind::collect:
        if (m_targets.collector)
            m_targets.collector->toggleCollecting();
        return;
    case HotKeyManager::Target::Kind::binding: {
        const std::vector<ShortcutBinding>& bindings = m_state.settings().shortcutBindings;
        const auto found = std::find_if(bindings.begin(), bindings.end(),
                                        [&](const ShortcutBinding& binding) { return binding.id == target.binding; });
        if (found != bindings.end() && m_targets.shortcuts)
            m_targets.shortcuts->run(*found);
        return;
    }
    }
}

} // namespace qb
