/*
 * Turns requests to set, list or delete variables into writes of the state, and gathers what a
 * pipeline run reads from it. Setting goes through `store` as an assignment, while deletion works
 * on a copy of the list and hands it to `setVariables`. Gathering copies follows the same pattern:
 * `collect` and `endCollecting` replace the optional `m_collected` through its setter, and an
 * empty optional means no gathering is under way.
 */
#include "store/AppState.h"

#include "engine/PipelineContext.h"
#include "util/Text.h"

#include <QSet>

#include <algorithm>

namespace qb {

// A name made of digits alone is refused, so "12" is no variable name but "a12" is.
bool AppState::isVariableName(QStringView name)
{
    return !name.isEmpty() && !text::isAllNumbers(name);
}

// A refused name is dropped silently, and the result of `store` is discarded, so the caller cannot
// tell whether anything was written.
void AppState::setVariable(const QString& name, const QString& value, const std::optional<QString>& source)
{
    // Secrets are only ever written sealed, through `store`.
    if (!isVariableName(name) || Entry::isSecretName(name))
        return;
    (void)store(pipeline::Assignment{.destination = {.name = name}, .value = {.text = value, .list = std::nullopt}}, source);
}

void AppState::setList(const QString& name, const ListValue& list, const std::optional<QString>& source)
{
    if (!isVariableName(name) || Entry::isSecretName(name))
        return;
    // The value carries both forms: elements "a" and "b" give the text "a\nb". An element that
    // itself holds a line break can be told apart only in `list`.
    const pipeline::Value value{.text = list.elements.join(QLatin1Char('\n')), .list = list};
    (void)store(pipeline::Assignment{.destination = {.name = name, .isList = true}, .value = value}, source);
}

std::optional<Entry> AppState::deleteVariable(const QUuid& id)
{
    std::vector<Entry> variables = m_variables;
    const auto found = std::find_if(variables.begin(), variables.end(), [&](const Entry& entry) { return entry.id == id; });
    if (found == variables.end())
        return std::nullopt;
    // Moved out before the erase, which would otherwise destroy the entry that is still needed for
    // the image check and the answer.
    Entry removed = std::move(*found);
    variables.erase(found);
    setVariables(std::move(variables));
    // Older versions count too, not just the current value. The check comes after `setVariables`,
    // so the collection runs when the state no longer holds the entry.
    const bool heldImage = std::any_of(removed.versions.begin(), removed.versions.end(),
                                       [](const EntryVersion& version) { return version.image.has_value(); });
    if (heldImage)
        collectImageFiles();
    return removed;
}

QMap<QString, QString> AppState::variableMap() const
{
    QMap<QString, QString> map;
    QSet<QString> seen; // canonical forms: a name spelt with combining marks is the same name
    for (const Entry& entry : m_variables) {
        if (!isVariableName(entry.name))
            continue;
        const QString key = text::canonical(entry.name);
        // The first entry of a canonical name wins, and the map keeps that entry's own spelling as
        // its key.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        map.insert(entry.name, entry.isSecret() ? secretBullets : entry.value());
    }
    return map;
}

bool AppState::collect(const QString& text)
{
    if (!m_collected)
        return false;
    Gathering gathering = *m_collected;
    bool reachedLimit = false;
    if (gathering.items.size() < Gathering::maxItems) {
        gathering.items.append(text);
        // True only for the copy that fills the last place: with a limit of 3, the third call
        // answers true, and a fourth drops its text and answers false.
        reachedLimit = gathering.items.size() == Gathering::maxItems;
    }
    // Written back even when full, so observers hear of every gathered copy.
    setCollected(std::move(gathering));
    return reachedLimit;
}

std::optional<QStringList> AppState::endCollecting()
{
    if (!m_collected)
        return std::nullopt;
    // Copied before the reset below destroys the gathering. An empty list therefore means nothing
    // was gathered, unlike no value.
    QStringList items = m_collected->items;
    setCollected(std::nullopt);
    return items;
}

SecretStore& AppState::secretStore() const
{
    return m_environment.secrets ? *m_environment.secrets : SecretStore::shared();
}

const QList<Entry>& AppState::historySnapshot() const
{
    // Built on the first call and reused until `m_historySnapshot` is reset, so a change to
    // `m_history` shows only after such a reset.
    if (!m_historySnapshot)
        m_historySnapshot = QList<Entry>(m_history.begin(), m_history.end());
    return *m_historySnapshot;
}

pipeline::Context AppState::pipelineContext() const
{
    // No input, running actions or source: the caller that has them sets them.
    pipeline::Context context;
    context.history = historySnapshot();
    context.variables = m_variables;
    context.actions = m_actions;
    if (m_environment.listProgress)
        context.listProgress = m_environment.listProgress->progress();
    context.now = now();
    const SecretStore& secrets = secretStore();
    // Plaintexts are read only while the store is unlocked; otherwise the context says locked,
    // which differs from unlocked with no secrets.
    if (secrets.isUnlocked()) {
        QMap<QString, QString> plaintexts;
        for (auto& [name, plaintext] : secrets.plaintexts(m_variables))
            plaintexts.insert(name, plaintext);
        context.secrets = pipeline::Context::SecretAccess::unlocked(std::move(plaintexts));
    } else {
        context.secrets = pipeline::Context::SecretAccess::locked();
    }
    return context;
}

} // namespace qb
