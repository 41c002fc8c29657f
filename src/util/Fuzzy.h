#pragma once

#include "util/FuzzyQuery.h"

#include <QString>
#include <QStringView>

#include <cstdint>

#include <optional>
#include <vector>

/// Fuzzy scoring of a short typed query against a text, for ordering lists and highlighting the
/// matched characters. Case is ignored; matches at the start of the text and of words, on
/// characters already in lower case and in unbroken runs score higher; a late start costs.
/// Pure functions, safe on any thread.
namespace qb::fuzzy {

/// A successful match.
struct Match {
    /// Higher is better; the start penalty can make it negative.
    int score = 0;
    /// The matched characters of the text, ascending, counted in user-perceived characters from 0.
    std::vector<int> positions;

    bool operator==(const Match&) const = default;
};

/// Only this many user-perceived characters at the head of a text take part.
inline constexpr int characterLimit = 4096;

/// A text prepared once for the many queries that search it: what the matcher would otherwise
/// work out on every call. Whether every code unit of its head is a character on its own (so the
/// text is read in place), whether it is plain ASCII (which no query outside ASCII can match), and
/// for the other texts where each character of the head begins, so no call looks for character
/// boundaries again. Immutable once made; share it between threads freely.
class PreparedText {
public:
    PreparedText() = default;
    explicit PreparedText(QString text);

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool isOneUnitPerCharacter() const { return m_oneUnitPerCharacter; }
    [[nodiscard]] bool isPlainAscii() const { return m_plainAscii; }
    /// Where the character beginning at code unit `unit` of the head ends.
    [[nodiscard]] qsizetype characterEnd(qsizetype unit) const;

private:
    QString m_text;
    bool m_oneUnitPerCharacter = true;
    bool m_plainAscii = true;
    /// Bit i set where a character of the head begins, and where the head ends.
    std::vector<uint64_t> m_starts;
};

/// The query as one sequence of characters that must appear in order in the text, either as one
/// contiguous run or spread over word starts; nothing when it does not.
[[nodiscard]] std::optional<Match> match(QStringView query, QStringView text);
[[nodiscard]] std::optional<Match> match(const FuzzyQuery& query, QStringView text);

/// The query as white-space separated words that must each appear, in order and without
/// overlapping, as contiguous runs; nothing when one does not.
[[nodiscard]] std::optional<Match> matchContent(QStringView query, QStringView text);
[[nodiscard]] std::optional<Match> matchContent(const FuzzyQuery& query, QStringView text);
/// The same answer as for the prepared text's own text.
[[nodiscard]] std::optional<Match> matchContent(const FuzzyQuery& query, const PreparedText& text);
/// Whether `matchContent` finds the query in the text, without scoring it or allocating.
[[nodiscard]] bool containsContent(const FuzzyQuery& query, const PreparedText& text);

} // namespace qb::fuzzy
