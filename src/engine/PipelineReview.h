#pragma once

#include "engine/PipelineExpression.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace qb {
struct Action;
}

// What the action editor and the abbreviations pane show about a pipeline before it runs.
namespace qb::pipeline {

/// What a pipeline will do and what is wrong with it, for the editors.
struct Review {
    /// The source in words, or "the text it is given".
    QString reads;
    std::optional<Destination> writes;
    /// The names of the pipeline's own filters, in written order.
    QStringList filters;
    /// What stops the pipeline from doing anything useful, one sentence each.
    QStringList problems;
    /// What the user should know although the pipeline runs.
    QStringList warnings;
    bool operator==(const Review&) const = default;
};

/// Reviews pipeline text against every action the user can invoke. `keyword` is the action
/// being edited (empty outside the action editor); filters are required of pipeline actions.
[[nodiscard]] Review review(QStringView text, QStringView keyword, const std::vector<Action>& actions,
                            bool requiresFilters);
/// The expression's filters followed by those of the pipelines nested in its substitutions.
[[nodiscard]] std::vector<Filter> nestedFilters(const Expression& expression);
/// Whether running `action` can come back to a filter named `keyword`. `seen` holds the
/// keywords on the current path.
[[nodiscard]] bool reaches(QStringView keyword, const Action& action, const std::vector<Action>& actions,
                           QStringList seen);
/// The source in words for the editors.
[[nodiscard]] QString describe(const Reference& reference);
/// The inner texts of the "$( … )" written in a text.
[[nodiscard]] QStringList substitutions(QStringView text);

} // namespace qb::pipeline
