/*
 * Scores actions and triggers against an outline query, trying the name first and falling back on
 * secondary texts only when the name gives no match.
 */
#include "models/OutlineSearch.h"

#include "util/Fuzzy.h"

namespace qb {

namespace {

// A match found only in a secondary text ranks below every match in the name itself.
constexpr int secondaryPenalty = 1000;

} // namespace

std::optional<int> outlineSearchScore(QStringView query, const Action& action)
{
    const FuzzyQuery prepared(query);
    if (const auto m = fuzzy::match(prepared, action.name))
        return m->score;
    if (!action.description.isEmpty())
        if (const auto m = fuzzy::match(prepared, action.description))
            return m->score - secondaryPenalty;
    return std::nullopt;
}

std::optional<int> outlineSearchScore(QStringView query, const Trigger& trigger)
{
    const FuzzyQuery prepared(query);
    if (const auto m = fuzzy::match(prepared, trigger.name))
        return m->score;
    std::optional<int> best;
    // An empty best takes the first match whatever its score; later keywords replace it only when
    // strictly higher. Scores 40, 70 and 70 leave 70, so the answer is -930.
    for (const QString& keyword : trigger.actionNames)
        if (const auto m = fuzzy::match(prepared, keyword); m && (!best || m->score > *best))
            best = m->score;
    if (best)
        return *best - secondaryPenalty;
    return std::nullopt;
}

} // namespace qb
