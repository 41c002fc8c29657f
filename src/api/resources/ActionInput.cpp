/*
 * Turns the JSON body of a create request into a user Action. fromJson reads the keys into
 * optionals; action() folds the name into a keyword, lays whatever was sent over the model's
 * defaults, and has check() judge the result by its kind. The first rule broken is thrown as a 422
 * APIFault. Trigger conditions put their patterns through compiles() too, so a change to it
 * affects both.
 */
#include "api/resources/ActionInput.h"

#include "api/APIFault.h"
#include "engine/Regex.h"
#include "engine/RegexEngine.h"
#include "models/FolderPath.h"
#include "models/NameLength.h"
#include "util/Text.h"

namespace qb {

namespace {

APIFault unprocessable(const QString& message) { return {422, QStringLiteral("unprocessable"), message}; }

// Looks only at the field the action's kind depends on, so a substitute action may carry a blank
// script. patternAsSent serves the error message alone; the test itself runs on the action's own
// pattern.
void check(const Action& action, const QString& patternAsSent)
{
    switch (action.kind) {
    case ActionKind::substitute:
        // Not trimmed first, unlike script and pipeline below: a single space is a usable pattern.
        if (action.pattern.isEmpty())
            throw unprocessable(QStringLiteral("A substitute action needs a “pattern”."));
        if (!ActionInput::compiles(action.pattern))
            throw unprocessable(QStringLiteral("%1 is not a regular expression this app can compile.")
                                    .arg(text::curlyQuoted(patternAsSent)));
        return;
    case ActionKind::script:
        if (text::trimmed(action.script).isEmpty())
            throw unprocessable(QStringLiteral("A script action needs a “script”."));
        return;
    case ActionKind::pipeline:
        if (text::trimmed(action.pipeline).isEmpty())
            throw unprocessable(QStringLiteral("A pipeline action needs a “pipeline”."));
        return;
    // Every other kind passes here whatever its parameters hold.
    default:
        return;
    }
}

// An optional that is unset leaves the model's default alone, while an empty string that was sent
// does overwrite it.
template <class T> void copy(const std::optional<T>& sent, T& field)
{
    if (sent)
        field = *sent;
}

} // namespace

bool ActionInput::compiles(const QString& pattern)
{
    // A "${name}" left as written never compiles ("{" opens a bad interval), yet it is how a
    // pattern names a variable, filled in when the pattern runs. So each one is judged as the
    // empty literal it could stand for, and only the rest of the pattern has to compile.
    const QString expanded =
        RegexEngine::expandTemplate(pattern, false, [](const QString&) { return std::optional<QString>(QString()); });
    // With "a${x}b" the engine is given "ab".
    return Regex::compile(expanded).has_value();
}

Action ActionInput::action() const
{
    Action action;
    const QString trimmedName = text::trimmed(name.value_or(QString()));
    if (trimmedName.isEmpty())
        throw unprocessable(QStringLiteral("An action needs a “name” — the keyword a pipeline invokes it by."));
    const QString keyword = Action::sanitizedKeyword(trimmedName);
    // Judged after folding, because a name that is not blank can still fold to nothing. A keyword
    // ending in a hyphen is refused as well, and the message quotes the name as typed, not the
    // folded form.
    if (keyword.isEmpty() || keyword.endsWith(u'-'))
        throw unprocessable(QStringLiteral("%1 does not fold into a keyword. Use letters, digits, “_” and “-”.")
                                .arg(text::curlyQuoted(trimmedName)));
    // The length limit applies to the keyword, since that is what gets stored.
    if (const std::optional<QString> tooLong = nameLength::problem(keyword, QStringLiteral("keyword")))
        throw unprocessable(*tooLong);
    action.name = keyword;
    // Without a kind the model's default stays, and check() below applies the rule for that one.
    if (kind) {
        const auto known = json::fromRawValue<ActionKind>(*kind);
        if (!known)
            throw unprocessable(
                QStringLiteral("%1 is not a kind of action. See the schema for the list.").arg(text::curlyQuoted(*kind)));
        action.kind = *known;
    }
    copy(description, action.description);
    // Goes through tidied() rather than copy(), so the stored path may differ from the one sent.
    if (folder)
        action.folder = folderPath::tidied(*folder);
    copy(help, action.help);
    copy(enabled, action.enabled);
    // Parameters are stored whatever the kind: a date format sent with a script action is kept,
    // not rejected.
    copy(pattern, action.pattern);
    copy(replacement, action.replacement);
    copy(replaceAll, action.replaceAll);
    copy(script, action.script);
    copy(pipeline, action.pipeline);
    copy(dateFormat, action.dateFormat);
    copy(dateZone, action.dateZone);
    copy(dateOffset, action.dateOffset);
    copy(arithmeticOperator, action.arithmeticOperator);
    copy(arithmeticOperand, action.arithmeticOperand);
    copy(concatText, action.concatText);
    copy(listDelimiter, action.listDelimiter);
    copy(listSeparator, action.listSeparator);
    copy(listPosition, action.listPosition);
    copy(allowsLivePreview, action.allowsLivePreview);
    // ActionInput has no field for this, so a request cannot make an action that counts as built
    // in.
    action.isBuiltIn = false;
    // Has to come last: it reads the kind, pattern, script and pipeline as they stand once
    // defaults and sent values are merged.
    check(action, pattern.value_or(QString()));
    return action;
}

ActionInput ActionInput::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    // Filled in by name, because with this many optional strings two swapped in a braced list
    // would still compile.
    ActionInput input;
    input.name = json::ifPresent<QString>(o, "name");
    input.description = json::ifPresent<QString>(o, "description");
    input.folder = json::ifPresent<QString>(o, "folder");
    input.help = json::ifPresent<QString>(o, "help");
    input.enabled = json::ifPresent<bool>(o, "enabled");
    input.kind = json::ifPresent<QString>(o, "kind");
    input.pattern = json::ifPresent<QString>(o, "pattern");
    input.replacement = json::ifPresent<QString>(o, "replacement");
    input.replaceAll = json::ifPresent<bool>(o, "replaceAll");
    input.script = json::ifPresent<QString>(o, "script");
    input.pipeline = json::ifPresent<QString>(o, "pipeline");
    input.dateFormat = json::ifPresent<QString>(o, "dateFormat");
    input.dateZone = json::ifPresent<QString>(o, "dateZone");
    input.dateOffset = json::ifPresent<QString>(o, "dateOffset");
    input.arithmeticOperator = json::ifPresent<QString>(o, "arithmeticOperator");
    input.arithmeticOperand = json::ifPresent<QString>(o, "arithmeticOperand");
    input.concatText = json::ifPresent<QString>(o, "concatText");
    input.listDelimiter = json::ifPresent<QString>(o, "listDelimiter");
    input.listSeparator = json::ifPresent<QString>(o, "listSeparator");
    input.listPosition = json::ifPresent<QString>(o, "listPosition");
    input.allowsLivePreview = json::ifPresent<bool>(o, "allowsLivePreview");
    return input;
}

} // namespace qb
