#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

/// Character-level helpers shared by the pipeline scanners. A character is a user-perceived
/// character; a text is scanned as its list of characters.
namespace qb::pipeline::scan {

[[nodiscard]] QStringList characters(QStringView text);
/// The characters [from, to) joined again.
[[nodiscard]] QString join(const QStringList& characters, qsizetype from, qsizetype to);

[[nodiscard]] bool isQuote(QStringView character);
/// Unicode White_Space, line breaks included.
[[nodiscard]] bool isWhite(QStringView character);
/// A space separator or a tab.
[[nodiscard]] bool isBlank(QStringView character);
[[nodiscard]] bool isNumber(QStringView character);
[[nodiscard]] bool isLetter(QStringView character);

/// Whether the character at `i` exists and is `s`.
[[nodiscard]] bool at(const QStringList& characters, qsizetype i, QStringView s);
/// Whether the characters at `i` and `i + 1` are `first` and `second`.
[[nodiscard]] bool pairAt(const QStringList& characters, qsizetype i, QStringView first, QStringView second);
[[nodiscard]] bool startsWith(QStringView text, QStringView first, QStringView second);

/// Removes blanks (spaces and tabs) from both ends; line breaks stay.
[[nodiscard]] QString trim(QStringView text);

/// The position of the quote closing the one at `i`, or nothing.
[[nodiscard]] std::optional<qsizetype> closingQuote(const QStringList& characters, qsizetype i);
/// The end (exclusive) of the quoted span opened at `i`: after its closing quote, or the end of the text.
[[nodiscard]] qsizetype quotedSpanEnd(const QStringList& characters, qsizetype i);
/// The end (exclusive) of the protected span starting at `i` (a quoted span, "$$", a substitution or
/// a written-out list), or nothing when none starts there.
[[nodiscard]] std::optional<qsizetype> protectedSpanEnd(const QStringList& characters, qsizetype i);

/// The step operator whose characters stand at `i` followed by white space or the end, or nothing.
[[nodiscard]] std::optional<QString> operatorAt(const QStringList& characters, qsizetype i);

/// An optional sign and ASCII digits, nothing else, within 64 bits.
[[nodiscard]] std::optional<std::int64_t> integerValue(QStringView text);

} // namespace qb::pipeline::scan
