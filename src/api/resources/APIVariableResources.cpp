// The variables resources of APIStateResources. Secrets never pass through them: they are not
// listed, read as absent and cannot be written.
#include "api/resources/APIStateResources.h"

#include "api/resources/APIPage.h"
#include "api/resources/ResultPayload.h"
#include "api/resources/VariableInput.h"
#include "api/resources/VariablePayload.h"
#include "api/resources/VersionPayload.h"
#include "models/NameLength.h"
#include "util/Text.h"

namespace qb {

namespace {

/// The name without one leading "$" or "@".
QString withoutSigil(const QString& name)
{
    // Only one sign goes: "$$a" becomes "$a", and a lone "$" becomes empty, which the callers have
    // to deal with.
    return name.startsWith(u'$') || name.startsWith(u'@') ? name.mid(1) : name;
}

} // namespace

// Copies the entries, so a handler can erase from the result without touching the state.
std::vector<Entry> APIStateResources::visibleVariables() const
{
    std::vector<Entry> visible;
    for (const Entry& variable : m_state.variables())
        if (!variable.name.isEmpty() && !variable.isSecret())
            visible.push_back(variable);
    return visible;
}

Entry APIStateResources::namedVariable(const QString& name) const
{
    const QString bare = withoutSigil(name);
    // The qb:: is needed: unqualified, the name would find this class's own named(), which looks
    // up actions.
    const Entry* found = qb::named(m_state.variables(), bare);
    // A secret gets the same 404 and wording as a missing name, so the answer does not give away
    // that it exists.
    if (!found || found->isSecret())
        throw APIFault{404, QStringLiteral("not_found"), QStringLiteral("No variable is called %1.").arg(text::curlyQuoted(bare))};
    return *found;
}

QString APIStateResources::writableName(const QString& name)
{
    // The sign is dropped before the tests, so "$!key" is refused as a secret and "$12" as a
    // number. Emptiness is tested on what is left, which catches a lone "$" too.
    const QString bare = withoutSigil(name);
    if (bare.isEmpty())
        throw APIFault{422, QStringLiteral("unprocessable"), QStringLiteral("A variable needs a name.")};
    if (Entry::isSecretName(bare))
        throw APIFault{403, QStringLiteral("forbidden"),
                       QStringLiteral("A name beginning with “!” is a secret. Secrets are set in Preferences → "
                                      "Variables, where the vault can be opened.")};
    if (text::isAllNumbers(bare))
        throw APIFault{422, QStringLiteral("unprocessable"),
                       QStringLiteral("Whole numbers are reserved: $1, $2 … name clipboard entries.")};
    return bare;
}

HTTPResponse APIStateResources::variables(const HTTPRequest& request)
{
    std::vector<Entry> listed = visibleVariables();
    if (const auto q = queryText(request, QStringLiteral("q")))
        std::erase_if(listed, [&](const Entry& v) { return !text::containsIgnoringCase(v.name, *q); });
    // lists=true keeps only the variables whose current value is a list, lists=false only those
    // whose current value is not.
    if (const auto lists = request.flag(QStringLiteral("lists")))
        std::erase_if(listed, [&](const Entry& v) { return v.current().list.has_value() != *lists; });
    return HTTPResponse::jsonLater(APIPage<VariablePayload>::of(listed, request, &VariablePayload::of));
}

HTTPResponse APIStateResources::variable(const QString& name, const HTTPRequest&)
{
    return HTTPResponse::jsonLater(VariablePayload::of(namedVariable(name)));
}

HTTPResponse APIStateResources::putVariable(const QString& name, const HTTPRequest& request)
{
    const auto input = request.requireJSON<VariableInput>();
    // Has to come before the write, which dereferences input.value untested when there is no list.
    input.check();
    const QString bare = writableName(name);
    // Settled before the write, since afterwards the name exists either way and 200 could not be
    // told from 201.
    const int status = qb::named(m_state.variables(), bare) ? 200 : 201;
    // A new name is held to the limit; one already stored longer keeps working.
    if (status == 201)
        if (const std::optional<QString> tooLong = nameLength::problem(bare, QStringLiteral("name")))
            throw APIFault{422, QStringLiteral("unprocessable"), *tooLong};
    const QString source = input.source.value_or(QStringLiteral("API"));
    // The list wins over the plain value if a body gets here with both.
    if (input.list)
        m_state.variableEdits().setList(bare, ListValue{*input.list}, source);
    else
        m_state.variableEdits().setVariable(bare, *input.value, source);
    // The write's outcome is judged by looking the name up again: if nothing is stored under it,
    // the name was not accepted and the answer is 422.
    const Entry* written = qb::named(m_state.variables(), bare);
    if (!written)
        throw APIFault{422, QStringLiteral("unprocessable"),
                       QStringLiteral("%1 is not a name a variable can have.").arg(text::curlyQuoted(bare))};
    return HTTPResponse::jsonLater(VariablePayload::of(*written), status);
}

HTTPResponse APIStateResources::deleteVariable(const QString& name, const HTTPRequest&)
{
    const Entry found = namedVariable(name);
    (void)m_state.variableEdits().deleteVariable(found.id);
    return HTTPResponse::json(ResultPayload{true, QStringLiteral("Deleted $%1 and its past values.").arg(found.name)});
}

HTTPResponse APIStateResources::variableHistory(const QString& name, const HTTPRequest& request)
{
    // The versions belong to a temporary entry, which lives until the whole expression ends, long
    // enough for the page to be built from them.
    return HTTPResponse::jsonLater(APIPage<VersionPayload>::of(namedVariable(name).versions, request, &VersionPayload::of));
}

HTTPResponse APIStateResources::deleteVariableHistory(const QString& name, const HTTPRequest&)
{
    const Entry found = namedVariable(name);
    const auto versions = qsizetype(found.versions.size());
    if (versions < 2)
        return HTTPResponse::json(ResultPayload{true, QStringLiteral("$%1 has only ever held one value.").arg(found.name)});
    // Keeps the first version and drops those behind it; with four stored, the answer speaks of 3
    // past values.
    m_state.variableEdits().edit(found.id, [](Entry& variable) { variable.versions.resize(1); });
    const qsizetype dropped = versions - 1;
    return HTTPResponse::json(ResultPayload{
        true, QStringLiteral("Dropped %1 past value%2 of $%3.")
                  .arg(dropped)
                  .arg(dropped == 1 ? QString() : QStringLiteral("s"), found.name)});
}

HTTPResponse APIStateResources::startSequence(const QString& name, const HTTPRequest&)
{
    const Entry found = namedVariable(name);
    const EntryVersion& current = found.current();
    // A variable that holds no list is dealt out line by line.
    const ListValue elements = current.list ? *current.list : ListValue::lines(current.value);
    // Tested before the services, so an empty variable answers 409 even where nothing can be dealt
    // out.
    if (elements.elements.isEmpty())
        throw APIFault{409, QStringLiteral("conflict"),
                       QStringLiteral("$%1 is empty, so there is nothing to deal out.").arg(found.name)};
    if (!m_services.pasteQueue || !m_services.clipboard)
        throw APIFault{503, QStringLiteral("unavailable"),
                       QStringLiteral("Quillbarrow cannot deal lists out to the clipboard here.")};
    const bool follows = m_services.pasteQueue->begin(elements);
    const auto total = std::int64_t(elements.elements.size());
    QString message = QStringLiteral("%1 from $%2 — the first is on the clipboard").arg(elements.countLabel(), found.name);
    // A single element has no rest to follow, so it gets the plain notice whatever begin()
    // answered. With three, the plain notice promises the rest only if they follow; otherwise the
    // warning says that they cannot.
    if (total == 1 || follows) {
        if (total > 1)
            message += QStringLiteral(", the rest follow as you paste");
        notify(message, Notices::Tone::plain, 3.0);
    } else {
        // No permission gates key watching on this desktop: the watcher fails only when the
        // display offers no way to watch keys, so the notice says that instead.
        message += QStringLiteral(". The rest cannot follow as you paste, since this display does not let pastes be "
                                  "watched — reach for the list again.");
        notify(message, Notices::Tone::warning, 6.0);
    }
    // Asked only after begin(), so that it tells how this sequence left the queue.
    const bool active = !m_services.pasteQueue->remaining().isEmpty();
    // The first element counts as dealt already: a list of five gives 5, 1 and 4.
    return HTTPResponse::json(SequencePayload{total, 1, total - 1, active});
}

} // namespace qb
