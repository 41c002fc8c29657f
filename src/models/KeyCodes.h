#pragma once

#include "models/Shortcut.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

/// Names of keys and chords as a Linux desktop shows them, over the stored key numbering.
namespace qb::keyCodes {

// The stored key numbering: the position of a key on the US layout, whatever the user's layout.
inline constexpr std::uint32_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11,
                               q = 12, w = 13, e = 14, r = 15, y = 16, t = 17, o = 31, u = 32, i = 34, p = 35,
                               l = 37, j = 38, k = 40, n = 45, m = 46;
inline constexpr std::uint32_t digit1 = 18, digit2 = 19, digit3 = 20, digit4 = 21, digit6 = 22, digit5 = 23,
                               digit9 = 25, digit7 = 26, digit8 = 28, digit0 = 29;
inline constexpr std::uint32_t equal = 24, minus = 27, rightBracket = 30, leftBracket = 33, quote = 39,
                               semicolon = 41, backslash = 42, comma = 43, slash = 44, period = 47, grave = 50;
/// Return is the main Enter key; keypadEnter the one on the number pad.
inline constexpr std::uint32_t returnKey = 36, tab = 48, space = 49, backspace = 51, escape = 53,
                               keypadEnter = 76;
/// forwardDelete is the key a PC keyboard labels Delete.
inline constexpr std::uint32_t home = 115, pageUp = 116, forwardDelete = 117, end = 119, pageDown = 121,
                               left = 123, right = 124, down = 125, up = 126;
inline constexpr std::uint32_t f1 = 122, f2 = 120, f3 = 99, f4 = 118, f5 = 96, f6 = 97, f7 = 98, f8 = 100,
                               f9 = 101, f10 = 109, f11 = 103, f12 = 111;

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
