#pragma once

#include <QtGlobal>

namespace qb {

/// How much of a text's beginning `Entry::preview` is made from, in code units, after the blanks
/// it trims from the front: more than any row or answer shows of one line, so a copy of many
/// megabytes costs a preview no more than a short one.
inline constexpr qsizetype previewUnits = 1024;

} // namespace qb
