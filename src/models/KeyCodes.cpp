#include "models/KeyCodes.h"

#include <QHash>
#include <QSet>

namespace qb::keyCodes {

namespace {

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

const QSet<std::uint32_t>& nonTyping()
{
    static const QSet<std::uint32_t> set{returnKey, keypadEnter, tab, backspace, escape, home, pageUp,
                                         forwardDelete, end, pageDown, left, right, down, up,
                                         f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12};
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
        break;
    }
    return QStringLiteral("Super");
}

QString displayString(const Shortcut& shortcut)
{
    using M = Shortcut::Modifier;
    QString out;
    for (M m : {M::control, M::command, M::option, M::shift})
        if (shortcut.has(m))
            out += modifierName(m) + QLatin1Char('+');
    return out + name(shortcut.keyCode);
}

} // namespace qb::keyCodes
