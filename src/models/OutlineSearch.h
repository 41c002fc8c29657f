#pragma once

#include "models/Action.h"
#include "models/Outline.h"
#include "models/Trigger.h"

#include <QStringView>

#include <optional>

namespace qb {

/// How a search in the outline ranks an action: the fuzzy score of the query in its keyword; failing
/// that, in its description, 1000 lower; nothing when neither matches.
[[nodiscard]] std::optional<int> outlineSearchScore(QStringView query, const Action& action);

/// How a search in the outline ranks a trigger: the fuzzy score of the query in its name; failing
/// that, the best score among the keywords of the actions it runs, 1000 lower; nothing when none
/// matches.
[[nodiscard]] std::optional<int> outlineSearchScore(QStringView query, const Trigger& trigger);

} // namespace qb
