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
/// The most code units those characters may take: a character can carry any number of marks,
/// and layout costs what the units cost. Two a character, so a text of characters beyond the
/// Basic Multilingual Plane, or with one accent each, still goes whole up to `longestLaidOut`.
inline constexpr qsizetype longestLaidOutUnits = 2 * longestLaidOut;

} // namespace qb
