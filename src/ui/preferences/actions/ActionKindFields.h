#pragma once

#include "engine/VariableMap.h"
#include "models/Action.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

/// What the action editor shows for an action's kind, without widgets: the rows of each kind in
/// their order, the parameter fields with their labels and placeholders, the explanations, and
/// the live checks of what was typed. The checks are advice: they never change a value.
namespace qb::actionKindFields {

/// The kinds the kind picker offers; an action of any other kind shows its kind as a label.
inline constexpr std::array<ActionKind, 3> offered{ActionKind::substitute, ActionKind::script, ActionKind::pipeline};
[[nodiscard]] bool isOffered(ActionKind kind);

/// One labelled single-line parameter.
struct Parameter {
    QString label;
    QString Action::*field;
    QString placeholder;
};

/// The rows of a kind's section, top to bottom.
enum class Row {
    find,
    replace,
    replaceAll,
    patternWarning,
    script,
    discardsOutput,
    discardExplanation,
    /// The "Writes" picker and its explanation; only while the output is kept.
    writes,
    livePreview,
    livePreviewExplanation,
    pipeline,
    pipelineSummary,
    format,
    formatPreview,
    zone,
    zoneWarning,
    zoneExplanation,
    by,
    spanWarning,
    number,
    numberWarning,
    text,
    on,
    with,
    item,
    indexWarning,
    explanation,
};

/// The rows shown for the action now (the "Writes" rows follow `discardsOutput`).
[[nodiscard]] std::vector<Row> rows(const Action& action);
/// The parameter a row edits, for the ten single-line parameter rows.
[[nodiscard]] std::optional<Parameter> parameter(Row row);

/// The kind's explanation, with the keyword (and the operator's word) put in; Markdown inline.
[[nodiscard]] QString explanation(const Action& action);
/// The zone kinds' explanation, plain text.
[[nodiscard]] QString zoneExplanation(const Action& action);
/// "add", "subtract", "multiply by", "divide by", or "apply" for any other operator.
[[nodiscard]] QString operatorWord(const QString& op);

// --- the live checks: each a warning, or nothing while what was typed reads -------------------

/// The engine's own message for a pattern that does not compile once its ${variables} are in.
[[nodiscard]] std::optional<QString> patternWarning(const QString& pattern, const VariableMap& variables);
[[nodiscard]] std::optional<QString> zoneWarning(const QString& zone);
[[nodiscard]] std::optional<QString> spanWarning(const QString& span);
[[nodiscard]] std::optional<QString> numberWarning(const QString& operand);
/// An index must be a whole number that fits 64 bits, an optional sign and digits only; the
/// empty text is no index either.
[[nodiscard]] std::optional<QString> indexWarning(const QString& position);
/// "Now: " and the time in the format, or "That format writes nothing out.".
[[nodiscard]] QString formatPreview(const QString& format, const QDateTime& now);

// --- the script kind's texts ---------------------------------------------------------------

[[nodiscard]] QString discardExplanation(bool discards);
[[nodiscard]] QString livePreviewExplanation(bool allowed);
/// The "Writes" picker's choices, in order, with their titles.
[[nodiscard]] const std::vector<std::pair<ScriptOutput, QString>>& outputChoices();

} // namespace qb::actionKindFields
