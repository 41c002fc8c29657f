/*
 * Translates between the stored key numbers, X keysyms, Qt modifiers and the text shown for a
 * chord. Lookups rest on tables built on first use and kept unchanged for the life of the program.
 * The keysym table is the only hand-written mapping to X; the opposite direction is derived from
 * it, so a key added there works both ways. Names and the set of non-typing keys are separate
 * tables and need their own entries for a new key.
 */
#include "models/KeyCodes.h"

#include <QHash>
#include <QSet>

namespace qb::keyCodes {

namespace {

// Returns a reference to a function-local static, so iterators from separate calls belong to the
// same table and may be compared. Keypad keys have no entry here, so `name` falls back to the
// number for them.
const QHash<std::uint32_t, QString>& names()
{
    static const QHash<std::uint32_t, QString> table = [] {
        const std::pair<std::uint32_t, const char*> entries[] = {
            // letters
            {a, "A"}, {s, "S"}, {d, "D"}, {f, "F"}, {h, "H"}, {g, "G"}, {z, "Z"}, {x, "X"},
            {c, "C"}, {v, "V"}, {b, "B"}, {q, "Q"}, {w, "W"}, {e, "E"}, {r, "R"},
            {y, "Y"}, {t, "T"}, {o, "O"}, {u, "U"}, {i, "I"}, {p, "P"}, {l, "L"},
            {j, "J"}, {k, "K"}, {n, "N"}, {m, "M"},
            // digits
            {digit1, "1"}, {digit2, "2"}, {digit3, "3"}, {digit4, "4"}, {digit6, "6"}, {digit5, "5"},
            {digit9, "9"}, {digit7, "7"}, {digit8, "8"}, {digit0, "0"},
            // punctuation, as the character the key types
            {equal, "="}, {minus, "-"}, {rightBracket, "]"}, {leftBracket, "["}, {quote, "'"},
            {semicolon, ";"}, {backslash, "\\"}, {comma, ","}, {slash, "/"}, {period, "."}, {grave, "`"},
            // keys that type nothing, by the names on a PC keyboard: the key left of the
            // backspace position is Backspace here and the forward delete is Delete
            {returnKey, "Return"}, {tab, "Tab"}, {space, "Space"}, {backspace, "Backspace"}, {escape, "Escape"},
            {home, "Home"}, {pageUp, "Page Up"}, {forwardDelete, "Delete"}, {end, "End"}, {pageDown, "Page Down"},
            {left, "Left"}, {right, "Right"}, {down, "Down"}, {up, "Up"},
            // function keys
            {f1, "F1"}, {f2, "F2"}, {f3, "F3"}, {f4, "F4"}, {f5, "F5"}, {f6, "F6"},
            {f7, "F7"}, {f8, "F8"}, {f9, "F9"}, {f10, "F10"}, {f11, "F11"}, {f12, "F12"},
        };
        QHash<std::uint32_t, QString> out;
        for (const auto& [code, text] : entries)
            out.insert(code, QString::fromUtf8(text));
        return out;
    }();
    return table;
}

// Lists the exceptions rather than the typing keys, so `types` answers true for a number it does
// not know. Space is left out because it types a character.
const QSet<std::uint32_t>& nonTyping()
{
    static const QSet<std::uint32_t> set{returnKey, keypadEnter, tab, backspace, escape, home, pageUp,
                                         forwardDelete, end, pageDown, left, right, down, up,
                                         f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12};
    return set;
}

// Stored key → X keysym. Letters and digits by their character; the keypad keys too, since
// the stored numbering gives them their own codes.
const QHash<std::uint32_t, std::uint32_t>& keysyms()
{
    static const QHash<std::uint32_t, std::uint32_t> table = [] {
        QHash<std::uint32_t, std::uint32_t> out;
        // The position in the string is the key number, so the order must not change: index 4 is
        // 'h' and index 5 is 'g'. The loop stops at the terminating zero; 'v' and later letters
        // follow in the table below because the numbering has gaps from there on.
        const char* letters = "asdfhgzxc"; // 0–8
        for (std::uint32_t code = 0; letters[code]; ++code)
            out.insert(code, std::uint32_t(letters[code]));
        // Printable keys use their ASCII code, which is also their X keysym. Keep each keysym
        // unique: the reverse table in `keyCode` holds one key per keysym. That is why the main
        // '1' and the keypad 1 have different values.
        const std::pair<std::uint32_t, std::uint32_t> entries[] = {
            {9, 'v'}, {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'},
            {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {40, 'k'}, {45, 'n'},
            {46, 'm'},
            {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'}, {26, '7'},
            {28, '8'}, {29, '0'},
            {24, '='}, {27, '-'}, {30, ']'}, {33, '['}, {39, '\''}, {41, ';'}, {42, '\\'}, {43, ','},
            {44, '/'}, {47, '.'}, {50, '`'}, {49, ' '},
            // Return, Tab, BackSpace, Escape, Home, Prior, Delete, End, Next, the arrows
            {36, 0xff0d}, {48, 0xff09}, {51, 0xff08}, {53, 0xff1b}, {115, 0xff50}, {116, 0xff55},
            {117, 0xffff}, {119, 0xff57}, {121, 0xff56}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54},
            {126, 0xff52},
            // F1–F12
            {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2}, {97, 0xffc3},
            {98, 0xffc4}, {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},
            // the keypad: Enter, 0–9, decimal point, ×, +, ÷, −, =
            {76, 0xff8d}, {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4},
            {87, 0xffb5}, {88, 0xffb6}, {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9}, {65, 0xffae},
            {67, 0xffaa}, {69, 0xffab}, {75, 0xffaf}, {78, 0xffad}, {81, 0xffbd},
        };
        for (const auto& [code, sym] : entries)
            out.insert(code, sym);
        return out;
    }();
    return table;
}

} // namespace

std::optional<std::uint32_t> keysym(std::uint32_t keyCode)
{
    const auto found = keysyms().constFind(keyCode);
    if (found == keysyms().cend())
        return std::nullopt;
    return *found;
}

std::optional<std::uint32_t> keyCode(std::uint32_t keysym)
{
    // Capital letters are the shifted level of the same key.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    // Built by swapping keys and values of `keysyms`. Were two keys to share a keysym, the last
    // one inserted would win, and QHash iteration order is not defined.
    static const QHash<std::uint32_t, std::uint32_t> reverse = [] {
        QHash<std::uint32_t, std::uint32_t> out;
        for (auto it = keysyms().cbegin(); it != keysyms().cend(); ++it)
            out.insert(it.value(), it.key());
        return out;
    }();
    // Only unshifted symbols are found: 'A' (0x41) was folded to 'a' (0x61) and gives key 0, but
    // '!' gives nothing, as it is not folded to '1'.
    const auto found = reverse.constFind(keysym);
    if (found == reverse.cend())
        return std::nullopt;
    return *found;
}

// Ctrl maps to `command` and Super to `control`, not to the like-named value. `modifierName` makes
// the same exchange in reverse, so a chord pressed with Ctrl is shown as "Ctrl"; change the two
// together.
std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= std::uint32_t(Shortcut::Modifier::command);
    if (modifiers & Qt::ShiftModifier)
        mask |= std::uint32_t(Shortcut::Modifier::shift);
    if (modifiers & Qt::AltModifier)
        mask |= std::uint32_t(Shortcut::Modifier::option);
    if (modifiers & Qt::MetaModifier)
        mask |= std::uint32_t(Shortcut::Modifier::control);
    return mask;
}

QString name(std::uint32_t keyCode)
{
    const auto found = names().constFind(keyCode);
    if (found != names().cend())
        return *found;
    // Key 82, on the keypad, has no name and becomes "Key 82".
    return QStringLiteral("Key %1").arg(keyCode);
}

bool types(std::uint32_t keyCode)
{
    return !nonTyping().contains(keyCode);
}

QString modifierName(Shortcut::Modifier modifier)
{
    switch (modifier) {
    case Shortcut::Modifier::command:
        return QStringLiteral("Ctrl");
    case Shortcut::Modifier::option:
        return QStringLiteral("Alt");
    case Shortcut::Modifier::shift:
        return QStringLiteral("Shift");
    case Shortcut::Modifier::control:
        // Leaves the switch for the shared return below, which also gives a value outside the
        // enumeration a result.
        break;
    }
    return QStringLiteral("Super");
}

QString displayString(const Shortcut& shortcut)
{
    using M = Shortcut::Modifier;
    QString out;
    // This list fixes the display order, whatever order the modifiers were set in. Key 8 with
    // `shift` and `command` gives "Ctrl+Shift+C"; without modifiers it is just "C".
    for (M m : {M::control, M::command, M::option, M::shift})
        if (shortcut.has(m))
            out += modifierName(m) + QLatin1Char('+');
    return out + name(shortcut.keyCode);
}

} // namespace qb::keyCodes
