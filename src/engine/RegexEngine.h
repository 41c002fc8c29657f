#pragma once

#include "engine/Regex.h"
#include "engine/VariableMap.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

/// How the user's patterns name variables and how replacements name what a match found.
/// Pure functions; safe on any thread.
namespace qb::RegexEngine {

using Resolver = std::function<std::optional<QString>(const QString& name)>;

/// Expands "$$", "${name}" and, when `allowBareDollarNames`, "$name" and "$1" through
/// `resolve`; a reference it gives nothing for stays as written.
[[nodiscard]] QString expandTemplate(const QString& templateText, bool allowBareDollarNames, const Resolver& resolve);

/// The pattern to compile: every "${name}" naming a variable becomes its value, escaped to
/// match literally; "$$" becomes "$"; everything else stays.
[[nodiscard]] QString expandVariables(const QString& pattern, const VariableMap& variables);

/// The replacement text for one match: "$1", "${1}", "$name", "${name}" name a group by
/// number or name, and otherwise a variable.
[[nodiscard]] QString expand(const QString& replacement, const Regex::Match& match, const QString& text,
                             const QSet<QString>& groupNames, const VariableMap& variables);

/// The names the pattern's named groups declare, "(?<name>" and "(?P<name>", read from the
/// pattern as written.
[[nodiscard]] QSet<QString> captureGroupNames(const QString& pattern);

/// Whether a braced reference may use the name: digits only, a letter or "_" followed by
/// letters, digits and "_", or "!" followed by either.
[[nodiscard]] bool isValidName(const QString& name);

/// The text with every pattern metacharacter escaped, so that it matches itself.
[[nodiscard]] QString escapedPattern(const QString& text);

} // namespace qb::RegexEngine
