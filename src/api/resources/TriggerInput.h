#pragma once

#include "models/Trigger.h"
#include "util/Json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

/// One element of a trigger body's "conditions".
struct ConditionInput {
    std::optional<QString> kind;
    std::optional<QString> source;

    bool operator==(const ConditionInput&) const = default;

    /// The condition with a new identifier; throws APIFault 422.
    [[nodiscard]] TriggerCondition condition() const;
    [[nodiscard]] static ConditionInput fromJson(const json::Value& value);
};

/// The body of a request that makes a trigger. Every key is optional.
struct TriggerInput {
    std::optional<QString> name;
    std::optional<bool> enabled;
    std::optional<QString> folder;
    std::optional<QString> matchMode;
    std::optional<std::vector<ConditionInput>> conditions;
    std::optional<QStringList> actionNames;
    std::optional<bool> stopsEvaluation;

    bool operator==(const TriggerInput&) const = default;

    /// The trigger with a new identifier; throws APIFault 422 for one that could never fire
    /// or would do nothing. Whether its action names exist is for the caller to judge.
    [[nodiscard]] Trigger trigger() const;
    [[nodiscard]] static TriggerInput fromJson(const json::Value& value);
};

} // namespace qb
