/*
 * Decides whether a chord and its target can work together, names the binding for messages, and
 * moves it to and from JSON. isUsable() holds the chord rule, hasUsableChord() applies it to the
 * stored chord, and isComplete() adds the check for a target. Only the target of the current kind
 * counts there, though both are read and written.
 */
#include "models/ShortcutBinding.h"

#include "models/KeyCodes.h"
#include "util/Text.h"

namespace qb {

namespace {

QString quoted(const QString& text)
{
    return QChar(0x201C) + text + QChar(0x201D);
}

} // namespace

bool ShortcutBinding::hasUsableChord() const
{
    return shortcut && isUsable(*shortcut, scope);
}

bool ShortcutBinding::isUsable(const Shortcut& chord, Scope scope)
{
    if (chord.hasCommandOptionOrControl())
        return true;
    // A global chord takes its key from every application, so Shift alone never will do.
    if (scope == Scope::everywhere)
        return false;
    // Shift alone is 0x200, which shares no bit with the 0x1900 mask, so such a chord gets this
    // far; a bare key does too and is refused.
    return chord.has(Shortcut::Modifier::shift) && !keyCodes::types(chord.keyCode);
}

bool ShortcutBinding::isComplete() const
{
    if (!hasUsableChord())
        return false;
    if (kind == Kind::action)
        return !keyword.isEmpty();
    // A command made only of spaces counts as missing.
    return !text::trimmedSpaces(command).isEmpty();
}

QString ShortcutBinding::label() const
{
    if (kind == Kind::action)
        return keyword.isEmpty() ? QStringLiteral("an action that has not been chosen") : quoted(keyword);
    return command.isEmpty() ? QStringLiteral("a command that has not been written") : quoted(command);
}

ShortcutBinding ShortcutBinding::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    ShortcutBinding b;
    // Without a stored id, the random one that `b` was created with stays.
    if (auto id = json::optional<QUuid>(object, "id"))
        b.id = *id;
    b.shortcut = json::optional<Shortcut>(object, "shortcut");
    b.scope = json::value(object, "scope", b.scope);
    b.kind = json::value(object, "kind", b.kind);
    b.keyword = json::value(object, "keyword", QString());
    b.command = json::value(object, "command", QString());
    return b;
}

json::Value ShortcutBinding::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::putOptional(object, "shortcut", shortcut);
    json::put(object, "scope", scope);
    json::put(object, "kind", kind);
    json::put(object, "keyword", keyword);
    json::put(object, "command", command);
    return object;
}

} // namespace qb
