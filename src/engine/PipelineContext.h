#pragma once

#include "engine/PipelineExpression.h"
#include "engine/VariableMap.h"
#include "models/Action.h"
#include "models/Entry.h"
#include "models/ListValue.h"

#include <QDateTime>
#include <QMap>

#include <atomic>
#include <memory>

namespace qb::pipeline {

/// A value a reference denotes: a text, and for a list its elements (the text then being the
/// elements joined with line feeds).
struct Value {
    QString text;
    std::optional<ListValue> list;
    bool operator==(const Value&) const = default;
};

/// One value a run asks to keep in a variable or a list.
struct Assignment {
    Destination destination;
    Value value;
    [[nodiscard]] const QString& name() const { return destination.name; }
    bool operator==(const Assignment&) const = default;
};

/// Whether a run was given the text of a secret. The copies of a context that nested runs and
/// filters make share one note, so the run they serve hears of it; two notes always compare
/// equal, being no part of what a context holds.
class SecretReads {
public:
    void note() const { m_read->store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool any() const { return m_read->load(std::memory_order_relaxed); }
    bool operator==(const SecretReads&) const { return true; }

private:
    std::shared_ptr<std::atomic_bool> m_read = std::make_shared<std::atomic_bool>(false);
};

/// What a pipeline run may read: a snapshot taken on the main thread and handed to the queue that
/// evaluates the run. Reading never changes it and never fails: absence is the answer.
struct Context {
    /// How secret variables ("!name") may be read in a run.
    struct SecretAccess {
        /// The store is unlocked: the plain texts by secret name, "!" included.
        struct Unlocked {
            QMap<QString, QString> secrets;
            bool operator==(const Unlocked&) const = default;
        };
        /// The store is locked: no secret can be read, and the run waits for an unlock.
        struct Locked {
            bool operator==(const Locked&) const = default;
        };
        /// Live previews: every secret reads as eight bullets.
        struct Masked {
            bool operator==(const Masked&) const = default;
        };

        std::variant<Unlocked, Locked, Masked> value = Locked{};

        [[nodiscard]] static SecretAccess unlocked(QMap<QString, QString> secrets) { return {Unlocked{std::move(secrets)}}; }
        [[nodiscard]] static SecretAccess locked() { return {Locked{}}; }
        [[nodiscard]] static SecretAccess masked() { return {Masked{}}; }
        bool operator==(const SecretAccess&) const = default;
    };

    /// Newest first; position 1 is the first.
    /// Implicitly shared: nested runs copy the context, and a long history must not be copied each time.
    QList<Entry> history;
    /// The named variables, in the state's order.
    std::vector<Entry> variables;
    /// Every action a filter name may resolve to, the user's before the shipped ones.
    std::vector<Action> actions;
    /// Text handed over to the run, such as the text a pipeline action was given.
    std::optional<QString> input;
    /// Keywords of the pipeline and eval actions being run, outermost first.
    QStringList running;
    /// The reference the pipeline being evaluated started from.
    std::optional<Reference> source;
    /// The list being dealt out one item per paste, if any.
    std::optional<ListProgress> listProgress;
    /// The moment the snapshot was taken: "now" for the date kinds.
    QDateTime now = QDateTime::currentDateTimeUtc();
    SecretAccess secrets;
    /// Set once a secret's text is read: what the run makes of it is made from a secret.
    SecretReads secretReads;

    /// Every readable variable's current text by name (the first of a name wins; names made of
    /// number characters are left out, and so are secrets that cannot be read).
    [[nodiscard]] VariableMap variableMap() const;
    /// A secret variable's text under the access rules: nothing when locked or unknown.
    [[nodiscard]] std::optional<QString> textOfSecret(const Entry& entry) const;
    /// Notes that a secret's text was handed to the run (not a preview's bullets).
    void noteSecretRead() const;
    /// The secret name a variable reference needs and cannot read.
    [[nodiscard]] std::optional<QString> lockedSecret(const Reference& reference) const;
    /// The first unreadable secret whose name, "!" included, occurs in the text, or whose
    /// script variable ("QB_SECRET_" and the name) stands there as a whole word.
    [[nodiscard]] std::optional<QString> lockedSecretNamedIn(QStringView text) const;
    /// Notes a secret read when the text names a readable one, by the rule above: an action
    /// that would wait for the unlock is one that reads a secret.
    void noteSecretsNamedIn(QStringView text) const;
    /// The history entry or variable a reference denotes, or null.
    [[nodiscard]] const Entry* entry(const Reference& reference) const;
    /// The value a reference denotes; nothing for a list literal, a substitution or quoted text,
    /// which the evaluator produces itself.
    [[nodiscard]] std::optional<Value> read(const Reference& reference) const;
    /// The first variable of that name; names made of number characters are history positions
    /// and never match.
    [[nodiscard]] const Entry* variable(QStringView name) const;

    bool operator==(const Context&) const = default;
};

/// Whether the text names the secret `name`, "!" included, or its script variable
/// ("QB_SECRET_" and the name) as a whole word.
[[nodiscard]] bool namesSecret(QStringView text, const QString& name);

/// The text a name written inside text (after "$", or between "${" and "}") stands for: a
/// history position for ASCII digits, otherwise a variable. A secret that cannot be read gives
/// nothing and is named in `locked`, unless `locked` already names one.
[[nodiscard]] std::optional<QString> resolved(QStringView name, const Context& context,
                                              std::optional<QString>& locked);

} // namespace qb::pipeline
