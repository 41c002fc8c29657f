/*
 * Turns free text into action keywords, finds actions by keyword and carries an action to and from
 * JSON. Reading accepts two record shapes, told apart by whether "description" is present, while
 * writing produces only the newer one, so an older record is converted once it is read and saved
 * again. That conversion leans on the keyword helpers: a title missing from the fixed table goes
 * through derivedKeyword, which builds on sanitizedKeyword. fromJson and toJson must name the same
 * keys, or a setting is lost on the way through a file.
 */
#include "models/Action.h"

#include "models/FolderPath.h"
#include "util/Text.h"

#include <QHash>

namespace qb {

namespace {

// Titles that shipped actions carried when actions were stored by title, mapped to the
// keywords those actions have now, so old files keep naming the same actions.
const QHash<QString, QString>& sampleKeywords()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The lookup is exact, capitals included: "Trim whitespace" gives "trim", but
    // "Trim Whitespace" misses and is derived as "trim-whitespace".
    static const QHash<QString, QString> map{
        {QStringLiteral("Pretty print JSON"), QStringLiteral("json")},
        {QStringLiteral("Trim whitespace"), QStringLiteral("trim")},
        {QStringLiteral("Strip URL tracking parameters"), QStringLiteral("remove-url-tracking")},
        {QStringLiteral("Jira ticket to link"), QStringLiteral("jira-link")},
    };
    return map;
}

bool isKeywordCharacter(const QString& character)
{
    // A character of several UTF-16 units, such as an emoji, is refused whole. The test also keeps
    // at(0) away from an empty string.
    if (character.size() != 1)
        return false;
    const char16_t c = character.at(0).unicode();
    // "-" is not in the set, so a typed hyphen is dropped like a space and comes back only as a
    // separator: "a--b" gives "a-b".
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

QString Action::sanitizedKeyword(QStringView text)
{
    // Dropped characters are only remembered, and the "-" is written when the next kept one
    // arrives. "Trim  White!" is lowercased, the two spaces become one "-" before "w", and the "!"
    // leaves the last one: "trim-white-".
    QString result;
    bool dropped = false;
    for (const QString& character : text::characters(text::lowercased(text))) {
        if (!isKeywordCharacter(character)) {
            dropped = true;
            continue;
        }
        // The test for an empty result stops a leading run from producing a "-": "  trim" gives
        // "trim".
        if (dropped && !result.isEmpty())
            result += u'-';
        result += character;
        dropped = false;
    }
    // When nothing was kept the result stays empty, so "!!!" returns an empty string and not "-".
    // derivedKeyword relies on that to choose its fallback.
    if (dropped && !result.isEmpty())
        result += u'-';
    return result;
}

QString Action::derivedKeyword(QStringView text)
{
    // "Pretty print!" is sanitised to "pretty-print-" and cut to "pretty-print"; "!!!" is
    // sanitised to nothing and becomes "action".
    QString keyword = sanitizedKeyword(text);
    while (keyword.endsWith(u'-'))
        keyword.chop(1);
    return keyword.isEmpty() ? QStringLiteral("action") : keyword;
}

const Action* Action::named(const std::vector<Action>& actions, QStringView keyword)
{
    // The pointer returned leads into the caller's vector, so it must not be used after an
    // insertion or removal there.
    for (const Action& action : actions)
        if (text::canonicallyEqual(action.name, keyword))
            return &action;
    return nullptr;
}

Action* Action::named(std::vector<Action>& actions, QStringView keyword)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away is sound because the caller passed a list it may modify.
    return const_cast<Action*>(named(std::as_const(actions), keyword));
}

QString Action::secretBearingText() const
{
    // The line feed keeps the end of one field and the start of the next from reading as one name
    // that neither contains.
    return QStringList{pattern, replacement, script, pipeline}.join(u'\n');
}

Action Action::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    Action action;
    // Without a usable "id" the action keeps the fresh one made by its initialiser, so reading
    // such a record twice gives two different identifiers.
    if (auto id = json::optional<QUuid>(object, "id"))
        action.id = *id;

    const QString name = json::value<QString>(object, "name", QString());
    if (auto description = json::optional<QString>(object, "description")) {
        action.name = name;
        action.description = *description;
    } else {
        // The older form: "name" held the title and there was no keyword yet.
        action.description = name;
        // A known title takes its table keyword, another is derived: "My Title" becomes
        // "my-title", and an empty name becomes "action".
        action.name = sampleKeywords().value(name, derivedKeyword(name));
    }

    action.folder = folderPath::tidied(json::value<QString>(object, "folder", QString()));
    // From here each fallback is the member's own initial value, so a missing key leaves the
    // default from Action.h: replaceAll stays true and listSeparator stays ", ".
    action.help = json::value(object, "help", action.help);
    action.enabled = json::value(object, "enabled", action.enabled);
    action.kind = json::value(object, "kind", action.kind);
    action.pattern = json::value(object, "pattern", action.pattern);
    action.replacement = json::value(object, "replacement", action.replacement);
    action.replaceAll = json::value(object, "replaceAll", action.replaceAll);
    action.script = json::value(object, "script", action.script);
    action.pipeline = json::value(object, "pipeline", action.pipeline);
    action.scriptOutput = json::value(object, "scriptOutput", action.scriptOutput);
    action.discardsOutput = json::value(object, "discardsOutput", action.discardsOutput);
    action.dateFormat = json::value(object, "dateFormat", action.dateFormat);
    action.dateZone = json::value(object, "dateZone", action.dateZone);
    action.dateOffset = json::value(object, "dateOffset", action.dateOffset);
    action.allowsLivePreview = json::value(object, "allowsLivePreview", action.allowsLivePreview);
    action.arithmeticOperator = json::value(object, "arithmeticOperator", action.arithmeticOperator);
    action.arithmeticOperand = json::value(object, "arithmeticOperand", action.arithmeticOperand);
    action.concatText = json::value(object, "concatText", action.concatText);
    action.listDelimiter = json::value(object, "listDelimiter", action.listDelimiter);
    action.listSeparator = json::value(object, "listSeparator", action.listSeparator);
    action.listPosition = json::value(object, "listPosition", action.listPosition);
    return action;
}

json::Value Action::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "name", name);
    // Put even when empty, because fromJson takes a record without a description for the older
    // form and would then treat the keyword as a title.
    json::put(object, "description", description);
    json::put(object, "folder", folder);
    json::put(object, "help", help);
    json::put(object, "enabled", enabled);
    json::put(object, "kind", kind);
    json::put(object, "pattern", pattern);
    json::put(object, "replacement", replacement);
    json::put(object, "replaceAll", replaceAll);
    json::put(object, "script", script);
    json::put(object, "pipeline", pipeline);
    json::put(object, "scriptOutput", scriptOutput);
    json::put(object, "discardsOutput", discardsOutput);
    json::put(object, "dateFormat", dateFormat);
    json::put(object, "dateZone", dateZone);
    json::put(object, "dateOffset", dateOffset);
    json::put(object, "allowsLivePreview", allowsLivePreview);
    json::put(object, "arithmeticOperator", arithmeticOperator);
    json::put(object, "arithmeticOperand", arithmeticOperand);
    json::put(object, "concatText", concatText);
    json::put(object, "listDelimiter", listDelimiter);
    json::put(object, "listSeparator", listSeparator);
    json::put(object, "listPosition", listPosition);
    return object;
}

} // namespace qb
