#pragma once

#include "models/Entry.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

class AppState;
class SecretStore;

/// What the Variables pane shows and does: the state's variables edited in place, secrets
/// sealed with the state's vault, the name warnings, the vault's state and the selected
/// variable's past values. Holds only the selection and the last failure of a secret action.
/// Every edit names its variable by id, so a write from elsewhere in between (the API, a
/// pipeline) never sends it to another variable. Main thread only.
class VariablesPaneModel : public QObject {
    Q_OBJECT
public:
    /// Which editor a row's Value cell is.
    enum class ValueKind { plain, list, secret };

    /// The one warning about names the control bar shows.
    struct NameWarning {
        QString text;
        /// Red: a variable the search bar can never reach. Otherwise orange.
        bool unreachable = false;
        bool operator==(const NameWarning&) const = default;
    };

    /// The vault item of the control bar.
    struct VaultState {
        enum class Kind { problem, unlocked, locked };
        Kind kind;
        QString text;
        bool operator==(const VaultState&) const = default;
    };

    static inline const QString unlockedHelp =
        QStringLiteral("The secrets can be read until the window closes. Click to shut them now.");

    explicit VariablesPaneModel(AppState& state, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] const std::vector<Entry>& variables() const;
    /// The variable with the id as the state holds it now; nothing when it is gone.
    [[nodiscard]] std::optional<Entry> variable(const QUuid& id) const;
    /// Writes the variable back over the one with its id; nothing when that one is gone. What
    /// the value editors write through.
    void setVariable(const Entry& variable);

    // --- selection ---
    [[nodiscard]] const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& id);
    [[nodiscard]] std::optional<Entry> selectedVariable() const;

    // --- the last failure of a secret action, shared with the secret editors ---
    [[nodiscard]] const std::optional<QString>& vaultProblem() const { return m_vaultProblem; }
    void setVaultProblem(const std::optional<QString>& problem);

    // --- adding, making secret, removing ---
    /// The base followed by the first number whose name no variable takes, "!" aside.
    [[nodiscard]] static QString uniqueName(const std::vector<Entry>& variables, const QString& base);
    /// Appends an empty plain variable and selects it.
    QUuid addVariable();
    /// Whether the machine can ask its owner, without which no secret could be read back.
    [[nodiscard]] bool canAddSecret() const;
    /// Appends an empty secret and selects it; a failed seal adds nothing and is shown.
    std::optional<QUuid> addSecret();
    [[nodiscard]] bool canMakeSecret() const;
    /// Seals the selected plain variable's text and drops its past values.
    void makeSecret();
    [[nodiscard]] bool canRemove() const { return m_selection.has_value(); }
    void removeSelected();

    // --- the table ---
    [[nodiscard]] static ValueKind valueKind(const Entry& variable);
    /// "$!", "@" or "$".
    [[nodiscard]] static QString prefix(const Entry& variable);
    /// The name as its field shows it: a secret's without "!".
    [[nodiscard]] static QString bareName(const Entry& variable);
    /// Takes every "!" out of the typed name; a secret keeps its "!" and an empty name. A name
    /// longer than the limit is refused: the variable keeps its name and the name warning says
    /// the limit until the next name that fits. Answers whether the name was taken.
    bool setBareName(const QUuid& id, const QString& typed);
    /// A plain variable's text.
    void setValue(const QUuid& id, const QString& text);
    [[nodiscard]] static QString itemsText(const Entry& variable);
    /// The Value cell as read out: the text, a list's items one after another, or that a
    /// secret is there (never its value).
    [[nodiscard]] static QString spokenValue(const Entry& variable);
    [[nodiscard]] static QString valuesKeptText(const Entry& variable);
    /// "3 variables".
    [[nodiscard]] QString countText() const;

    // --- warnings and the vault ---
    /// The first non-empty name made only of number characters.
    [[nodiscard]] static std::optional<QString> reservedName(const std::vector<Entry>& variables);
    /// The first non-empty name that an earlier variable already has, exactly.
    [[nodiscard]] static std::optional<QString> duplicateName(const std::vector<Entry>& variables);
    [[nodiscard]] std::optional<NameWarning> nameWarning() const;
    [[nodiscard]] std::optional<VaultState> vaultState() const;
    void lockNow();

    // --- the history box ---
    /// How much of a name the history box's title and text show.
    static constexpr qsizetype shownNameCharacters = 48;
    /// "History of $name", or "History" for an empty name.
    [[nodiscard]] static QString historyTitle(const Entry& variable);
    /// The text in place of the list for a variable that has held one value only.
    [[nodiscard]] static std::optional<QString> onlyValueText(const Entry& variable);
    /// Makes the version current again on the variable with the id; nothing when either is gone.
    void restore(const QUuid& variableId, const QUuid& versionId);
    /// Keeps only the current version of the variable with the id.
    void forgetPastValues(const QUuid& variableId);

Q_SIGNALS:
    /// The variables, the selection, the problem or the vault's lock changed.
    void changed();

private:
    /// Applies the change to the variable with the id; false when there is none.
    bool edit(const QUuid& id, const std::function<void(Entry&)>& change);
    SecretStore& vault() const;

    AppState& m_state;
    std::optional<QUuid> m_selection;
    std::optional<QString> m_vaultProblem;
    /// The last name refused for its length.
    std::optional<QString> m_nameProblem;
};

} // namespace qb
