// The row builders of the overlay: which rows a query, the state's lists and the kind filter give.
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayRowsPrivate.h"

#include "util/Fuzzy.h"
#include "util/FuzzyQuery.h"
#include "util/Text.h"

#include <algorithm>

namespace qb::overlayrows {

namespace {

// `index` points into the list that was scored, not into the scored vector, so it still finds its
// record after the sort and can go into a RowPlace as it is.
struct Scored {
    int score = 0;
    int index = 0;
};

/// Highest first; equal scores keep their order.
void sortByScore(std::vector<Scored>& scored)
{
    // The stable sort is what keeps equal scores in the order they were collected, which is the
    // order of the scored list.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
}

/// An action's score: by its keyword, else by its description less 1000.
std::optional<int> actionScore(const FuzzyQuery& query, const Action& action)
{
    // A keyword match ends the search at once; the description is tried only when the keyword does
    // not match, even if it would score higher.
    if (const auto match = fuzzy::match(query, action.name))
        return match->score;
    if (!action.description.isEmpty())
        if (const auto match = fuzzy::match(query, action.description))
            return match->score - 1000;
    return std::nullopt;
}

// Gives both the rows of `searchPlaces` and the number in `otherCounts`, so a change of what
// matches here changes list and count together. The result is not limited; callers cut it.
std::vector<Scored> scoredVariables(const FuzzyQuery& query, const std::vector<Entry>& variables)
{
    std::vector<Scored> scored;
    for (int i = 0; i < int(variables.size()); ++i) {
        const Entry& variable = variables[size_t(i)];
        // Secrets are skipped before anything is matched, so neither their name nor their value
        // can bring up a row here.
        if (variable.name.isEmpty() || variable.isSecret())
            continue;
        // The name is tried first, and the value only when the name does not match. The 2000 taken
        // off pushes content matches down: one scoring 150 is sorted as -1850, below a name match
        // scoring 20.
        if (const auto match = fuzzy::match(query, variable.name))
            scored.push_back({match->score, i});
        else if (const auto content = fuzzy::matchContent(query, variable.value()))
            scored.push_back({content->score - 2000, i});
    }
    sortByScore(scored);
    return scored;
}

// Text recognition actions and disabled ones are left out whatever the query; `filterPlaces` has
// its own rule and drops only the disabled ones.
std::vector<Scored> scoredActions(const FuzzyQuery& query, const std::vector<Action>& actions)
{
    std::vector<Scored> scored;
    for (int i = 0; i < int(actions.size()); ++i) {
        const Action& action = actions[size_t(i)];
        if (!action.enabled || action.kind == ActionKind::ocr)
            continue;
        if (const auto score = actionScore(query, action))
            scored.push_back({*score, i});
    }
    sortByScore(scored);
    return scored;
}

} // namespace

// Puts variables first, then history entries, then actions. All three share one limit, filled in
// that order: with a limit of 50, 10 variables and 60 matched entries give 10 and 40 rows, and no
// action is listed.
std::vector<RowPlace> searchPlaces(const QString& rawQuery, const History& history, const std::vector<Action>& actions,
                                   const std::vector<Entry>& variables, std::optional<OverlayFilter> filter, int limit,
                                   const HistoryMatches& historyMatches)
{
    const QString query = text::trimmedSpaces(rawQuery);
    // This is a reference to a list the callee keeps. `OverlaySearch::matches`, for one, rewrites
    // its list on its next call, so a second search must not run while `matched` is still read.
    const std::vector<int>& matched = historyMatches(query, filter);
    std::vector<RowPlace> places;
    // Rows past the limit are dropped silently, so callers of `add` need not check it; a limit of
    // zero gives no rows.
    auto add = [&](OverlayRow::Case rowCase, int index) {
        if (int(places.size()) < limit)
            places.push_back({rowCase, index});
    };

    // An empty query lists history entries alone, without variables or actions.
    if (query.isEmpty()) {
        // Pinned first, the earliest pin at the top; then the rest in history order.
        std::vector<int> pinned;
        for (const int position : matched)
            if (history[size_t(position)].pinnedAt)
                pinned.push_back(position);
        // Only positions with a `pinnedAt` were collected, so the dereference always finds a time.
        // Entries pinned at the same time stay in history order.
        std::stable_sort(pinned.begin(), pinned.end(), [&](int a, int b) {
            return *history[size_t(a)].pinnedAt < *history[size_t(b)].pinnedAt;
        });
        places.reserve(std::min<size_t>(size_t(limit), matched.size()));
        for (const int position : pinned)
            add(OverlayRow::Case::item, position);
        // Skipping the pinned ones here keeps an entry from being listed twice.
        for (const int position : matched)
            if (!history[size_t(position)].pinnedAt)
                add(OverlayRow::Case::item, position);
        return places;
    }

    const FuzzyQuery prepared(query);
    // No actions are offered while the newest entry is an image; `otherCounts` repeats this test
    // and has to stay in step.
    const bool newestIsImage = !history.empty() && history.front().isImage();
    std::vector<Scored> variableRows, actionRows;
    // Variables are searched with no filter or with their own. Actions need no filter at all,
    // since no filter value stands for them.
    if (!filter || *filter == OverlayFilter::variable)
        variableRows = scoredVariables(prepared, variables);
    if (!filter && !newestIsImage)
        actionRows = scoredActions(prepared, actions);
    places.reserve(std::min<size_t>(size_t(limit), variableRows.size() + matched.size() + actionRows.size()));
    for (const Scored& variable : variableRows)
        add(OverlayRow::Case::variable, variable.index);
    for (const int position : matched)
        add(OverlayRow::Case::item, position);
    for (const Scored& action : actionRows)
        add(OverlayRow::Case::action, action.index);
    return places;
}

// Builds each entry's search text anew on every call and keeps nothing between calls, unlike
// `OverlaySearch`, whose prepared texts it does without. Walking the history from the front gives
// the ascending order callers expect.
std::vector<int> plainHistoryMatches(const QString& query, const History& history, std::optional<OverlayFilter> filter)
{
    const FuzzyQuery prepared(query);
    std::vector<int> matched;
    for (int position = 0; position < int(history.size()); ++position) {
        const Entry& entry = history[size_t(position)];
        // The variable filter lets no history entry through, whatever its kind.
        if (filter && (*filter == OverlayFilter::variable || overlayKind(entry) != *filter))
            continue;
        if (fuzzy::matchContent(prepared, OverlaySearch::searchText(entry)))
            matched.push_back(position);
    }
    return matched;
}

// Works in two stages: the candidates are chosen by kind, then either sorted by name or ranked by
// how well the name matches. Values are never searched.
std::vector<RowPlace> variablePlaces(const pipeline::Fragment& fragment, const std::vector<Entry>& variables, int limit)
{
    const bool wantsSecret = fragment.name.startsWith(u'!');
    std::vector<int> candidates;
    for (int i = 0; i < int(variables.size()); ++i) {
        const Entry& variable = variables[size_t(i)];
        // A leading `!` switches the list over: with it only secrets are candidates, without it
        // only the others.
        if (variable.name.isEmpty() || variable.isSecret() != wantsSecret)
            continue;
        // A list reference drops plain variables that hold no list, but secrets pass without that
        // test.
        if (fragment.isList && !variable.isSecret() && !variable.current().list)
            continue;
        candidates.push_back(i);
    }
    std::vector<RowPlace> places;
    // A lone `!` counts as nothing typed, so it lists all the secrets, up to the limit, instead of
    // matching the mark against their names.
    const bool nothingTyped = fragment.name.isEmpty() || (wantsSecret && fragment.name == u"!");
    if (nothingTyped) {
        // QString's `<` compares code units, not by locale, so "Zeta" comes before "alpha".
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return variables[size_t(a)].name < variables[size_t(b)].name; });
        for (const int i : candidates)
            if (int(places.size()) < limit)
                places.push_back({OverlayRow::Case::variable, i});
        return places;
    }
    const FuzzyQuery typed(fragment.name);
    std::vector<Scored> scored;
    for (const int i : candidates)
        if (const auto match = fuzzy::match(typed, variables[size_t(i)].name))
            scored.push_back({match->score, i});
    sortByScore(scored);
    for (const Scored& s : scored)
        if (int(places.size()) < limit)
            places.push_back({OverlayRow::Case::variable, s.index});
    return places;
}

