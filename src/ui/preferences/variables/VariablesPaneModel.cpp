/*
 * Stands between the Variables pane and the application state: it answers what the table, warnings
 * and history box show, and carries out their edits. Variables are not cached here; every query
 * reads them from the state, and changes to existing ones go through edit(). What the model itself
 * keeps is the selection, the name problem and the vault problem. Changes of the state, the vault
 * or these three all reach the views as the one signal changed(), after which they read everything
 * again.
 */
#include "ui/preferences/variables/VariablesPaneModel.h"

#include "store/AppState.h"
#include "store/SecretStore.h"
#include "models/NameLength.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <QSet>

#include <algorithm>

namespace qb {

VariablesPaneModel::VariablesPaneModel(AppState& state, QObject* parent) : QObject(parent), m_state(state)
{
    // The local name hides the signal inside the lambda, hence this->changed().
    const auto changed = [this] { Q_EMIT this->changed(); };
    connect(&m_state, &AppState::variablesChanged, this, changed);
    connect(&vault(), &SecretStore::unlockedUntilChanged, this, changed);
}

SecretStore& VariablesPaneModel::vault() const
{
    return m_state.secretStore();
}

const std::vector<Entry>& VariablesPaneModel::variables() const
{
    return m_state.variables();
}

// Returns a copy found by a linear search, so it stays valid when the state's vector changes, but
// altering it has no effect until it is written back.
std::optional<Entry> VariablesPaneModel::variable(const QUuid& id) const
{
    const std::vector<Entry>& all = variables();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.id == id; });
    if (found == all.end())
        return std::nullopt;
    return *found;
}

bool VariablesPaneModel::edit(const QUuid& id, const std::function<void(Entry&)>& change)
{
    return m_state.variableEdits().edit(id, change);
}

void VariablesPaneModel::setVariable(const Entry& variable)
{
    edit(variable.id, [&](Entry& e) { e = variable; });
}

// --- selection and problem ---

void VariablesPaneModel::setSelection(const std::optional<QUuid>& id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    Q_EMIT changed();
}

// Also empty when the selected id no longer belongs to a variable.
std::optional<Entry> VariablesPaneModel::selectedVariable() const
{
    return m_selection ? variable(*m_selection) : std::nullopt;
}

void VariablesPaneModel::setVaultProblem(const std::optional<QString>& problem)
{
    // Setting the same problem again, or clearing when there is none, stays silent and spares the
    // views a refresh.
    if (problem == m_vaultProblem)
        return;
    m_vaultProblem = problem;
    Q_EMIT changed();
}

// --- adding, making secret, removing ---

