#pragma once

#include "models/Action.h"
#include "util/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace qb {

/// What a trigger condition tests.
enum class ConditionKind {
    /// The regular expression in `source` matches somewhere in the text.
    regexMatch,
    /// It matches nowhere.
    regexNotMatch,
    /// `source` runs as a shell script with the text and passes when it exits with 0.
    script,
};

/// How a trigger's conditions combine.
enum class MatchMode { all, any };

namespace json {
template <> struct EnumCases<ConditionKind> {
    static constexpr std::array<std::pair<ConditionKind, std::string_view>, 3> cases{{
        {ConditionKind::regexMatch, "regexMatch"},
        {ConditionKind::regexNotMatch, "regexNotMatch"},
        {ConditionKind::script, "script"},
    }};
};
template <> struct EnumCases<MatchMode> {
    static constexpr std::array<std::pair<MatchMode, std::string_view>, 2> cases{{
        {MatchMode::all, "all"},
        {MatchMode::any, "any"},
    }};
};
} // namespace json

/// One test of a trigger.
struct TriggerCondition {
    QUuid id = QUuid::createUuid();
    ConditionKind kind = ConditionKind::regexMatch;
    /// The regular expression or the script that the test runs.
    QString source;

    friend bool operator==(const TriggerCondition&, const TriggerCondition&) = default;

    /// Reads each key leniently; throws JsonError only when the value is not an object.
    [[nodiscard]] static TriggerCondition fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;
};

/// A rule that runs actions, named by keyword, on every copy whose text passes its conditions.
struct Trigger {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("New Trigger");
    bool enabled = true;
    /// The "/" folder path; empty is the top level.
    QString folder;
    MatchMode matchMode = MatchMode::all;
    /// Without conditions a trigger never fires.
    std::vector<TriggerCondition> conditions;
    /// Keywords of the actions to run, in order; a name may repeat.
    QStringList actionNames;
    /// When this trigger fires, no later trigger is tried for that copy.
    bool stopsEvaluation = false;

    friend bool operator==(const Trigger&, const Trigger&) = default;

    /// Reads each key leniently; throws JsonError only when the value is not an object.
    /// A file written before the key existed meant to stop, so a missing "stopsEvaluation" reads as true.
    [[nodiscard]] static Trigger fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    /// Rewrites action names that are no keyword but the title of an action into the keyword
    /// of the first action with that title, carrying triggers stored by title over to keywords.
    static void relinkActionNames(std::vector<Trigger>& triggers, const std::vector<Action>& actions);

    /// The triggers a first run starts with, with fresh identifiers on every call.
    [[nodiscard]] static std::vector<Trigger> samples();
};

} // namespace qb
