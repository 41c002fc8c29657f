/*
 * Gives each preferences tab its raw id, title and symbol name by using the enumerator's value as
 * an index into one table, and turns a raw id back into its tab by a linear search.
 */
#include "ui/preferences/PreferencesTab.h"

namespace qb::preferencesTab {

namespace {

struct TabText {
    const char* raw;
    const char* title;
    const char* symbol;
};

// Rows must stay in the enum's order, since a tab's integer value picks its row: triggers is 3 and
// takes the fourth.
constexpr TabText texts[] = {
    {"general", "General", "gearshape"},
    {"appearance", "Appearance", "paintpalette"},
    {"actions", "Actions", "wand.and.stars"},
    {"triggers", "Triggers", "bolt"},
    {"abbreviations", "Abbreviations", "character.cursor.ibeam"},
    {"shortcuts", "Shortcuts", "keyboard"},
    {"variables", "Variables", "curlybraces"},
    {"sounds", "Sounds", "speaker.wave.2"},
    {"advanced", "Advanced", "slider.horizontal.3"},
};

const TabText& text(PreferencesTab tab)
{
    return texts[int(tab)];
}

} // namespace

QString rawValue(PreferencesTab tab)
{
    return QString::fromLatin1(text(tab).raw);
}

std::optional<PreferencesTab> fromRawValue(const QString& raw)
{
    for (PreferencesTab tab : all)
        if (raw == QLatin1String(text(tab).raw))
            return tab;
    return std::nullopt;
}

QString title(PreferencesTab tab)
{
    return QString::fromLatin1(text(tab).title);
}

QString symbol(PreferencesTab tab)
{
    return QString::fromLatin1(text(tab).symbol);
}

} // namespace qb::preferencesTab
