/*
 * Supplies the title, summary and default chord of each overlay command from one constant table.
 * The public functions all go through row(), which uses the enumerator's value as the index, so
 * the table must keep the order of the enumeration in the header. The texts are held as UTF-8 and
 * become QString only when asked for.
 */
#include "models/OverlayCommand.h"

#include "models/KeyCodes.h"

namespace qb {

namespace {

// The last two fields are the parts of the default chord, joined into a Shortcut only in
// defaultShortcut().
struct CommandText {
    const char* title;
    const char* summary;
    std::uint32_t keyCode;
    std::uint32_t modifiers;
};

// Held as integers so that a table row can combine them with |, as in shift | command.
constexpr auto command = std::uint32_t(Shortcut::Modifier::command);
constexpr auto shift = std::uint32_t(Shortcut::Modifier::shift);
constexpr auto option = std::uint32_t(Shortcut::Modifier::option);
constexpr auto control = std::uint32_t(Shortcut::Modifier::control);

// Indexed by the command's position in the enumeration.
constexpr CommandText table[] = {
    {"Pause or resume recording",
     "Stops keeping what is copied, and starts again. Also in the tray menu.", keyCodes::t, command},
    {"Show only one kind of thing",
     "Asks which of text, links, images, file lists or variables to show — and shows only those.",
     keyCodes::f, command},
    {"Use the highlighted row as plain text",
     "The text alone, with none of the shapes it was copied in. The row keeps its formatting for "
     "next time.",
     keyCodes::v, shift | command},
    {"Pin or unpin the highlighted row", "Pins stay at the top of the overlay and survive a clear.",
     keyCodes::p, command},
    {"Delete the highlighted row", "Whole — past values and all. There is no confirmation.", keyCodes::backspace,
     command},
    {"Edit the highlighted row", "Change what the row holds. What it held stays behind it.", keyCodes::e,
     command},
    {"Look at the highlighted row in full",
     "The whole of it over the list — text to scroll and select, an image at size, an action's "
     "help.",
     keyCodes::l, command},
    {"Show the row's past values", "The values the row used to hold, newest first.", keyCodes::returnKey, control},
    {"Store the row in a variable",
     "Writes “$2 > $” into the bar — how a command sends its result to a variable.", keyCodes::returnKey, shift},
    {"Gather the row into a list",
     "Writes “@<$2, >” into the bar. Press it on another row to put that one in too.", keyCodes::returnKey, command},
    {"Insert a reference to the row",
     "Writes the row's shorthand — $2, $name — into the search bar.", keyCodes::returnKey, option},
    {"Open preferences", "Closes the overlay and opens this window.", keyCodes::comma, command},
};

// Stops the build when a command is added to EnumCases without a table row, or the reverse. Only
// the counts are compared: two swapped rows still compile, and each command would then show the
// other's texts and chord.
static_assert(std::size(table) == json::EnumCases<OverlayCommand>::cases.size());

const CommandText& row(OverlayCommand c)
{
    // Requires a declared enumerator, since its value is the index as it stands: pauseRecording is
    // 0 and preferences is 11, the last row.
    return table[static_cast<std::size_t>(c)];
}

} // namespace

QString title(OverlayCommand c)
{
    return QString::fromUtf8(row(c).title);
}

QString summary(OverlayCommand c)
{
    return QString::fromUtf8(row(c).summary);
}

Shortcut defaultShortcut(OverlayCommand c)
{
    return {row(c).keyCode, row(c).modifiers};
}

} // namespace qb
