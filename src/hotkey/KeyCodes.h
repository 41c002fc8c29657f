#pragma once

#include "models/Shortcut.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

/// Names of keys and chords as a Linux desktop shows them, over the stored key numbering.
namespace qb::keyCodes {

/// The key's name ("A", "1", ",", "Return", "Page Up", "F5"), or "Key " and its number
/// for a key without one.
[[nodiscard]] QString name(std::uint32_t keyCode);

/// Whether the key types a character: false for Return, keypad Enter, Tab, Backspace,
/// Delete, Escape, Home, End, Page Up, Page Down, the arrows and F1 to F12.
[[nodiscard]] bool types(std::uint32_t keyCode);

/// The name of a modifier on this desktop: Ctrl, Alt, Shift or Super.
[[nodiscard]] QString modifierName(Shortcut::Modifier modifier);

/// The chord as "Super+Ctrl+Alt+Shift+Key", naming only the modifiers held, in that order.
[[nodiscard]] QString displayString(const Shortcut& shortcut);

/// The X keysym of the key (the unshifted one: "a" for A, "1" for 1), or nothing for a key
/// this desktop has no counterpart for.
[[nodiscard]] std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
/// The key that types or is the keysym (either case of a letter), or nothing.
[[nodiscard]] std::optional<std::uint32_t> keyCode(std::uint32_t keysym);

/// The chord modifier mask of Qt's modifiers: Ctrl, Shift, Alt and Super (Meta); the keypad
/// and group flags are dropped.
[[nodiscard]] std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers);

} // namespace qb::keyCodes