std::vector<RowPlace> filterPlaces(const QString& query, const std::vector<Action>& actions, int limit)
{
    // No fragment means the query does not end in a filter being typed; an empty fragment means
    // one was begun, and that lists everything.
    const std::optional<QString> fragment = pipeline::trailingFilterFragment(query);
    if (!fragment)
        return {};
    std::vector<RowPlace> places;
    std::vector<int> enabled;
    for (int i = 0; i < int(actions.size()); ++i) {
        // Disabled actions are skipped before the name is compared, so typing the exact name of
        // one does not end the list.
        if (!actions[size_t(i)].enabled)
            continue;
        // A step that already names an enabled action is complete.
        if (actions[size_t(i)].name == *fragment)
            return {};
        enabled.push_back(i);
    }
    // With nothing typed yet, the enabled actions come in their own order.
    if (fragment->isEmpty()) {
        for (const int i : enabled)
            if (int(places.size()) < limit)
                places.push_back({OverlayRow::Case::action, i});
        return places;
    }
    const FuzzyQuery typed(*fragment);
    std::vector<Scored> scored;
    for (const int i : enabled)
        if (const auto score = actionScore(typed, actions[size_t(i)]))
            scored.push_back({*score, i});
    sortByScore(scored);
    for (const Scored& s : scored)
        if (int(places.size()) < limit)
            places.push_back({OverlayRow::Case::action, s.index});
    return places;
}