QString VariablesPaneModel::uniqueName(const std::vector<Entry>& variables, const QString& base)
{
    QSet<QString> taken;
    for (const Entry& variable : variables)
        taken.insert(variable.secretName());
    // Takes the lowest free number: with variable1 and variable3 taken, the result is variable2.
    // The loop ends because the taken names are finite. They are compared through secretName(),
    // the same form the table shows as the bare name.
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QUuid VariablesPaneModel::addVariable()
{
    Entry variable{.name = uniqueName(variables(), QStringLiteral("variable")),
                   .versions = {EntryVersion{.date = m_state.now()}}};
    // Kept before the entry is moved into the state. Selecting comes after the put, so that
    // listeners to changed() can already find the variable.
    const QUuid id = variable.id;
    m_state.variableEdits().put(std::move(variable));
    setSelection(id);
    return id;
}

bool VariablesPaneModel::canAddSecret() const
{
    return vault().canAskOwner();
}

std::optional<QUuid> VariablesPaneModel::addSecret()
{
    setVaultProblem(std::nullopt);
    // Sealing comes first, so a failure leaves no half-made entry behind. The new secret starts
    // with a sealed empty text rather than with no sealed value.
    Result<SealedValue, SecretStore::Failure> sealed = vault().seal(QString());
    if (!sealed.ok()) {
        setVaultProblem(sealed.error().message());
        return std::nullopt;
    }
    Entry secret{.name = QLatin1Char('!') + uniqueName(variables(), QStringLiteral("secret")),
                 .versions = {EntryVersion{.date = m_state.now(), .sealed = std::move(sealed).value()}}};
    const QUuid id = secret.id;
    m_state.variableEdits().put(std::move(secret));
    setSelection(id);
    return id;
}

bool VariablesPaneModel::canMakeSecret() const
{
    // Without an owner to ask, the sealed value could never be read back here, and the plain
    // text and past values would be gone.
    const std::optional<Entry> selected = selectedVariable();
    return selected && valueKind(*selected) == ValueKind::plain && vault().canAskOwner();
}

void VariablesPaneModel::makeSecret()
{
    if (!canMakeSecret())
        return;
    // A copy, because the edit below overwrites the name and versions it is read from.
    const Entry plain = *selectedVariable();
    setVaultProblem(std::nullopt);
    // Sealed before the edit, so on failure the variable keeps its plain value and its history.
    Result<SealedValue, SecretStore::Failure> sealed = vault().seal(plain.value());
    if (!sealed.ok()) {
        setVaultProblem(sealed.error().message());
        return;
    }
    const QDateTime now = m_state.now();
    // Replaces the whole version list with a single sealed version, so no earlier plain text stays
    // in the entry. A variable named token becomes !token. The sealed value is moved out, so this
    // callback can serve only one call.
    edit(plain.id, [&](Entry& e) {
        e.name = QLatin1Char('!') + plain.name;
        e.pinnedAt.reset();
        e.versions = {EntryVersion{.date = now, .source = plain.current().source, .sealed = std::move(sealed).value()}};
    });
}

void VariablesPaneModel::removeSelected()
{
    if (!m_selection)
        return;
    (void)m_state.variableEdits().deleteVariable(*m_selection);
    setSelection(std::nullopt);
}

// --- the table ---

VariablesPaneModel::ValueKind VariablesPaneModel::valueKind(const Entry& variable)
{
    // Tested before the list, so a secret is never reported as a list, whatever its current
    // version holds.
    if (variable.isSecret())
        return ValueKind::secret;
    return variable.current().list ? ValueKind::list : ValueKind::plain;
}

QString VariablesPaneModel::prefix(const Entry& variable)
{
    switch (valueKind(variable)) {
    case ValueKind::secret: return QStringLiteral("$!");
    case ValueKind::list: return QStringLiteral("@");
    case ValueKind::plain: break;
    }
    return QStringLiteral("$");
}

QString VariablesPaneModel::bareName(const Entry& variable)
{
    return variable.secretName();
}

bool VariablesPaneModel::setBareName(const QUuid& id, const QString& typed)
{
    QString name = typed;
    // The mark is what makes a name secret, so typing it must not change the kind of variable:
    // "!a!b" becomes "ab".
    name.remove(QLatin1Char('!'));
    const std::optional<QString> tooLong = nameLength::problem(name, QStringLiteral("name"));
    // Signals when a problem appears and also when an accepted name clears the last one. With no
    // problem before or after, nothing is sent from here.
    if (tooLong || m_nameProblem) {
        m_nameProblem = tooLong;
        Q_EMIT changed();
    }
    if (tooLong)
        return false;
    // A secret gets its mark put back, so "key" is stored as "!key". An empty name is skipped for
    // a secret, as only the mark would be left; a plain variable may be left unnamed.
    edit(id, [&](Entry& e) {
        if (!e.isSecret())
            e.name = name;
        else if (!name.isEmpty())
            e.name = QLatin1Char('!') + name;
    });
    return true;
}

void VariablesPaneModel::setValue(const QUuid& id, const QString& text)
{
    const QDateTime now = m_state.now();
    edit(id, [&](Entry& e) { e.setValue(text, now); });
}

QString VariablesPaneModel::itemsText(const Entry& variable)
{
    // The list is an optional, dereferenced only after valueKind() has confirmed that it is there.
    if (valueKind(variable) == ValueKind::list)
        return variable.current().list->countLabel();
    return QStringLiteral("—");
}

QString VariablesPaneModel::spokenValue(const Entry& variable)
{
    switch (valueKind(variable)) {
    // A fixed phrase, so a screen reader does not speak anything of the secret.
    case ValueKind::secret: return QStringLiteral("secret value");
    case ValueKind::list: return variable.current().list->elements.join(QStringLiteral(", "));
    case ValueKind::plain: break;
    }
    return variable.value();
}

QString VariablesPaneModel::valuesKeptText(const Entry& variable)
{
    // The count includes the current value: two versions give "2", while a variable without past
    // values gets the dash.
    return variable.versions.size() >= 2 ? QString::number(variable.versions.size()) : QStringLiteral("—");
}

QString VariablesPaneModel::countText() const
{
    const std::size_t n = variables().size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" variable") : QStringLiteral(" variables"));
}

