/*
 * Decides which triggers fire on a text and runs their actions, and also runs single actions and
 * pipeline text in the background. The asynchronous calls move their arguments into a job on one
 * serial queue, call the synchronous code there and post the result to the application's thread. A
 * walk hands each trigger the text and list left by the one before and gathers messages,
 * assignments and flags in one outcome. An outcome without a source marks a trigger that stopped
 * at a locked secret, so the walk depends on that field being set in every other case.
 */
#include "engine/RulesEngine.h"

#include "engine/EngineError.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "engine/Regex.h"
#include "engine/RegexEngine.h"
#include "engine/ScriptRunner.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <iterator>
#include <utility>

namespace qb {

namespace {

const QString chevron = QStringLiteral(" \u203A ");

/// Why a run stopped at a secret the locked vault keeps.
QString waitsOn(const QString& secret)
{
    return QStringLiteral("waits on \u201C%1\u201D, which is locked — open the vault in Preferences → Variables.")
        .arg(secret);
}

/// The first locked secret the trigger's conditions name.
std::optional<QString> lockedSecretInConditions(const Trigger& trigger, const pipeline::Context& context)
{
    for (const TriggerCondition& condition : trigger.conditions)
        if (auto secret = context.lockedSecretNamedIn(condition.source))
            return secret;
    return std::nullopt;
}

// Moves the elements out and keeps what is already in the target. The source is left with
// moved-from values, so it must not be read afterwards.
template <class T> void appendAll(std::vector<T>& to, std::vector<T>& from)
{
    std::move(from.begin(), from.end(), std::back_inserter(to));
}

/// Hands a result to the main thread; never calls it from within the call that handed it in.
template <class Result> void deliver(std::function<void(Result)> completion, Result result)
{
    // Without an application object there is no event loop to answer on, so the result is dropped,
    // as it is when no completion was given.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !completion)
        return;
    // The application object as context makes the call run in its thread. The queued connection
    // defers it to the event loop even when the sender is already on that thread.
    QMetaObject::invokeMethod(
        application, [completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        },
        Qt::QueuedConnection);
}

/// Whether the pattern, with its "${name}" references filled in, finds a match; nothing when it
/// does not compile or runs out of time.
std::optional<bool> finds(const QString& pattern, const QString& text, const VariableMap& variables)
{
    // The result has three states. Callers must compare it with true or false, because testing it
    // like a bool would only tell whether the search could be carried out.
    const auto regex = Regex::compile(RegexEngine::expandVariables(pattern, variables));
    if (!regex)
        return std::nullopt;
    try {
        return regex->firstMatch(text).has_value();
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

} // namespace

SerialQueue& RulesEngine::queue()
{
    // Kept for the whole process: never stopped, never destroyed.
    static SerialQueue* const rules = new SerialQueue(identity::qualified(u".rules"), QThread::HighPriority);
    return *rules;
}

void RulesEngine::processCopy(const QString& text, std::vector<Trigger> triggers, pipeline::Context context,
                              std::function<void(Outcome)> completion)
{
    // The job owns its copies of the text, triggers and context, so the caller may change or drop
    // its own at once. It is mutable so that the completion can be moved on.
    queue().post([text, triggers = std::move(triggers), context = std::move(context),
                  completion = std::move(completion)]() mutable {
        deliver(std::move(completion), applyTriggers(text, triggers, context));
    });
}

void RulesEngine::applyAsync(Action action, const QString& text, pipeline::Context context,
                             std::function<void(Outcome)> completion)
{
    queue().post([action = std::move(action), text, context = std::move(context),
                  completion = std::move(completion)]() mutable {
        deliver(std::move(completion), apply(action, text, context));
    });
}

void RulesEngine::runAsync(const QString& pipeline, pipeline::Context context, bool runScripts,
                           std::function<void(pipeline::Outcome)> completion)
{
    runAsyncToDestination(pipeline, std::move(context), runScripts,
                          [completion = std::move(completion)](PipelineRun run) {
                              // The check is needed here because this wrapper is never empty
                              // itself, so the test in deliver() cannot notice that the caller's
                              // completion is.
                              if (completion)
                                  completion(std::move(run.outcome));
                          });
}

void RulesEngine::runAsyncToDestination(const QString& pipeline, pipeline::Context context, bool runScripts,
                                        std::function<void(PipelineRun)> completion)
{
    queue().post([pipeline, context = std::move(context), runScripts, completion = std::move(completion)]() mutable {
        PipelineRun run;
        try {
            const pipeline::Expression expression = pipeline::parse(pipeline);
            // Stored before evaluation, so the destination comes back even when the outcome
            // carries errors. A parse error skips both lines and leaves it unset.
            run.destination = expression.destination;
            run.outcome = pipeline::evaluate(expression, context, runScripts);
        } catch (const pipeline::ParseError& error) {
            run.outcome.errors.append(error.description());
        }
        deliver(std::move(completion), std::move(run));
    });
}

// Walks the triggers in order and merges what each fired one produced. Later triggers see the
// changed text and list but the same variables, so the order of the triggers matters for their
// conditions too.
RulesEngine::Outcome RulesEngine::applyTriggers(const QString& text, const std::vector<Trigger>& triggers,
                                                const pipeline::Context& context)
{
    Outcome walk;
    walk.text = text;
    QStringList fired;
    for (const Trigger& trigger : triggers) {
        if (!trigger.enabled || trigger.conditions.empty())
            continue;
        // Values assigned earlier in this walk are not among the variables: the caller stores
        // them only once the walk is over.
        // A condition naming a secret that cannot be read is not tested: a script would run
        // without it and a pattern would match without it.
        if (const std::optional<QString> secret = lockedSecretInConditions(trigger, context)) {
            walk.warnings.append(trigger.name + QStringLiteral(": ") + waitsOn(*secret));
            continue;
        }
        if (!evaluateConditions(trigger, walk.text, context.variableMap()))
            continue;
        Outcome outcome = apply(trigger, walk.text, walk.list, context);
        // Only the early return for a pending secret leaves the source empty. A trigger whose
        // actions all failed still has one and counts as fired.
        if (!outcome.source) {
            // The trigger waited on a locked secret: it did not fire and leaves nothing behind.
            walk.errors += outcome.errors;
            walk.warnings += outcome.warnings;
            continue;
        }
        // Rich shapes are valid only for the text they came with. New ones replace the old, a
        // changed text without new ones discards them, and an unchanged text keeps them.
        if (outcome.formatting)
            walk.formatting = std::move(outcome.formatting);
        else if (outcome.text != walk.text)
            walk.formatting.reset();
        walk.text = std::move(outcome.text);
        // apply() starts from the walk's own list, so moving its result back loses nothing when no
        // action touched the list.
        walk.list = std::move(outcome.list);
        fired.append(trigger.name);
        walk.errors += outcome.errors;
        walk.warnings += outcome.warnings;
        // Appended in firing order, which the caller relies on when it stores them one after the
        // other.
        appendAll(walk.assignments, outcome.assignments);
        // Once one trigger asks for this, later ones cannot take it back. The paste shape below
        // works differently: the last trigger that sets one wins.
        walk.forgets = walk.forgets || outcome.forgets;
        if (outcome.paste)
            walk.paste = outcome.paste;
        // Reached only by a trigger that fired. One that was skipped, did not match or waited on a
        // secret does not end the walk.
        if (trigger.stopsEvaluation)
            break;
    }
    // With triggers "A" and "B" fired the source reads "A › B". It stays unset when none fired.
    if (!fired.isEmpty())
        walk.source = fired.join(chevron);
    // Asked after the loop, so that it can cover reads made by the actions of every trigger.
    walk.madeFromSecret = context.secretReads.any();
    return walk;
}

// Stops at the first condition that settles the answer, so scripts further down the list are not
// run once it is known.
bool RulesEngine::evaluateConditions(const Trigger& trigger, const QString& text, const VariableMap& variables)
{
    // Without this, a trigger with no conditions in "all" mode would pass through the last line
    // and fire on every text.
    if (trigger.conditions.empty())
        return false;
    for (const TriggerCondition& condition : trigger.conditions) {
        const bool passes = holds(condition, text, variables);
        if (trigger.matchMode == MatchMode::any && passes)
            return true;
        if (trigger.matchMode == MatchMode::all && !passes)
            return false;
    }
    // Getting here means no condition settled it: in "all" mode none failed, so the trigger holds,
    // and in "any" mode none passed.
    return trigger.matchMode == MatchMode::all;
}

bool RulesEngine::holds(const TriggerCondition& condition, const QString& text, const VariableMap& variables)
{
    switch (condition.kind) {
    case ConditionKind::regexMatch:
        // An empty result equals neither true nor false, so a pattern that runs out of time fails
        // this test and the negated one below alike.
        return finds(condition.source, text, variables) == true;
    case ConditionKind::regexNotMatch:
        // A pattern that does not compile fails this test too, although it matched nothing.
        return finds(condition.source, text, variables) == false;
    case ConditionKind::script:
        try {
            // The script passes with exit code 0. Any other code fails the condition, and so does
            // an EngineError, which is swallowed here without a message.
            return ScriptRunner::run(condition.source, text, {}, variables).exitCode == 0;
        } catch (const EngineError&) {
            return false;
        }
    }
    return false;
}

// Feeds each action the text and list in the outcome, which starts as a copy of the input. A
// missing or failing action adds an error and the chain goes on, while a locked secret gives up
// the whole trigger.
RulesEngine::Outcome RulesEngine::apply(const Trigger& trigger, const QString& text,
                                        const std::optional<ListValue>& list, const pipeline::Context& context)
{
    Outcome outcome;
    outcome.text = text;
    outcome.list = list;
    outcome.source = trigger.name;
    for (const QString& keyword : trigger.actionNames) {
        const Action* action = Action::named(context.actions, keyword);
        if (!action) {
            outcome.errors.append(trigger.name + QStringLiteral(": no action named \u201C") + keyword + u'\u201D');
            continue;
        }
        const QString prefix = trigger.name + chevron + action->name + QStringLiteral(": ");
        pipeline::Application application;
        try {
            // The result lands in a local first, so an exception leaves the outcome as the
            // previous action made it.
            application = pipeline::apply(*action, outcome.text, outcome.list, {}, context, true);
        } catch (const std::exception& error) {
            // The next action works on the text from before the one that failed.
            outcome.errors.append(prefix + EngineError::messageOf(error));
            continue;
        }
        if (application.pendingSecret) {
            // A fresh outcome with the original text and list throws away the assignments, flags
            // and warnings of the actions that already ran. Errors are kept, and the unset source
            // tells the walk that the trigger did not fire.
            Outcome waiting;
            waiting.text = text;
            waiting.list = list;
            waiting.errors = outcome.errors;
            waiting.warnings.append(trigger.name + chevron + action->name + QStringLiteral(": ")
                                    + waitsOn(*application.pendingSecret));
            return waiting;
        }
        // Must come before the next round, which reads its text and list from the outcome.
        takeValue(outcome, application);
        appendAll(outcome.assignments, application.assignments);
        for (const QString& warning : application.warnings)
            outcome.warnings.append(prefix + warning);
        outcome.forgets = outcome.forgets || application.forgets;
        if (application.paste)
            outcome.paste = application.paste;
    }
    outcome.madeFromSecret = context.secretReads.any();
    return outcome;
}

// Runs one action without a trigger around it. The source is set in every case here, so a caller
// cannot use it to detect failure: a locked secret and an exception both hand back the input text
// with an entry in the errors.
RulesEngine::Outcome RulesEngine::apply(const Action& action, const QString& text, const pipeline::Context& context)
{
    Outcome outcome;
    // The description is preferred as the recorded source, but messages use the name in either
    // case.
    outcome.source = action.description.isEmpty() ? action.name : action.description;
    const QString prefix = action.name + QStringLiteral(": ");
    try {
        pipeline::Application application = pipeline::apply(action, text, std::nullopt, {}, context, true);
        if (application.pendingSecret) {
            outcome.text = text;
            outcome.errors.append(prefix + waitsOn(*application.pendingSecret));
            return outcome;
        }
        outcome.text = std::move(application.text);
        outcome.list = std::move(application.list);
        outcome.assignments = std::move(application.assignments);
        outcome.forgets = application.forgets;
        outcome.paste = application.paste;
        outcome.formatting = std::move(application.formatting);
        for (const QString& warning : application.warnings)
            outcome.warnings.append(prefix + warning);
    } catch (const std::exception& error) {
        // Sets the input text again, so a failed action gives back what it was handed and not an
        // empty text.
        outcome.text = text;
        outcome.errors.append(prefix + EngineError::messageOf(error));
    }
    outcome.madeFromSecret = context.secretReads.any();
    return outcome;
}

} // namespace qb
