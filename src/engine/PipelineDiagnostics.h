#pragma once

#include "engine/PipelineExpression.h"

#include <QString>

#include <optional>
#include <vector>

namespace qb {
struct Action;
}

// The messages that explain why a run read nothing or why its arithmetic reads oddly.
namespace qb::pipeline {

struct Context;

/// Why a source read nothing, for a reference that is not a list literal, substitution or quoted text.
[[nodiscard]] QString unknownReferenceMessage(const Reference& reference, const Context& context);

/// Why arithmetic steps do not follow operator precedence, when the filters mix "*" or "/"
/// with "+" or "-" steps of arithmetic actions.
[[nodiscard]] std::optional<QString> precedenceWarning(const std::vector<Filter>& filters,
                                                       const std::vector<Action>& actions);

} // namespace qb::pipeline
