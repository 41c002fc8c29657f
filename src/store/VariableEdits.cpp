/*
 * Writes variables and lists by name, deletes them by id and lists them as a map of shown texts.
 * The writing methods drop unusable and secret names without reporting it. Single writes go
 * straight to the state's runs, while `setAll` works on a copy of the variables and hands it back
 * once at the end.
 */
#include "store/VariableEdits.h"

#include "engine/PipelineContext.h"
#include "store/AppState.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qb {

VariableEdits::VariableEdits(AppState& state)
    : CollectionEdits<Entry>(state, &AppState::variables, &AppState::setVariables)
{
}

bool VariableEdits::isVariableName(QStringView name)
{
    return !name.isEmpty() && !text::isAllNumbers(name);
}

void VariableEdits::setVariable(const QString& name, const QString& value, const std::optional<QString>& source)
{
    // Secrets are only ever written sealed, through `store`.
    if (!isVariableName(name) || Entry::isSecretName(name))
        return;
    (void)m_state.runs().store(
        pipeline::Assignment{.destination = {.name = name}, .value = {.text = value, .list = std::nullopt}}, source);
}

void VariableEdits::setList(const QString& name, const ListValue& list, const std::optional<QString>& source)
{
    if (!isVariableName(name) || Entry::isSecretName(name))
        return;
    // The value carries the list and its elements joined by line feeds, so the elements a and b
    // also give the two-line text "a\nb".
    const pipeline::Value value{.text = list.elements.join(QLatin1Char('\n')), .list = list};
    const pipeline::Assignment assignment{.destination = {.name = name, .isList = true}, .value = value};
    (void)m_state.runs().store(assignment, source);
}

void VariableEdits::setAll(const std::vector<Write>& writes, const std::optional<QString>& source)
{
    std::vector<Entry> variables = m_state.variables();
    QHash<QString, std::size_t> positions;
    // Indexing the names once spares a search through all variables for each write. Keys are
    // canonical, so different spellings of one name meet in one slot.
    for (std::size_t i = 0; i < variables.size(); ++i) {
        // The first of a name is the one stored into.
        const QString key = text::canonical(variables[i].name);
        if (!positions.contains(key))
            positions.insert(key, i);
    }
    const QDateTime now = m_state.now();
    const PipelineRuns::Seal seal = [this](const QString& plaintext) { return m_state.secretStore().seal(plaintext); };
    bool changed = false;
    for (const Write& write : writes) {
        if (!isVariableName(write.name) || Entry::isSecretName(write.name))
            continue;
        pipeline::Assignment assignment{.destination = {.name = write.name, .isList = write.list.has_value()},
                                        .value = {.text = write.text, .list = write.list}};
        if (write.list)
            assignment.value.text = write.list->elements.join(QLatin1Char('\n'));
        // Storing looks the name up in the list it is handed: hand it the one variable.
        const QString key = text::canonical(write.name);
        const auto found = positions.constFind(key);
        std::vector<Entry> one;
        if (found != positions.cend())
            one.push_back(std::move(variables[*found]));
        (void)PipelineRuns::store(assignment, one, source, seal, now);
        // The variable moved out above goes back into its own slot, which keeps the order and the
        // indices in `positions` right.
        if (found != positions.cend()) {
            variables[*found] = std::move(one.front());
        } else if (!one.empty()) {
            // The size is read before the append, so it is the new entry's index: with three
            // variables it is 3. A later write to the same name then finds this entry instead of
            // adding a second.
            positions.insert(key, variables.size());
            variables.push_back(std::move(one.front()));
        }
        // Set by each write that passes the name check, even if it stores an equal value; a batch
        // of ignored names leaves the state alone.
        changed = true;
    }
    if (changed)
        m_state.setVariables(std::move(variables));
}

std::optional<Entry> VariableEdits::deleteVariable(const QUuid& id)
{
    std::optional<Entry> removed = remove(id);
    if (!removed)
        return std::nullopt;
    // An older version may hold an image when the current one does not, so they are all looked at,
    // and files are collected only after the entry is removed.
    const bool heldImage = std::any_of(removed->versions.begin(), removed->versions.end(),
                                       [](const EntryVersion& version) { return version.image.has_value(); });
    if (heldImage)
        m_state.retention().collectImageFiles();
    return removed;
}

QMap<QString, QString> VariableEdits::variableMap() const
{
    QMap<QString, QString> map;
    QSet<QString> seen; // canonical forms: a name spelt with combining marks is the same name
    for (const Entry& entry : m_state.variables()) {
        if (!isVariableName(entry.name))
            continue;
        const QString key = text::canonical(entry.name);
        if (seen.contains(key))
            continue;
        // Secrets are marked as seen too, so a secret that comes first hides a later ordinary
        // variable of the same name.
        seen.insert(key);
        map.insert(entry.name, entry.isSecret() ? secretBullets : entry.value());
    }
    return map;
}

} // namespace qb
