#pragma once

#include "engine/PipelineExpression.h"
#include "engine/VariableMap.h"
#include "models/Action.h"
#include "models/Entry.h"
#include "models/ListValue.h"

#include <QDateTime>
#include <QMap>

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

    /// Every readable variable's current text by name (the first of a name wins; names made of
    /// number characters are left out, and so are secrets that cannot be read).
    [[nodiscard]] VariableMap variableMap() const;
    /// A secret variable's text under the access rules: nothing when locked or unknown.
    [[nodiscard]] std::optional<QString> textOfSecret(const Entry& entry) const;
    /// The secret name a variable reference needs and cannot read.
    [[nodiscard]] std::optional<QString> lockedSecret(const Reference& reference) const;
    /// The first unreadable secret whose name, "!" included, occurs in the text, or whose
    /// script variable ("QB_SECRET_" and the name) stands there as a whole word.
    [[nodiscard]] std::optional<QString> lockedSecretNamedIn(QStringView text) const;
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

/// The text a name written inside text (after "$", or between "${" and "}") stands for: a
/// history position for ASCII digits, otherwise a variable. A secret that cannot be read gives
/// nothing and is named in `locked`, unless `locked` already names one.
[[nodiscard]] std::optional<QString> resolved(QStringView name, const Context& context,
                                              std::optional<QString>& locked);

} // namespace qb::pipeline