// --- warnings and the vault ---

std::optional<QString> VariablesPaneModel::reservedName(const std::vector<Entry>& variables)
{
    for (const Entry& variable : variables)
        if (text::isAllNumbers(variable.name))
            return variable.name;
    return std::nullopt;
}

std::optional<QString> VariablesPaneModel::duplicateName(const std::vector<Entry>& variables)
{
    // Goes by the first name met a second time: a, b, b, a yields b. Unnamed variables do not
    // clash with each other, and names are compared with their mark, so key and !key are
    // different.
    QSet<QString> seen;
    for (const Entry& variable : variables) {
        if (variable.name.isEmpty())
            continue;
        if (seen.contains(variable.name))
            return variable.name;
        seen.insert(variable.name);
    }
    return std::nullopt;
}

// Gives one warning at a time, in order of precedence: a name just refused, then a reserved name,
// then a duplicate. A later one appears once those before it are settled.
std::optional<VariablesPaneModel::NameWarning> VariablesPaneModel::nameWarning() const
{
    if (m_nameProblem)
        return NameWarning{*m_nameProblem, true};
    if (const std::optional<QString> reserved = reservedName(variables()))
        return NameWarning{text::quotedName(*reserved) +
                               QStringLiteral(" is a clipboard position in the search bar, so this variable can never be "
                                              "reached. Give it a name that is not a whole number."),
                           true};
    if (const std::optional<QString> duplicate = duplicateName(variables()))
        return NameWarning{QStringLiteral("Two variables are named ") + text::quotedName(*duplicate) + QStringLiteral(". The lower one is ignored."),
                           false};
    return std::nullopt;
}

// A problem hides the lock state until it is cleared. The unlocked state is shown even when there
// are no secrets, the locked one only if at least one variable is secret.
std::optional<VariablesPaneModel::VaultState> VariablesPaneModel::vaultState() const
{
    if (m_vaultProblem)
        return VaultState{VaultState::Kind::problem, *m_vaultProblem};
    if (vault().isUnlocked())
        return VaultState{VaultState::Kind::unlocked, QStringLiteral("Secrets unlocked")};
    const std::vector<Entry>& all = variables();
    if (std::any_of(all.begin(), all.end(), [](const Entry& e) { return e.isSecret(); }))
        return VaultState{VaultState::Kind::locked, QStringLiteral("Secrets locked")};
    return std::nullopt;
}

void VariablesPaneModel::lockNow()
{
    // Emits nothing itself; the views follow through the vault's unlockedUntilChanged signal.
    vault().lockNow();
}

// --- the history box ---

QString VariablesPaneModel::historyTitle(const Entry& variable)
{
    if (variable.name.isEmpty())
        return QStringLiteral("History");
    // A box's title does not wrap: a long name is cut so that the title stays inside the pane.
    const QString name = text::shortenedName(variable.name, shownNameCharacters);
    // Uses the full name, not the bare one, so a secret's own mark follows the dollar sign: !key
    // reads as $!key.
    return QStringLiteral("History of ") + text::isolatedToken(variable.current().list ? u'@' : u'$', name);
}

std::optional<QString> VariablesPaneModel::onlyValueText(const Entry& variable)
{
    // With two or more versions there is a history to show, so no text is needed in its place.
    if (variable.versions.size() >= 2)
        return std::nullopt;
    return text::quotedName(text::shortenedName(variable.name, shownNameCharacters)) +
           QStringLiteral(" has only ever held its current value.");
}

void VariablesPaneModel::restore(const QUuid& variableId, const QUuid& versionId)
{
    const QDateTime now = m_state.now();
    edit(variableId, [&](Entry& e) {
        const auto found = std::find_if(e.versions.cbegin(), e.versions.cend(),
                                        [&](const EntryVersion& v) { return v.id == versionId; });
        // An unknown version id leaves the entry as it is. The version is copied first because
        // found points into e.versions, which restoring may change.
        if (found != e.versions.cend())
            e.restore(EntryVersion(*found), now);
    });
}

void VariablesPaneModel::forgetPastValues(const QUuid& variableId)
{
    // The current version is copied into the new list before the old one is dropped. Five versions
    // become one, after which onlyValueText() has a text again.
    edit(variableId, [](Entry& e) { e.versions = {e.current()}; });
}

} // namespace qb
