#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace qb::text {

/// Canonical composition (NFC): two texts that are canonically equivalent give the same key,
/// so it serves for hashing and indexing as well as comparison.
[[nodiscard]] QString canonical(QStringView text);
/// The same, answering the text itself (shared, not copied) when it is canonical already.
[[nodiscard]] QString canonical(const QString& text);

/// Exact comparison under canonical equivalence: case, spaces and line breaks count, and a
/// precomposed letter equals the same letter written with a combining mark.
[[nodiscard]] bool canonicallyEqual(QStringView a, QStringView b);
/// Two lists of texts equal element by element, in order, under canonical equivalence.
[[nodiscard]] bool canonicallyEqual(const QStringList& a, const QStringList& b);

/// The number of user-perceived characters (extended grapheme clusters).
[[nodiscard]] qsizetype characterCount(QStringView text);

/// The text cut into user-perceived characters.
[[nodiscard]] QStringList characters(QStringView text);

/// The first `count` user-perceived characters (the whole text when it has fewer).
[[nodiscard]] QString prefixCharacters(QStringView text, qsizetype count);

/// How far a start of a text made of whole user-perceived characters reaches.
struct Prefix {
    /// Its length in code units.
    qsizetype units = 0;
    /// The characters it holds.
    qsizetype characters = 0;
    /// It is the whole text.
    bool whole = false;
};
/// The longest start of `text` of at most `characters` user-perceived characters and at most
/// `units` code units, cut only between characters; it looks at no more than that of the text,
/// so a text of a few characters with thousands of marks each costs no more than a plain one.
[[nodiscard]] Prefix prefixWithin(QStringView text, qsizetype characters, qsizetype units);

/// The last `count` user-perceived characters.
[[nodiscard]] QString suffixCharacters(QStringView text, qsizetype count);

/// The first user-perceived character, or empty.
[[nodiscard]] QString firstCharacter(QStringView text);

/// Whether the code point has a Unicode numeric type (decimal, digit or numeric).
[[nodiscard]] bool isNumberCodePoint(char32_t codePoint);

/// Whether the code point has the Unicode Alphabetic property.
[[nodiscard]] bool isLetterCodePoint(char32_t codePoint);

/// The first code point of the text (a whole surrogate pair), or 0 for the empty text.
[[nodiscard]] char32_t firstCodePoint(QStringView text);

/// Whether the text is non-empty and every user-perceived character is a number
/// character (its first scalar has a Unicode numeric type: "١٢", "Ⅻ" and "½" count).
[[nodiscard]] bool isAllNumbers(QStringView text);

/// Unicode White_Space, line breaks included.
[[nodiscard]] bool isWhitespaceOrNewline(char32_t codePoint);
/// Horizontal white space only: Unicode space separators (Zs) and tab.
[[nodiscard]] bool isHorizontalWhitespace(char32_t codePoint);
/// Line breaks: LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
[[nodiscard]] bool isNewline(char32_t codePoint);

/// Trims white space and line breaks from both ends.
[[nodiscard]] QString trimmed(QStringView text);
/// Trims horizontal white space only (line breaks stay).
[[nodiscard]] QString trimmedSpaces(QStringView text);
/// Trims line breaks only from the end.
[[nodiscard]] QString trimmedTrailingNewlines(QStringView text);

/// The text between typographic double quotes (“ and ”), as messages name things.
[[nodiscard]] QString curlyQuoted(QStringView text);

/// Names joined as "A, B and C", without a comma before the last.
[[nodiscard]] QString joinedWithAnd(const QStringList& names);

/// Lower-cases the text the Unicode way (not by the user's locale).
[[nodiscard]] QString lowercased(QStringView text);
/// Upper-cases the text the Unicode way (not by the user's locale).
[[nodiscard]] QString uppercased(QStringView text);

/// Whether `part` occurs in `text`, letter case aside (Unicode case folding, not the user's
/// locale); accents count. An empty part occurs everywhere.
[[nodiscard]] bool containsIgnoringCase(QStringView text, QStringView part);
/// Whether `part` occurs in `text`, letter case and diacritics aside: "CAFE" occurs in "café".
[[nodiscard]] bool containsIgnoringCaseAndDiacritics(QStringView text, QStringView part);

} // namespace qb::text
