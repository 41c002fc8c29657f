#pragma once

#include <QString>

namespace qb::console {

/// One line on standard error, "Quillbarrow: " and the text, written whole: how the program
/// tells of a desktop service it cannot reach and goes on without.
void say(const QString& text);

} // namespace qb::console
