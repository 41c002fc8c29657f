#pragma once

#include <QtGlobal>

namespace qb {

/// How much of a text's beginning `Entry::preview` is made from, in code units, after the blanks
/// it trims from the front: more than any row or answer shows of one line, so a copy of many
/// megabytes costs a preview no more than a short one.
inline constexpr qsizetype previewUnits = 1024;

/// The most characters the overlay lays out in one text field: laying a text out holds the main
/// thread for as long as the text is, so the reading view shows no more of a text at once and
/// the editor takes no longer one.
inline constexpr qsizetype longestLaidOut = 65536;

} // namespace qb
