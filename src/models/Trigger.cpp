/*
 * Reads and writes triggers as JSON, turns stored action titles into keywords and builds the
 * starter triggers. Reading begins with a default-constructed object and replaces its fields key
 * by key, so the header's defaults double as fallbacks, except for stopsEvaluation. Relinking is a
 * separate step because it needs the actions as well.
 */
#include "models/Trigger.h"

#include "models/FolderPath.h"
#include "util/Text.h"

namespace qb {

TriggerCondition TriggerCondition::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    TriggerCondition condition;
    // Without an id here the condition keeps the random one it was constructed with, so two reads
    // of the same object compare unequal.
    if (auto id = json::optional<QUuid>(object, "id"))
        condition.id = *id;
    condition.kind = json::value(object, "kind", condition.kind);
    condition.source = json::value(object, "source", condition.source);
    return condition;
}

json::Value TriggerCondition::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "kind", kind);
    json::put(object, "source", source);
    return object;
}

Trigger Trigger::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    Trigger trigger;
    if (auto id = json::optional<QUuid>(object, "id"))
        trigger.id = *id;
    trigger.name = json::value(object, "name", trigger.name);
    trigger.enabled = json::value(object, "enabled", trigger.enabled);
    trigger.folder = folderPath::tidied(json::value<QString>(object, "folder", QString()));
    trigger.matchMode = json::value(object, "matchMode", trigger.matchMode);
    // The lists are read whole: one unreadable element empties the list rather than
    // leaving a trigger that runs some of its actions or tests some of its conditions.
    trigger.conditions = json::value(object, "conditions", std::vector<TriggerCondition>());
    trigger.actionNames = json::value(object, "actionNames", QStringList());
    // The member's own default is false, so it cannot serve as the fallback here; toJson has to
    // write a false out for it to survive a reload.
    trigger.stopsEvaluation = json::value(object, "stopsEvaluation", true);
    return trigger;
}

json::Value Trigger::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "name", name);
    json::put(object, "enabled", enabled);
    json::put(object, "folder", folder);
    json::put(object, "matchMode", matchMode);
    json::put(object, "conditions", conditions);
    json::put(object, "actionNames", actionNames);
    json::put(object, "stopsEvaluation", stopsEvaluation);
    return object;
}

void Trigger::relinkActionNames(std::vector<Trigger>& triggers, const std::vector<Action>& actions)
{
    for (Trigger& trigger : triggers) {
        for (QString& name : trigger.actionNames) {
            // A name that is already a keyword stays, even when it is also another action's title.
            if (Action::named(actions, name))
                continue;
            for (const Action& action : actions) {
                // Untitled actions are passed over, or an empty name would link to one. Stopping
                // at the first match keeps the keyword just written from being compared with later
                // titles; a name that matches nothing stays as it is.
                if (!action.description.isEmpty() && text::canonicallyEqual(action.description, name)) {
                    name = action.name;
                    break;
                }
            }
        }
    }
}

std::vector<Trigger> Trigger::samples()
{
    auto regex = [](const char* pattern) {
        TriggerCondition condition;
        condition.source = QString::fromUtf8(pattern);
        return condition;
    };
    auto make = [](const char* name, bool enabled, std::vector<TriggerCondition> conditions, QStringList actions) {
        Trigger trigger;
        trigger.name = QString::fromUtf8(name);
        trigger.enabled = enabled;
        trigger.conditions = std::move(conditions);
        trigger.actionNames = std::move(actions);
        return trigger;
    };

    TriggerCondition parses;
    parses.kind = ConditionKind::script;
    parses.source = QStringLiteral(R"(osascript -l JavaScript -e 'function run(a){JSON.parse(a[0])}' "$1")");

    // Only the first sample starts enabled. Its match mode stays at all, so the text must both
    // open with a bracket or brace and pass the script.
    return {
        make("JSON copied", true, {regex(R"(^\s*[\[{])"), parses}, {QStringLiteral("json")}),
        make("Jira ticket copied", false, {regex(R"(^[A-Z]+-\d+$)")}, {QStringLiteral("jira-link")}),
        make("Remove Tracking Parameters From URL", false, {regex("^https?://")},
             {QStringLiteral("trim"), QStringLiteral("remove-url-tracking")}),
    };
}

} // namespace qb
