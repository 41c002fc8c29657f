#pragma once

#include "engine/PipelineEvaluation.h"
#include "engine/VariableMap.h"
#include "models/Trigger.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

class SerialQueue;

/// Runs the user's triggers on each copied text, and single actions and pipeline text in the
/// background for the rest of the program. The background operations run one at a time on the
/// rules queue and answer on the main thread, in the order they were handed in; the synchronous
/// ones block their caller while scripts run and never belong on the main thread. Nothing here
/// throws: every failure is a message in the outcome.
class RulesEngine {
public:
    /// What a trigger or action run produced.
    struct Outcome {
        QString text;
        std::optional<ListValue> list;
        /// What produced the result, recorded as the source of the version it adds.
        std::optional<QString> source;
        QStringList errors;
        QStringList warnings;
        /// Values for the caller to store, in order.
        std::vector<pipeline::Assignment> assignments;
        /// An action asked that the entry the text came from be dropped.
        bool forgets = false;
        /// An action read a secret's text: the result is kept out of the history and goes on
        /// the clipboard marked concealed.
        bool madeFromSecret = false;
        std::optional<PasteShape> paste;
        /// Rich shapes that belong with `text`.
        std::optional<Formatting> formatting;

        bool operator==(const Outcome&) const = default;
    };

    // --- on the rules queue, answering on the main thread -------------------------------------

    /// The trigger walk over a copied text.
    static void processCopy(const QString& text, std::vector<Trigger> triggers, pipeline::Context context,
                            std::function<void(Outcome)> completion);
    /// One action on a text.
    static void applyAsync(Action action, const QString& text, pipeline::Context context,
                           std::function<void(Outcome)> completion);
    /// Pipeline text parsed and evaluated; its own destination is left out. Text that does not
    /// parse answers an empty text and the parse error's message as the one error.
    static void runAsync(const QString& pipeline, pipeline::Context context, bool runScripts,
                         std::function<void(pipeline::Outcome)> completion);
    /// What `runAsync` gives, and the pipeline's own destination for a caller that stores it.
    struct PipelineRun {
        pipeline::Outcome outcome;
        std::optional<pipeline::Destination> destination;
    };
    /// `runAsync`, handing back the destination too (none when the text does not parse).
    static void runAsyncToDestination(const QString& pipeline, pipeline::Context context, bool runScripts,
                                      std::function<void(PipelineRun)> completion);

    /// The serial queue every background run goes through, made on first use and kept for the
    /// whole process.
    [[nodiscard]] static SerialQueue& queue();

    // --- synchronous --------------------------------------------------------------------------

    /// Tests each enabled trigger with conditions in order against the text the triggers fired
    /// so far have left, and runs the actions of those that fire; a firing trigger that stops
    /// evaluation ends the walk.
    [[nodiscard]] static Outcome applyTriggers(const QString& text, const std::vector<Trigger>& triggers,
                                               const pipeline::Context& context);
    /// Whether the trigger's conditions hold for the text, whether or not it is switched on.
    [[nodiscard]] static bool evaluateConditions(const Trigger& trigger, const QString& text,
                                                 const VariableMap& variables);
    /// Runs one trigger's actions in order, each on what the one before left.
    [[nodiscard]] static Outcome apply(const Trigger& trigger, const QString& text,
                                       const std::optional<ListValue>& list, const pipeline::Context& context);
    /// Runs one action on a text.
    [[nodiscard]] static Outcome apply(const Action& action, const QString& text, const pipeline::Context& context);

    RulesEngine() = delete;

private:
    static bool holds(const TriggerCondition& condition, const QString& text, const VariableMap& variables);
};

} // namespace qb
