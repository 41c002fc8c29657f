/*
 * Turns stored key numbers and chords into the text a Linux desktop shows, and tells typing keys
 * from the rest. Two tables back this: a hash from number to name, and a separate set of keys that
 * type nothing. They are consulted independently, so a new key may need an entry in both. A
 * chord's text is put together from the same modifier and key names that are given out singly.
 */
#include "hotkey/KeyCodes.h"

#include <QHash>
#include <QSet>

namespace qb::keyCodes {

namespace {

const QHash<std::uint32_t, QString>& names()
{
    // Built on the first call and shared from then on, so callers get a reference and not a fresh
    // table.
    static const QHash<std::uint32_t, QString> table = [] {
        const std::pair<std::uint32_t, const char*> entries[] = {
            // letters
            {0, "A"}, {1, "S"}, {2, "D"}, {3, "F"}, {4, "H"}, {5, "G"}, {6, "Z"}, {7, "X"},
            {8, "C"}, {9, "V"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"},
            {16, "Y"}, {17, "T"}, {31, "O"}, {32, "U"}, {34, "I"}, {35, "P"}, {37, "L"},
            {38, "J"}, {40, "K"}, {45, "N"}, {46, "M"},
            // digits
            {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"},
            {26, "7"}, {28, "8"}, {29, "0"},
            // punctuation, as the character the key types
            {24, "="}, {27, "-"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"}, {42, "\\"},
            {43, ","}, {44, "/"}, {47, "."}, {50, "`"},
            // keys that type nothing, by the names on a PC keyboard: the key left of the
            // backspace position is Backspace here and the forward delete is Delete
            {36, "Return"}, {48, "Tab"}, {49, "Space"}, {51, "Backspace"}, {53, "Escape"},
            {115, "Home"}, {116, "Page Up"}, {117, "Delete"}, {119, "End"}, {121, "Page Down"},
            {123, "Left"}, {124, "Right"}, {125, "Down"}, {126, "Up"},
            // function keys
            {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"},
            {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
        };
        QHash<std::uint32_t, QString> out;
        for (const auto& [code, text] : entries)
            out.insert(code, QString::fromUtf8(text));
        return out;
    }();
    return table;
}

const QSet<std::uint32_t>& nonTyping()
{
    // Key 76 is here but has no name above, so it shows as "Key 76"; 49 is absent, so Space counts
    // as typing.
    static const QSet<std::uint32_t> set{36, 76, 48, 51, 53, 115, 116, 117, 119, 121, 123, 124,
                                         125, 126, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                         103, 111};
    return set;
}

} // namespace

QString name(std::uint32_t keyCode)
{
    const auto found = names().constFind(keyCode);
    if (found != names().cend())
        return *found;
    return QStringLiteral("Key %1").arg(keyCode);
}

bool types(std::uint32_t keyCode)
{
    // A number in neither table counts as typing.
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
    // Leaves for the return after the switch, which also gives a value outside the enum an answer.
    case Shortcut::Modifier::control:
        break;
    }
    return QStringLiteral("Super");
}

QString displayString(const Shortcut& shortcut)
{
    using M = Shortcut::Modifier;
    QString out;
    // This list fixes the order of the text: command and shift with key 8 give "Ctrl+Shift+C".
    for (M m : {M::control, M::command, M::option, M::shift})
        if (shortcut.has(m))
            out += modifierName(m) + QLatin1Char('+');
    return out + name(shortcut.keyCode);
}

} // namespace qb::keyCodes
