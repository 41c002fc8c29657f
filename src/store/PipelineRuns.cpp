/*
 * Carries a pipeline's results into the variables and gathers what a run reads. The static `store`
 * works on any vector of entries with a given sealing function and time, and the member `store`
 * runs it on a copy of the state's variables, writing that back only when it differs. Secret names
 * branch off early and are kept sealed; other values are stored as text, with the list beside it
 * when there is one. `context` copies the state and adds plaintexts only while the secret store is
 * unlocked.
 */
#include "store/PipelineRuns.h"

#include "engine/PipelineContext.h"
#include "store/AppState.h"
#include "util/Text.h"

namespace qb {

namespace {

/// A variable's items: its list, or its text cut into lines.
QStringList itemsOf(const EntryVersion& version)
{
    return version.list ? version.list->elements : ListValue::lines(version.value).elements;
}

/// Refreshes the date of the newest version when it already holds this value, or puts the
/// value on top as a new version with no extras but the list.
void putValue(Entry& variable, const QString& text, const std::optional<ListValue>& list,
              const std::optional<QString>& source, const QDateTime& now)
{
    EntryVersion& newest = variable.current();
    // Without a list the text alone decides, so assigning the text "a\nb" to a list of a and b
    // only refreshes the date and the list stays. With a list, the newest version must hold an
    // equal one: the same text without a list gets a new version.
    const bool same = text::canonicallyEqual(newest.value, text)
        && (!list || (newest.list && text::canonicallyEqual(newest.list->elements, list->elements)));
    if (same) {
        newest.date = now;
        return;
    }
    variable.addVersion(EntryVersion{.value = text, .date = now, .source = source, .list = list});
}

} // namespace

PipelineRuns::Stored PipelineRuns::store(const pipeline::Assignment& assignment, std::vector<Entry>& variables,
                                 const std::optional<QString>& source, const Seal& seal, const QDateTime& now)
{
    const pipeline::Destination& destination = assignment.destination;
    const QString& name = destination.name;
    Stored stored{.label = (destination.isList ? QStringLiteral("@") : QStringLiteral("$")) + name};
    if (!VariableEdits::isVariableName(name))
        return stored;
    // Points into `variables`, so a `push_back` may leave it dangling; below, entries are added
    // only when it is null.
    Entry* found = named(variables, name);

    if (Entry::isSecretName(name)) {
        // A secret is always replaced, lists as their text; its plaintext is never kept.
        Result<SealedValue, SecretStore::Failure> sealed = seal(assignment.value.text);
        // Returns before `variables` is touched, so a failed seal keeps the old secret as it was.
        if (!sealed) {
            stored.failure = sealed.error();
            return stored;
        }
        if (found)
            found->updateToSealed(sealed.value(), source, now);
        else
            variables.push_back(
                Entry{.name = name, .versions = {EntryVersion{.date = now, .source = source, .sealed = sealed.value()}}});
        return stored;
    }

    QString text;
    std::optional<ListValue> list;
    if (destination.isList) {
        // A plain text assigned to a list becomes a single item and is not cut into lines.
        QStringList items = assignment.value.list ? assignment.value.list->elements : QStringList{assignment.value.text};
        // Appending the item c to a variable with the text "a\nb" first reads that text as two
        // items, giving a, b, c and the text "a\nb\nc". When the variable does not exist yet,
        // appending is the same as replacing.
        if (destination.appends && found)
            items = itemsOf(found->current()) + items;
        list = ListValue{items};
        text = items.join(QLatin1Char('\n'));
        if (destination.appends)
            stored.label += QStringLiteral(" (") + list->countLabel() + QLatin1Char(')');
    } else {
        // Text is joined with no separator: "ab" and "c" give "abc".
        text = destination.appends && found ? found->value() + assignment.value.text : assignment.value.text;
    }

    if (found)
        putValue(*found, text, list, source, now);
    else
        variables.push_back(
            Entry{.name = name, .versions = {EntryVersion{.value = text, .date = now, .source = source, .list = list}}});
    return stored;
}

PipelineRuns::Stored PipelineRuns::store(const pipeline::Assignment& assignment, const std::optional<QString>& source)
{
    std::vector<Entry> variables = m_state.variables();
    Stored stored = store(
        assignment, variables, source,
        [this](const QString& plaintext) { return m_state.secretStore().seal(plaintext); }, m_state.now());
    // A refused name or a failed seal leaves the copy equal, and the setter is not called.
    if (variables != m_state.variables())
        m_state.setVariables(std::move(variables));
    return stored;
}

pipeline::Context PipelineRuns::context() const
{
    // No input, running actions or source: the caller that has them sets them.
    pipeline::Context context;
    context.history = m_state.historySnapshot();
    context.variables = m_state.variables();
    context.actions = m_state.actions();
    if (const ListProgressSource* progress = m_state.listProgress())
        context.listProgress = progress->progress();
    context.now = m_state.now();
    const SecretStore& secrets = m_state.secretStore();
    // Locked access is passed on as its own state, so a run can tell it from an unlocked store
    // with no secrets.
    if (secrets.isUnlocked()) {
        QMap<QString, QString> plaintexts;
        for (auto& [name, plaintext] : secrets.plaintexts(m_state.variables()))
            plaintexts.insert(name, plaintext);
        context.secrets = pipeline::Context::SecretAccess::unlocked(std::move(plaintexts));
    } else {
        context.secrets = pipeline::Context::SecretAccess::locked();
    }
    return context;
}

} // namespace qb
