// The actions, triggers and abbreviations resources of APIStateResources.
#include "api/resources/APIStateResources.h"

#include "api/resources/APIPage.h"
#include "api/resources/AbbreviationInput.h"
#include "api/resources/AbbreviationPayload.h"
#include "api/resources/ActionInput.h"
#include "api/resources/ActionPayload.h"
#include "api/resources/ResultPayload.h"
#include "api/resources/TriggerInput.h"
#include "api/resources/TriggerPayload.h"
#include "models/FolderPath.h"
#include "util/Text.h"

namespace qb {

namespace {

/// Keeps the items the query's "enabled" and "folder" ask for.
template <class T> void filterByEnabledAndFolder(std::vector<T>& items, const HTTPRequest& request)
{
    // The flag's presence and its value are separate questions: enabled=false keeps only the
    // disabled items, and leaving the key out keeps both kinds.
    if (const auto enabled = request.flag(QStringLiteral("enabled")))
        std::erase_if(items, [&](const T& item) { return item.enabled != *enabled; });
    if (const auto folder = APIStateResources::queryText(request, QStringLiteral("folder"))) {
        const QStringList wanted = folderPath::components(*folder);
        if (!wanted.isEmpty())
            std::erase_if(items, [&](const T& item) {
                // Whole components are compared, not characters: asking for [Work] keeps items in
                // [Work] and [Work, Mail] but drops those in [Workshop]. The size test drops
                // folders shallower than the one asked for before the slice is compared.
                const QStringList components = folderPath::components(item.folder);
                return components.size() < wanted.size() || components.mid(0, wanted.size()) != wanted;
            });
    }
}

// Drops the items whose text, as `searched` gives it, does not contain the query's "q", ignoring
// case. Without a "q", or with an empty one, the list stays whole.
template <class T> void filterByText(std::vector<T>& items, const HTTPRequest& request, QString (*searched)(const T&))
{
    if (const auto q = APIStateResources::queryText(request, QStringLiteral("q")))
        std::erase_if(items, [&](const T& item) { return !text::containsIgnoringCase(searched(item), *q); });
}

// Joins keyword and description so that one search covers both; without a description the dash is
// left out, so a search cannot match it there.
QString actionSearchText(const Action& action)
{
    return action.description.isEmpty() ? action.name : action.name + QStringLiteral(" — ") + action.description;
}
QString triggerSearchText(const Trigger& trigger) { return trigger.name; }
QString abbreviationSearchText(const Abbreviation& abbreviation) { return abbreviation.typed; }

QStringList quotedAll(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(text::curlyQuoted(name));
    return quoted;
}

// Hands the fault back instead of throwing it, so each caller's own throw ends its path and no
// return value is needed after it.
APIFault notFound(const QString& message) { return {404, QStringLiteral("not_found"), message}; }

/// The item whose id the path text names: 400 `notAnId` (with the text) when it is no id,
/// 404 `missing` when no item has it.
template <class T> T withId(const CollectionEdits<T>& items, const QString& id, const char* notAnId, const char* missing)
{
    // The text is parsed before the collection is searched, so a malformed id answers 400 even
    // when the collection is empty.
    const auto uuid = json::readUuid(id);
    if (!uuid)
        throw APIFault{400, QStringLiteral("bad_request"), QString::fromUtf8(notAnId).arg(text::curlyQuoted(id))};
    if (std::optional<T> found = items.find(*uuid))
        return std::move(*found);
    throw notFound(QString::fromUtf8(missing));
}

} // namespace

// --- actions ---------------------------------------------------------------------------

HTTPResponse APIStateResources::actions(const HTTPRequest& request)
{
    // A copy: the filters below erase from it, and the state's own list must keep its items.
    std::vector<Action> listed = m_state.actions();
    // The match is exact, so "User" is refused with 400. "all" is accepted and does the same as no
    // scope.
    if (const auto scope = APIStateResources::queryText(request, QStringLiteral("scope"))) {
        if (*scope == u"user")
            std::erase_if(listed, [](const Action& a) { return a.isBuiltIn; });
        else if (*scope == u"standard")
            std::erase_if(listed, [](const Action& a) { return !a.isBuiltIn; });
        else if (*scope != u"all")
            throw APIFault{400, QStringLiteral("bad_request"), QStringLiteral("“scope” should be user, standard or all.")};
    }
    // Filtering has to finish before the page is cut, since the page counts what it is given: of
    // 120 actions with 60 passing, the default limit answers 50 items, a total of 60 and a next
    // offset of 50.
    filterByEnabledAndFolder(listed, request);
    filterByText(listed, request, &actionSearchText);
    return HTTPResponse::json(APIPage<ActionPayload>::of(listed, request, &ActionPayload::of));
}

// Answers a copy, so a caller can still use it after removing the action from the state.
Action APIStateResources::named(const QString& keyword) const
{
    if (const Action* found = Action::named(m_state.actions(), keyword))
        return *found;
    throw notFound(QStringLiteral("No action has the keyword %1.").arg(text::curlyQuoted(keyword)));
}

HTTPResponse APIStateResources::action(const QString& keyword, const HTTPRequest&)
{
    return HTTPResponse::json(ActionPayload::of(named(keyword)));
}

HTTPResponse APIStateResources::addAction(const HTTPRequest& request)
{
    const Action made = request.requireJSON<ActionInput>().action();
    // Only the first match is looked at. A shipped action there is no conflict, because the new
    // one goes in ahead of it; a user's own action is one, and answers 409 before anything is
    // stored.
    const Action* existing = Action::named(m_state.actions(), made.name);
    if (existing && !existing->isBuiltIn)
        throw APIFault{409, QStringLiteral("conflict"),
                       QStringLiteral("%1 is already one of your actions. Delete it first, or choose another keyword.")
                           .arg(text::curlyQuoted(made.name))};
    // At the front: a user action with a shipped action's keyword is then the one found by it.
    m_state.actionEdits().put(made, 0);
    return HTTPResponse::json(ActionPayload::of(made), 201);
}

HTTPResponse APIStateResources::deleteAction(const QString& keyword, const HTTPRequest&)
{
    // Takes the first match, so where a user action stands ahead of a shipped one with the same
    // keyword, the user's is deleted and the keyword can lead to the shipped one again.
    const Action found = named(keyword);
    if (found.isBuiltIn)
        throw APIFault{403, QStringLiteral("forbidden"),
                       QStringLiteral("%1 ships with Quillbarrow and cannot be removed. Switch it off in Preferences → "
                                      "Actions.")
                           .arg(text::curlyQuoted(keyword))};
    // Triggers naming the keyword do not stop the deletion and are not changed here; their names
    // are only gathered for the answer. A trigger that names it twice is listed once.
    QStringList namedBy;
    for (const Trigger& trigger : m_state.triggers())
        if (trigger.actionNames.contains(keyword))
            namedBy.append(trigger.name);
    (void)m_state.actionEdits().remove(found.id);
    QString message = QStringLiteral("Deleted %1.").arg(text::curlyQuoted(keyword));
    if (!namedBy.isEmpty())
        message += QStringLiteral(" It is still named by %1.").arg(text::joinedWithAnd(quotedAll(namedBy)));
    return HTTPResponse::json(ResultPayload{true, message});
}

// --- triggers --------------------------------------------------------------------------

HTTPResponse APIStateResources::triggers(const HTTPRequest& request)
{
    std::vector<Trigger> listed = m_state.triggers();
    filterByEnabledAndFolder(listed, request);
    filterByText(listed, request, &triggerSearchText);
    return HTTPResponse::json(APIPage<TriggerPayload>::of(listed, request, &TriggerPayload::of));
}

// Reading and deleting a trigger both go through here, so they refuse a bad or unknown id in the
// same words.
Trigger APIStateResources::namedTrigger(const QString& id) const
{
    return withId(m_state.triggerEdits(), id, "%1 is not a trigger id.", "No trigger has that id.");
}

HTTPResponse APIStateResources::trigger(const QString& id, const HTTPRequest&)
{
    return HTTPResponse::json(TriggerPayload::of(namedTrigger(id)));
}

HTTPResponse APIStateResources::addTrigger(const HTTPRequest& request)
{
    const Trigger made = request.requireJSON<TriggerInput>().trigger();
    // Every name is looked up before anything is thrown, so a single 422 lists all the unknown
    // keywords at once, and no trigger is stored here unless each of its names has an action.
    QStringList unknown;
    for (const QString& name : made.actionNames)
        if (!Action::named(m_state.actions(), name))
            unknown.append(name);
    if (!unknown.isEmpty())
        throw APIFault{422, QStringLiteral("unprocessable"),
                       QStringLiteral("No action has the keyword %1.").arg(text::joinedWithAnd(quotedAll(unknown)))};
    // Triggers run in outline order, so the new one takes its folder's place.
    m_state.triggerEdits().put(made);
    return HTTPResponse::json(TriggerPayload::of(made), 201);
}

HTTPResponse APIStateResources::deleteTrigger(const QString& id, const HTTPRequest&)
{
    const Trigger found = namedTrigger(id);
    (void)m_state.triggerEdits().remove(found.id);
    return HTTPResponse::json(
        ResultPayload{true, QStringLiteral("Deleted the trigger %1.").arg(text::curlyQuoted(found.name))});
}

// --- abbreviations ---------------------------------------------------------------------

HTTPResponse APIStateResources::abbreviations(const HTTPRequest& request)
{
    std::vector<Abbreviation> listed = m_state.abbreviations();
    // Written out here rather than through filterByEnabledAndFolder, so a "folder" in the query
    // has no effect on this list.
    if (const auto enabled = request.flag(QStringLiteral("enabled")))
        std::erase_if(listed, [&](const Abbreviation& a) { return a.enabled != *enabled; });
    filterByText(listed, request, &abbreviationSearchText);
    return HTTPResponse::json(APIPage<AbbreviationPayload>::of(listed, request, &AbbreviationPayload::of));
}

Abbreviation APIStateResources::namedAbbreviation(const QString& id) const
{
    return withId(m_state.abbreviationEdits(), id, "%1 is not an abbreviation id.", "No abbreviation has that id.");
}

HTTPResponse APIStateResources::abbreviation(const QString& id, const HTTPRequest&)
{
    return HTTPResponse::json(AbbreviationPayload::of(namedAbbreviation(id)));
}

HTTPResponse APIStateResources::addAbbreviation(const HTTPRequest& request)
{
    const Abbreviation made = request.requireJSON<AbbreviationInput>().abbreviation();
    // The comparison minds case and does not look at the enabled flag: "brb" and "Brb" can stand
    // side by side, while a switched-off "brb" still blocks a second one.
    for (const Abbreviation& existing : m_state.abbreviations())
        if (existing.typed == made.typed)
            throw APIFault{409, QStringLiteral("conflict"),
                           QStringLiteral("%1 is already an abbreviation. The one below it could never fire.")
                               .arg(text::curlyQuoted(made.typed))};
    m_state.abbreviationEdits().put(made);
    return HTTPResponse::json(AbbreviationPayload::of(made), 201);
}

HTTPResponse APIStateResources::deleteAbbreviation(const QString& id, const HTTPRequest&)
{
    // Resolved first, so a bad id throws before the collection is touched; the copy then supplies
    // the typed text for the answer.
    const Abbreviation found = namedAbbreviation(id);
    (void)m_state.abbreviationEdits().remove(found.id);
    return HTTPResponse::json(
        ResultPayload{true, QStringLiteral("Deleted the abbreviation %1.").arg(text::curlyQuoted(found.typed))});
}

} // namespace qb
