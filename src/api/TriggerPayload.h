#pragma once

#include "models/Trigger.h"
#include "util/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace qb {

/// One condition of a trigger as the API hands it out.
struct ConditionPayload {
    QUuid id;
    ConditionKind kind = ConditionKind::regexMatch;
    QString source;

    bool operator==(const ConditionPayload&) const = default;
    [[nodiscard]] json::Value toJson() const;
};

/// A trigger as the API hands it out.
struct TriggerPayload {
    QUuid id;
    QString name;
    bool enabled = true;
    QString folder;
    MatchMode matchMode = MatchMode::all;
    std::vector<ConditionPayload> conditions;
    QStringList actionNames;
    bool stopsEvaluation = false;
    /// Enabled and with at least one condition: only then can a copy set it off.
    bool armed = false;

    bool operator==(const TriggerPayload&) const = default;
    [[nodiscard]] static TriggerPayload of(const Trigger& trigger);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
