#pragma once

#include "engine/PipelineEvaluation.h"
#include "models/Action.h"


// The behaviours of the action kinds, run by Pipeline::apply once its frame has run. Each
// kind gets what the frame prepared and either gives back an application or throws.
namespace qb::pipelinekinds {

/// One filter step as every kind sees it.
struct Step {
    const Action& action;
    /// The value so far.
    const QString& text;
    /// The list handed in, or the text's lines.
    const ListValue& atHand;
    /// Already expanded by the evaluator.
    const QStringList& arguments;
    const Pipeline::Context& context;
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
[[nodiscard]] Pipeline::Application listOrHistoryKind(const Step& step);
/// Every other kind: those that turn one text into another.
[[nodiscard]] Pipeline::Application textKind(const Step& step);
/// The kinds that read, move and write dates: strftime, now, addTimeZone, toTimeZone, dateAdd.
[[nodiscard]] Pipeline::Application dateKind(const Step& step);

/// Whether the kind reads the entry the pipeline started from, and so may only run first.
[[nodiscard]] bool readsTheStartingEntry(ActionKind kind);

/// An application that gives a text and sets nothing else.
[[nodiscard]] Pipeline::Application withText(QString text);

/// The arguments joined with single spaces.
[[nodiscard]] QString joined(const QStringList& arguments);

} // namespace qb::pipelinekinds
