/*
 * Converts the command list to and from JSON bytes and computes the list that follows a newly run
 * command, keeping no state and leaving file access to callers.
 */
#include "store/ShellHistory.h"

#include "util/Json.h"
#include "util/Text.h"

namespace qb {

std::optional<QStringList> ShellHistory::decode(const QByteArray& bytes)
{
    const std::optional<json::Value> parsed = json::tryParse(bytes);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QStringList out;
    for (const json::Value& element : parsed->get_array())
        if (element.is_string())
            out.append(json::toQString(element.get_string()));
    return out;
}

QByteArray ShellHistory::encode(const QStringList& commands)
{
    return json::writePretty(json::encode(commands));
}

std::optional<QStringList> ShellHistory::recording(QStringList commands, const QString& command)
{
    const QString trimmed = text::trimmedSpaces(command);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Must come before the prepend, or the new entry would match itself and be removed too.
    commands.removeIf([&](const QString& earlier) { return text::canonicallyEqual(earlier, trimmed); });
    commands.prepend(trimmed);
    // With 100 held, a new command makes 101 and the last one goes; a repeated one pushes nothing
    // out.
    if (commands.size() > maxCommands)
        commands.resize(maxCommands);
    return commands;
}

} // namespace qb
