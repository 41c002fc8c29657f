/*
 * Builds, names and stores chords, each a key code with a bit mask of modifiers. Reading requires
 * both numbers and keeps the mask as stored, without checking its bits.
 */
#include "models/Shortcut.h"

#include "models/KeyCodes.h"

namespace qb {

std::optional<Shortcut::Modifier> Shortcut::modifier(std::uint32_t raw)
{
    // Matches one whole modifier: a mask combining Command and Option equals neither and gives
    // nothing.
    for (Modifier m : allModifiers)
        if (std::uint32_t(m) == raw)
            return m;
    return std::nullopt;
}

Shortcut Shortcut::make(std::uint32_t keyCode, std::initializer_list<Modifier> modifiers)
{
    std::uint32_t mask = 0;
    // Order and repeats make no difference to the mask.
    for (Modifier m : modifiers)
        mask |= std::uint32_t(m);
    return {keyCode, mask};
}

QString Shortcut::displayString() const
{
    return keyCodes::displayString(*this);
}

const Shortcut& Shortcut::overlayDefault()
{
    // Built on the first call, so it is ready whenever a Settings object is initialized.
    static const Shortcut chord = make(keyCodes::c, {Modifier::command, Modifier::option});
    return chord;
}

const Shortcut& Shortcut::collectDefault()
{
    static const Shortcut chord = make(keyCodes::a, {Modifier::command, Modifier::option});
    return chord;
}

Shortcut Shortcut::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<std::uint32_t>(object, "keyCode"),
            json::required<std::uint32_t>(object, "carbonModifiers")};
}

json::Value Shortcut::toJson() const
{
    json::Object object;
    json::put(object, "keyCode", keyCode);
    json::put(object, "carbonModifiers", carbonModifiers);
    return object;
}

} // namespace qb
