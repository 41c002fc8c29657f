#pragma once

#include <QString>

#include <map>

namespace qb {

/// Variable name to value, as a run may read them: secret ("!") names carry their plain
/// text when unlocked, bullets when masked, and are absent when locked.
using VariableMap = std::map<QString, QString>;

} // namespace qb
