#pragma once

#include <QString>
#include <QStringView>

namespace qb::text {

/// A name set into a sentence: wrapped in a first-strong isolate (U+2068 … U+2069), so that a
/// name written right to left keeps its own order without turning the sentence around it,
/// whose direction stays the interface's. Every text of the windows and the overlay that
/// embeds a name, a typed text or a file's name goes through it.
[[nodiscard]] QString isolated(QStringView name);
/// The name isolated and between typographic quotes, the quotes outside the isolate: “⁨name⁩”.
[[nodiscard]] QString quotedName(QStringView name);

} // namespace qb::text
