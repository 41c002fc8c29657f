#pragma once

#include <QString>
#include <QStringView>

namespace qb::text {

/// A name set into a sentence: wrapped in a first-strong isolate (U+2068 … U+2069), so that a
/// name written right to left keeps its own order without turning the sentence around it,
/// whose direction stays the interface's. Every text of the windows and the overlay that
/// embeds a name, a typed text or a file's name goes through it. An empty name stays empty.
[[nodiscard]] QString isolated(QStringView name);
/// The name isolated and between typographic quotes, the quotes outside the isolate: “⁨name⁩”.
[[nodiscard]] QString quotedName(QStringView name);
/// A variable's token set into a sentence: the sigil ("$" or "@") stays with the sentence and
/// only the name is isolated, so the sigil is drawn before a right-to-left name as before any
/// other: $⁨name⁩. Isolated whole, the name's direction would carry the sigil to its far side.
[[nodiscard]] QString isolatedToken(QChar sigil, QStringView name);
/// The name cut after `characters` user-perceived characters with "…" in place of the rest, for
/// a sentence that must stay on one line; whole when it is no longer.
[[nodiscard]] QString shortenedName(QStringView name, qsizetype characters);

} // namespace qb::text
