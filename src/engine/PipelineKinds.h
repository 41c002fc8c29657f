#pragma once

#include "engine/PipelineEvaluation.h"
#include "models/Action.h"

#include <QTimeZone>

// The behaviours of the action kinds, run by pipeline::apply once its frame has run, and the
// building blocks several kinds share.
namespace qb::pipeline {

/// The list a list kind works on, and the arguments left for it.
struct ListOperand {
    ListValue list;
    QStringList rest;

    bool operator==(const ListOperand&) const = default;
};

// --- filter functions of the action kinds ------------------------------------------------

/// Runs the filter named first in `through` on every element, the rest of `through` as its
/// arguments. Throws EngineError, and what the filter throws.
[[nodiscard]] Application map(const ListValue& list, const QString& text, const QStringList& through,
                              const Action& mapAction, const Context& context, bool runScripts);
/// Expands the references written in a text, refusing to run inside itself.
[[nodiscard]] Application evaluated(const QString& text, const Action& evalAction, const Context& context,
                                    bool runScripts);
/// The zone the arguments name, else the action's `dateZone`, else the machine's. Throws EngineError.
[[nodiscard]] QTimeZone zone(const QStringList& arguments, const Action& action);
/// The text without one final line break (CR LF, LF or CR).
[[nodiscard]] QString stripTrailingNewline(const QString& text);

// --- list and history kinds ---------------------------------------------------------------

/// The list a list kind works on: the one named by an "@" first argument, or the list at
/// hand; with the arguments left after it. Throws EngineError.
[[nodiscard]] ListOperand listOperand(const QStringList& arguments, const ListValue& atHand, const Context& context);
/// The position the arguments give, else the action's `listPosition`. Throws EngineError.
[[nodiscard]] std::int64_t index(const QStringList& arguments, const Action& action);
/// An earlier value of the entry the source denotes: `steps` back (1 when absent), 0 the
/// current, negative from the first value. Throws EngineError.
[[nodiscard]] QString undo(const std::optional<QString>& steps, const Reference& source, const Context& context);
/// The words recognised in the picture the source denotes. Throws EngineError.
[[nodiscard]] QString recognizedText(const Reference& source, const Context& context);

} // namespace qb::pipeline

// Each kind gets what the frame prepared and either gives back an application or throws.
namespace qb::pipeline::kinds {

/// One filter step as every kind sees it.
struct Step {
    const Action& action;
    /// The value so far.
    const QString& text;
    /// The list handed in, or the text's lines.
    const ListValue& atHand;
    /// Already expanded by the evaluator.
    const QStringList& arguments;
    const Context& context;
    bool runScripts;

    /// Every readable variable's text, for templates and scripts; made on first use, since
    /// most kinds never ask and a list map runs a frame per element.
    [[nodiscard]] const VariableMap& variables() const
    {
        if (!variableMap)
            variableMap = context.variableMap();
        return *variableMap;
    }

    mutable std::optional<VariableMap> variableMap = std::nullopt;
};

/// The list kinds and the kinds that read the entry a pipeline started from.
[[nodiscard]] bool isListOrHistoryKind(ActionKind kind);
[[nodiscard]] Application listOrHistoryKind(const Step& step);
/// Every other kind: those that turn one text into another.
[[nodiscard]] Application textKind(const Step& step);
/// The kinds that read, move and write dates: strftime, now, addTimeZone, toTimeZone, dateAdd.
[[nodiscard]] Application dateKind(const Step& step);

/// Whether the kind reads the entry the pipeline started from, and so may only run first.
[[nodiscard]] bool readsTheStartingEntry(ActionKind kind);

/// An application that gives a text and sets nothing else.
[[nodiscard]] Application withText(QString text);

/// The arguments joined with single spaces.
[[nodiscard]] QString joined(const QStringList& arguments);

} // namespace qb::pipeline::kinds