// Counts variables first, then actions, by the scoring `searchPlaces` uses but without its limit,
// so a count can be larger than the number of rows listed.
std::vector<int> otherCounts(const QString& query, const History& history, const std::vector<Action>& actions,
                             const std::vector<Entry>& variables)
{
    const FuzzyQuery prepared(query);
    const bool newestIsImage = !history.empty() && history.front().isImage();
    const int variableCount = int(scoredVariables(prepared, variables).size());
    const int actionCount = newestIsImage ? 0 : int(scoredActions(prepared, actions).size());
    return {variableCount, actionCount};
}

// Offers the rest of the first command that begins with the typed chain, so the order of
// `commands` decides between several that fit. With the chain `up` and the command `upper | trim`,
// the ghost is `per | trim`.
std::optional<OverlayModel::ShellSuggestion> suggestion(const QString& query, const QStringList& commands)
{
    // A query of a single step has no chain to complete.
    if (!pipeline::looksLikePipeline(query) || pipeline::splitIntoSteps(query).size() < 2)
        return std::nullopt;
    const QString chain = pipeline::chain(query);
    // Lengths are counted in characters, not code units, to match the list that `mid` cuts below;
    // mixing the two would cut in the wrong place after an emoji.
    const qsizetype chainLength = text::characterCount(chain);
    for (const QString& command : commands) {
        const QStringList characters = text::characters(command);
        // A command no longer than the chain has nothing left to add, so an exact match gives no
        // ghost.
        if (characters.size() <= chainLength
            || !text::canonicallyEqual(characters.mid(0, chainLength).join(QString()), chain))
            continue;
        QString ghost = characters.mid(chainLength).join(QString());
        // When no filter is typed yet, a query ending in `|` gets `| trim` rather than `|trim`; a
        // space already typed is not doubled.
        if (chain.isEmpty() && !query.endsWith(u' '))
            ghost.prepend(u' ');
        return OverlayModel::ShellSuggestion{query + ghost, ghost};
    }
    return std::nullopt;
}

} // namespace qb::overlayrows
