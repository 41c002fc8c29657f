#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace qb::nameLength {

/// The longest variable name, action keyword or abbreviation a user can give, in user-perceived
/// characters.
/// Longer than anyone types, short enough to be drawn in a sentence. Only a new name is held to
/// it: a longer one already in a stored file still loads and works.
///
/// It is the name as it will be kept that is counted, whichever way it comes in: the API keeps a
/// trigger's name trimmed and an action's keyword folded, so those are counted; the trigger
/// editor and an items file keep a name as written, spaces at its ends included, so they count
/// them. No name is ever kept longer than this, and none that fits once kept is refused.
inline constexpr qsizetype longest = 256;

/// Why the name cannot be given, saying the limit: "A name can be at most 256 characters long —
/// this one has 100000."; nothing when it fits. `noun` is what the name is ("name", "keyword").
[[nodiscard]] std::optional<QString> problem(QStringView name, const QString& noun);

} // namespace qb::nameLength
