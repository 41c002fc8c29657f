#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace qb::nameLength {

/// The longest variable name, action keyword or abbreviation a user can give, in user-perceived
/// characters.
/// Longer than anyone types, short enough to be drawn in a sentence. Only a new name is held to
/// it: a longer one already in a stored file still loads and works.
inline constexpr qsizetype longest = 256;

/// Why the name cannot be given, saying the limit: "A name can be at most 256 characters long —
/// this one has 100000."; nothing when it fits. `noun` is what the name is ("name", "keyword").
[[nodiscard]] std::optional<QString> problem(QStringView name, const QString& noun);

} // namespace qb::nameLength
