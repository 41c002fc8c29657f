#include "store/VariableEdits.h"

#include "engine/PipelineContext.h"
#include "store/AppState.h"
#include "util/Text.h"

#include <QSet>

#include <algorithm>

namespace qb {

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
    const pipeline::Value value{.text = list.elements.join(QLatin1Char('\n')), .list = list};
    const pipeline::Assignment assignment{.destination = {.name = name, .isList = true}, .value = value};
    (void)m_state.runs().store(assignment, source);
}

std::optional<Entry> VariableEdits::deleteVariable(const QUuid& id)
{
    std::vector<Entry> variables = m_state.variables();
    const auto found = std::find_if(variables.begin(), variables.end(), [&](const Entry& entry) { return entry.id == id; });
    if (found == variables.end())
        return std::nullopt;
    Entry removed = std::move(*found);
    variables.erase(found);
    m_state.setVariables(std::move(variables));
    const bool heldImage = std::any_of(removed.versions.begin(), removed.versions.end(),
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
        seen.insert(key);
        map.insert(entry.name, entry.isSecret() ? secretBullets : entry.value());
    }
    return map;
}

} // namespace qb
