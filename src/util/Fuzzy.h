#pragma once

#include "util/FuzzyQuery.h"

#include <QStringView>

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

/// The query as one sequence of characters that must appear in order in the text, either as one
/// contiguous run or spread over word starts; nothing when it does not.
[[nodiscard]] std::optional<Match> match(QStringView query, QStringView text);
[[nodiscard]] std::optional<Match> match(const FuzzyQuery& query, QStringView text);

/// The query as white-space separated words that must each appear, in order and without
/// overlapping, as contiguous runs; nothing when one does not.
[[nodiscard]] std::optional<Match> matchContent(QStringView query, QStringView text);
[[nodiscard]] std::optional<Match> matchContent(const FuzzyQuery& query, QStringView text);

} // namespace qb::fuzzy
