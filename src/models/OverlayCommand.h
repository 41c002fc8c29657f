#pragma once

#include "models/Shortcut.h"
#include "util/Json.h"

#include <QString>

namespace qb {

/// The commands that work inside the overlay; the raw value keys the user's chord for
/// the command in the settings.
enum class OverlayCommand {
    pauseRecording,
    filterByKind,
    pastePlain,
    pin,
    deleteRow, // raw value "delete"
    edit,
    quickLook,
    showHistory,
    assignVariable,
    appendToList,
    insertReference,
    preferences,
};

/// The command's name in the Shortcuts pane.
[[nodiscard]] QString title(OverlayCommand command);
/// The one sentence under the title.
[[nodiscard]] QString summary(OverlayCommand command);
/// The chord the command has until the user sets another.
[[nodiscard]] Shortcut defaultShortcut(OverlayCommand command);

namespace json {
template <> struct EnumCases<OverlayCommand> {
    static constexpr std::array<std::pair<OverlayCommand, std::string_view>, 12> cases{{
        {OverlayCommand::pauseRecording, "pauseRecording"},
        {OverlayCommand::filterByKind, "filterByKind"},
        {OverlayCommand::pastePlain, "pastePlain"},
        {OverlayCommand::pin, "pin"},
        {OverlayCommand::deleteRow, "delete"},
        {OverlayCommand::edit, "edit"},
        {OverlayCommand::quickLook, "quickLook"},
        {OverlayCommand::showHistory, "showHistory"},
        {OverlayCommand::assignVariable, "assignVariable"},
        {OverlayCommand::appendToList, "appendToList"},
        {OverlayCommand::insertReference, "insertReference"},
        {OverlayCommand::preferences, "preferences"},
    }};
};
} // namespace json

} // namespace qb
