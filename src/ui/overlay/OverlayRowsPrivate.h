#pragma once

#include "ui/overlay/OverlayModel.h"

#include <functional>

// The builders behind OverlayModel's, answering where the rows' records stand; the model's own
// rows and the pure builders share them.
namespace qb::overlayrows {

/// The positions, ascending, of the history entries whose kind passes the filter and whose search
/// text holds the (trimmed) query; every such entry for an empty query.
using HistoryMatches = std::function<const std::vector<int>&(const QString& query, std::optional<OverlayFilter> filter)>;

[[nodiscard]] std::vector<RowPlace> searchPlaces(const QString& query, const History& history,
                                                 const std::vector<Action>& actions, const std::vector<Entry>& variables,
                                                 std::optional<OverlayFilter> filter, int limit,
                                                 const HistoryMatches& historyMatches);
/// Every entry tested on its own with `fuzzy::matchContent`.
[[nodiscard]] std::vector<int> plainHistoryMatches(const QString& query, const History& history,
                                                   std::optional<OverlayFilter> filter);
[[nodiscard]] std::vector<RowPlace> variablePlaces(const pipeline::Fragment& fragment,
                                                   const std::vector<Entry>& variables, int limit);
[[nodiscard]] std::vector<RowPlace> filterPlaces(const QString& query, const std::vector<Action>& actions, int limit);
/// How many variable rows and action rows a search for the (trimmed, not empty) query lists.
[[nodiscard]] std::vector<int> otherCounts(const QString& query, const History& history,
                                           const std::vector<Action>& actions, const std::vector<Entry>& variables);
[[nodiscard]] std::optional<OverlayModel::ShellSuggestion> suggestion(const QString& query, const QStringList& commands);

} // namespace qb::overlayrows
