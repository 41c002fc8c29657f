/*
 * Builds a Trigger from the JSON body of a create request. TriggerInput::fromJson reads the keys
 * and makes a ConditionInput of each element in "conditions"; trigger() then checks the values and
 * has each ConditionInput convert itself. The stages fail differently: a list of the wrong shape
 * ends in a JsonError, a readable but unusable value in a 422 APIFault.
 */
#include "api/resources/TriggerInput.h"

#include "api/APIFault.h"
#include "api/resources/ActionInput.h"
#include "models/FolderPath.h"
#include "models/NameLength.h"
#include "util/Text.h"

namespace qb {

namespace {

APIFault unprocessable(const QString& message) { return {422, QStringLiteral("unprocessable"), message}; }

} // namespace

TriggerCondition ConditionInput::condition() const
{
    TriggerCondition condition;
    // Settled before the source, since the kind decides whether the source must compile. Without
    // one, the model's default applies.
    if (kind) {
        const auto known = json::fromRawValue<ConditionKind>(*kind);
        if (!known)
            throw unprocessable(
                QStringLiteral("%1 is not a condition kind. Use “regexMatch”, “regexNotMatch” or “script”.")
                    .arg(text::curlyQuoted(*kind)));
        condition.kind = *known;
    }
    if (!source || source->isEmpty())
        throw unprocessable(QStringLiteral("A condition needs a “source” — the pattern, or the script to run."));
    condition.source = *source;
    // A script is stored without being tried. Other kinds face the same test as a substitute
    // action's pattern, so "${name}" may appear in them.
    if (condition.kind != ConditionKind::script && !ActionInput::compiles(condition.source))
        throw unprocessable(QStringLiteral("%1 is not a regular expression this app can compile.")
                                .arg(text::curlyQuoted(condition.source)));
    return condition;
}

ConditionInput ConditionInput::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    return {json::ifPresent<QString>(o, "kind"), json::ifPresent<QString>(o, "source")};
}

Trigger TriggerInput::trigger() const
{
    Trigger trigger;
    // A missing name and a blank one both become empty here, so one check refuses both.
    const QString trimmedName = text::trimmed(name.value_or(QString()));
    if (trimmedName.isEmpty())
        throw unprocessable(QStringLiteral("A trigger needs a “name”."));
    if (const std::optional<QString> tooLong = nameLength::problem(trimmedName, QStringLiteral("name")))
        throw unprocessable(*tooLong);
    trigger.name = trimmedName;
    if (matchMode) {
        const auto mode = json::fromRawValue<MatchMode>(*matchMode);
        if (!mode)
            throw unprocessable(QStringLiteral("%1 is not a match mode. Use “all” or “any”.")
                                    .arg(text::curlyQuoted(*matchMode)));
        trigger.matchMode = *mode;
    }
    if (enabled)
        trigger.enabled = *enabled;
    if (folder)
        trigger.folder = folderPath::tidied(*folder);
    if (stopsEvaluation)
        trigger.stopsEvaluation = *stopsEvaluation;
    // The first condition that fails throws out of the loop, and the half-built trigger is dropped
    // with it.
    for (const ConditionInput& input : conditions.value_or(std::vector<ConditionInput>{}))
        trigger.conditions.push_back(input.condition());
    // Taken as sent: nothing here looks up whether actions of these names exist.
    trigger.actionNames = actionNames.value_or(QStringList());
    // An absent list and an empty one look the same by now, so this covers both.
    if (trigger.conditions.empty())
        throw unprocessable(QStringLiteral("A trigger needs at least one condition, or it can never fire."));
    if (trigger.actionNames.isEmpty())
        throw unprocessable(
            QStringLiteral("A trigger needs at least one entry in “actionNames”, or it does nothing when it fires."));
    return trigger;
}

TriggerInput TriggerInput::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    TriggerInput input;
    input.name = json::ifPresent<QString>(o, "name");
    input.enabled = json::ifPresent<bool>(o, "enabled");
    input.folder = json::ifPresent<QString>(o, "folder");
    input.matchMode = json::ifPresent<QString>(o, "matchMode");
    if (const auto conditions = json::ifPresent<json::Value>(o, "conditions")) {
        // Read here rather than through a codec: input records are read, never written.
        std::vector<ConditionInput> read;
        try {
            for (const json::Value& element : json::asArray(*conditions)) {
                try {
                    read.push_back(ConditionInput::fromJson(element));
                } catch (const JsonError& error) {
                    // Only elements that succeeded are in read, so its size is the index of the
                    // one that failed: if two were read, the third is reported under "2".
                    throw error.within(std::to_string(read.size()), false);
                }
            }
        } catch (const JsonError& error) {
            // Catches the error rethrown above as well as one raised by asArray, so the index is
            // added first and the key around it second.
            throw error.within("conditions");
        }
        // Reached only when the whole array was read; without the key, conditions stays unset and
        // trigger() treats it as empty.
        input.conditions = std::move(read);
    }
    input.actionNames = json::ifPresent<QStringList>(o, "actionNames");
    input.stopsEvaluation = json::ifPresent<bool>(o, "stopsEvaluation");
    return input;
}

} // namespace qb
