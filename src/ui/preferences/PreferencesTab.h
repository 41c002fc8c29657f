#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qb {

/// The tabs of the preferences window, in the toolbar's order.
enum class PreferencesTab { general, appearance, actions, triggers, abbreviations, shortcuts, variables, sounds, advanced };

namespace preferencesTab {

inline constexpr std::array<PreferencesTab, 9> all{
    PreferencesTab::general,   PreferencesTab::appearance, PreferencesTab::actions,
    PreferencesTab::triggers,  PreferencesTab::abbreviations, PreferencesTab::shortcuts,
    PreferencesTab::variables, PreferencesTab::sounds,     PreferencesTab::advanced,
};

/// Also the tab's id and its toolbar item's identifier.
[[nodiscard]] QString rawValue(PreferencesTab tab);
/// Exactly one of the nine raw values, whole and case-sensitive.
[[nodiscard]] std::optional<PreferencesTab> fromRawValue(const QString& raw);
/// The toolbar label and the window's title while the tab is shown.
[[nodiscard]] QString title(PreferencesTab tab);
/// The symbol name of the toolbar icon.
[[nodiscard]] QString symbol(PreferencesTab tab);

} // namespace preferencesTab

} // namespace qb
