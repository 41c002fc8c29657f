/*
 * Builds the entries, actions and context that evaluation tests run against, and wraps the engine
 * calls they make. The entry and action helpers feed engineFixture(), which returns a new context
 * by value, so a test can change its copy without affecting another. run() takes pipeline text
 * through the parser and the evaluator, while applied() skips both and hands one named action to
 * pipeline::apply. engineErrorOf() turns a thrown EngineError into a value that can be compared.
 */
#pragma once

#include "engine/EngineError.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "models/Action.h"

#include <functional>
#include <optional>

// A small world for the evaluation tests: a history, variables (a list, a secret, a list whose
// elements look like references) and one action of each kind the tests run.
namespace qbtest {

using qb::Action;
using qb::ActionKind;
using qb::Entry;
using qb::ListValue;
namespace pipeline = qb::pipeline;

inline Entry textEntry(const QString& text, const QString& name = {})
{
    Entry entry;
    entry.name = name;
    // Relies on a new Entry already holding one version; front() on an empty container would be
    // undefined behaviour.
    entry.versions.front().value = text;
    return entry;
}

// Fills both forms of the value: {"a", "b"} gives the text "a\nb" and a list of two elements. Keep
// them in step, since a read can return the two together.
inline Entry listEntry(const QString& name, const QStringList& elements)
{
    Entry entry = textEntry(elements.join(u'\n'), name);
    entry.versions.front().list = ListValue{elements};
    return entry;
}

/// An entry whose values were, oldest first, the given texts.
inline Entry entryWithValues(const QStringList& oldestFirst, const QString& name = {})
{
    // Needs at least one text, as front() is called before any check. The oldest text fills the
    // version a new entry starts with, and the rest are added in order, so the newest goes in
    // last.
    Entry entry = textEntry(oldestFirst.front(), name);
    for (qsizetype i = 1; i < oldestFirst.size(); ++i)
        entry.addVersion(qb::EntryVersion{.value = oldestFirst[i]});
    return entry;
}

// A missing value and an empty string for the words stay distinct, because the optional is stored
// as it came.
inline Entry imageEntry(std::optional<QString> words)
{
    Entry entry;
    entry.versions.front().image = qb::StoredImage{u"public.png"_qs, u"abc.png"_qs, 10, 1, 1, std::move(words)};
    return entry;
}

// The adjust callback runs last, so it can override the name and kind as well as fill the other
// fields.
inline Action action(const QString& keyword, ActionKind kind, const std::function<void(Action&)>& adjust = {})
{
    Action made;
    made.name = keyword;
    made.kind = kind;
    // Calling an empty std::function throws std::bad_function_call, so the default has to be
    // skipped.
    if (adjust)
        adjust(made);
    return made;
}

inline Action scriptAction(const QString& keyword, const QString& script, bool allowsLivePreview = false)
{
    // Capturing by reference is sound here because action() calls the lambda before it returns and
    // does not keep it.
    return action(keyword, ActionKind::script, [&](Action& a) {
        a.script = script;
        a.allowsLivePreview = allowsLivePreview;
    });
}

inline Action pipelineAction(const QString& keyword, const QString& pipeline)
{
    return action(keyword, ActionKind::pipeline, [&](Action& a) { a.pipeline = pipeline; });
}

inline pipeline::Context engineFixture()
{
    pipeline::Context context;
    context.history = {entryWithValues({u"first"_qs, u"second"_qs, u"newest"_qs}), textEntry(u"middle"_qs),
                       textEntry(u"oldest"_qs)};
    // Tests look these up by name. The elements of "tricky" hold "$(", "$v" and "$!pin", so a
    // result shows whether element text was taken literally or run again.
    context.variables = {
        textEntry(u"Ada"_qs, u"name"_qs),
        listEntry(u"chores"_qs, {u"dishes"_qs, u"laundry"_qs, u"bins"_qs}),
        textEntry(u""_qs, u"!pin"_qs),
        listEntry(u"tricky"_qs, {u"$(\"a\" > $v)"_qs, u"$!pin"_qs, u"c"_qs}),
    };
    // A test that needs the value of "!pin" has to replace this access mode first.
    context.secrets = pipeline::Context::SecretAccess::locked();
    // Keywords need not match their kind: "ev" is eval and "when" is now. "self" names itself,
    // "inner-sh" reaches a script through a pipeline, and "live" prints its first argument instead
    // of copying its input.
    context.actions = {
        action(u"sfx"_qs, ActionKind::concat, [](Action& a) { a.concatText = u"!"_qs; }),
        action(u"x"_qs, ActionKind::concat),
        action(u"plain"_qs, ActionKind::plainText),
        action(u"html"_qs, ActionKind::html),
        action(u"forget"_qs, ActionKind::forget),
        action(u"undo"_qs, ActionKind::undo),
        action(u"ocr"_qs, ActionKind::ocr),
        action(u"split"_qs, ActionKind::split),
        action(u"join"_qs, ActionKind::join),
        action(u"item"_qs, ActionKind::listItem),
        action(u"continue"_qs, ActionKind::listContinue),
        action(u"reverse"_qs, ActionKind::listReverse),
        action(u"from"_qs, ActionKind::listFrom),
        action(u"each"_qs, ActionKind::listMap),
        action(u"ev"_qs, ActionKind::eval),
        action(u"when"_qs, ActionKind::now),
        scriptAction(u"sh"_qs, u"cat"_qs),
        scriptAction(u"warn"_qs, u"echo careful >&2; cat"_qs),
        scriptAction(u"live"_qs, u"printf '%s?' \"$1\""_qs, true),
        pipelineAction(u"wrap"_qs, u"| sfx"_qs),
        pipelineAction(u"store"_qs, u"| sfx > $made"_qs),
        pipelineAction(u"self"_qs, u"| self"_qs),
        pipelineAction(u"inner-sh"_qs, u"| sh"_qs),
        action(u"guarded"_qs, ActionKind::concat, [](Action& a) {
            a.pattern = u"left over: !pin"_qs;
            a.concatText = u"+"_qs;
        }),
    };
    return context;
}

/// Parses and evaluates; a text that does not parse fails the test.
inline pipeline::Outcome run(const QString& pipeline, const pipeline::Context& context = engineFixture(),
                             bool runScripts = true)
{
    // The default context is built anew for each call, so nothing carries over from one run to the
    // next.
    return pipeline::evaluate(pipeline::parse(pipeline), context, runScripts);
}

inline const Action& actionNamed(const pipeline::Context& context, const QString& keyword)
{
    // The keyword must exist in the context, since the lookup result is dereferenced unchecked.
    // The reference points into that context, which has to outlive it.
    return *Action::named(context.actions, keyword);
}

/// Runs one action as a filter, as the evaluator would.
inline pipeline::Application applied(const QString& keyword, const QString& text, const QStringList& arguments = {},
                                     const pipeline::Context& context = engineFixture(),
                                     const std::optional<ListValue>& list = std::nullopt)
{
    // The helper takes the list last so that it can be left out, whereas apply wants it before the
    // arguments. A default context lives until this call ends, which keeps the action reference
    // valid.
    return pipeline::apply(actionNamed(context, keyword), text, list, arguments, context, true);
}

/// The EngineError a call throws, or nothing.
template <class F> std::optional<qb::EngineError> engineErrorOf(F&& call)
{
    // Other exception types pass through to the test framework, so an unexpected failure is not
    // mistaken for "nothing thrown".
    try {
        call();
    } catch (const qb::EngineError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace qbtest
