/*
 * Runs a parsed pipeline in two stages, the source and then the filters in order, gathering
 * everything into one Outcome. The functions call one another in a circle: evaluate expands quoted
 * text, list items and filter arguments with expand, expand hands each "$( … )" to substitution,
 * and substitution parses the inner text and calls evaluate again. Results come back up as an
 * Expansion, which fold merges into the outer Outcome, and a per-thread depth count bounds the
 * circle. Errors and waits travel as fields of these results, while values to store and entries to
 * forget are only recorded.
 */
#include "engine/EngineError.h"
#include "engine/PipelineDiagnostics.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineKinds.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"
#include "engine/PipelineStop.h"
#include "util/Text.h"

#include <exception>
#include <iterator>
#include <utility>

namespace qb::pipeline {

namespace {

using namespace scan;

/// Takes a step's assignments and its warnings, with `prefix` in front of each warning.
template <class Step> void takeStores(Outcome& outcome, Step& step, const QString& prefix)
{
    // Moved out of the step, so its assignments must not be used afterwards. They join those
    // already gathered, which keeps the order in which they were made.
    std::move(step.assignments.begin(), step.assignments.end(), std::back_inserter(outcome.assignments));
    for (const QString& warning : step.warnings)
        outcome.warnings.append(prefix + warning);
}

/// Takes what a step waits for, a secret before a filter; answers whether it waits.
template <class Step> bool takeWait(Outcome& outcome, Step& step)
{
    // Only one of the two is recorded, so an outcome filled here waits for a single thing at a
    // time.
    if (step.pendingSecret)
        outcome.pendingSecret = std::move(step.pendingSecret);
    else if (step.pendingFilter)
        outcome.pendingFilter = std::move(step.pendingFilter);
    else
        return false;
    return true;
}

/// Folds one expansion into the outcome; answers whether the run stops. `prefix` goes in front
/// of its warnings and its error.
bool fold(Outcome& outcome, Expansion expansion, const QString& prefix)
{
    // Assignments, warnings and the wish to forget are taken before the error is looked at, so
    // what the expansion had gathered is still reported when the run stops on it. The answer true
    // means stop, the opposite of readSource and runFilter.
    takeStores(outcome, expansion, prefix);
    if (expansion.forgets) {
        outcome.forgets = true;
        // The first entry named by an expansion stays; later expansions do not replace it.
        if (!outcome.forgottenEntry)
            outcome.forgottenEntry = expansion.forgottenEntry;
    }
    if (!expansion.errors.isEmpty()) {
        // An expansion may carry several errors, but an outcome holds at most one, so only the
        // first is passed on.
        outcome.errors.append(prefix + expansion.errors.first());
        return true;
    }
    return takeWait(outcome, expansion);
}

/// Expands one text and folds it; the text, or nothing when the run stops.
std::optional<QString> expandInto(Outcome& outcome, QStringView text, const Context& context,
                                  bool runScripts, const QString& prefix)
{
    Expansion expansion = pipeline::expand(text, context, runScripts);
    // Copied before the expansion is moved into fold, which would otherwise take the text away
    // with it.
    QString expanded = expansion.text;
    if (fold(outcome, std::move(expansion), prefix))
        return std::nullopt;
    return expanded;
}

/// The source stage; answers whether the run goes on.
bool readSource(const Expression& expression, const Context& context, bool runScripts,
                Outcome& outcome)
{
    const Reference& source = expression.source;
    // Elements are expanded from left to right, and the first one that stops the run leaves both
    // text and list unset. The list keeps one element per item written, even if an expanded item
    // holds a line break of its own.
    if (const auto* literal = source.as<Reference::ListLiteral>()) {
        QStringList elements;
        for (const QString& item : literal->elements) {
            const auto element = expandInto(outcome, item, context, runScripts, {});
            if (!element)
                return false;
            elements.append(*element);
        }
        outcome.text = elements.join(u'\n');
        outcome.list = ListValue{elements};
        return true;
    }
    if (const auto* quoted = source.as<Reference::Literal>()) {
        const auto text = expandInto(outcome, quoted->text, context, runScripts, {});
        if (!text)
            return false;
        outcome.text = *text;
        return true;
    }
    // The inner pipeline comes back as plain text, so a list it reached is not a list here.
    if (const auto* substitution = source.as<Reference::Substitution>()) {
        Expansion expansion = pipeline::substitution(substitution->text, context, runScripts);
        QString text = expansion.text;
        if (fold(outcome, std::move(expansion), {}))
            return false;
        outcome.text = text;
        return true;
    }
    if (auto value = context.read(source)) {
        outcome.text = value->text;
        outcome.list = std::move(value->list);
        return true;
    }
    // Asked only after the read gave nothing, so that a locked secret makes the run wait instead
    // of failing as an unknown reference.
    if (const auto secret = context.lockedSecret(source)) {
        outcome.pendingSecret = secret;
        return false;
    }
    // Here reading nothing is no failure: the run goes on with an empty text and the first filter
    // supplies its own.
    if (pipeline::startsWithoutReading(expression, context) || pipeline::startsByReadingAPicture(expression, context))
        return true;
    outcome = Outcome{};
    outcome.errors.append(pipeline::unknownReferenceMessage(source, context));
    return false;
}

/// Runs one filter step on the outcome; answers whether the run goes on.
bool runFilter(const Expression& expression, std::size_t position, const Context& context,
               bool runScripts, Outcome& outcome)
{
    const Filter& filter = expression.filters[position];
    const Action* action = Action::named(context.actions, filter.name);
    if (!action) {
        outcome.errors.append(QStringLiteral("No filter named ") + text::curlyQuoted(filter.name) + u'.');
        return false;
    }
    // Messages and the applied list use the action's own name, not the filter's name as written.
    const QString& keyword = action->name;
    const QString prefix = keyword + QStringLiteral(": ");
    // Such an action works on the entry the pipeline starts from, so it is accepted as the first
    // filter only; after another filter the text is no longer that entry's.
    if (position > 0 && kinds::readsTheStartingEntry(action->kind)) {
        outcome.errors.append(prefix + EngineError::undoIsNotAStep(keyword).errorDescription());
        return false;
    }

    // Arguments are expanded when their filter is reached, after the earlier filters have run. One
    // that fails or waits stops the run before the action is applied.
    QStringList arguments;
    for (const QString& argument : filter.arguments) {
        const auto expanded = expandInto(outcome, argument, context, runScripts, prefix);
        if (!expanded)
            return false;
        arguments.append(*expanded);
    }

    Application application;
    try {
        // What the action throws becomes the run's one error. The outcome's text and list are
        // still those from before the filter, since they change only in takeValue further down.
        application = pipeline::apply(*action, outcome.text, outcome.list, arguments, context, runScripts);
    } catch (const std::exception& error) {
        outcome.errors.append(prefix + EngineError::messageOf(error));
        return false;
    }

    takeStores(outcome, application, prefix);
    // A filter that waits did none of its work: the text stays what it was before it.
    if (takeWait(outcome, application))
        return false;

    // Reached only when the filter did its work, so the applied list names no filter that failed
    // or waited.
    takeValue(outcome, application);
    outcome.applied.append(keyword);

    if (application.forgets)
        pipeline::markForgotten(expression.source, outcome, context);
    if (application.paste) {
        // The last filter to choose a shape wins. The entry is set anew with it, and cleared when
        // the source denotes no entry, so the two always belong together.
        outcome.paste = application.paste;
        const Entry* entry = context.entry(expression.source);
        outcome.pasteSource = entry ? std::optional(entry->id) : std::nullopt;
    }
    return true;
}

/// How many substitutions are running on this thread, one inside the other.
thread_local int substitutionDepth = 0;

// Counts one level for as long as it lives, so every way out of substitution, an early return or
// an exception included, takes its level off again. It cannot be copied, because a copy would
// count down without having counted up.
struct DepthGuard {
    DepthGuard() { ++substitutionDepth; }
    ~DepthGuard() { --substitutionDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

/// Appends what a name written in text stands for, or the name as written.
void appendResolved(Expansion& expansion, QStringView name, QStringView written,
                    const Context& context)
{
    // The written form is passed in with its sigil and braces, so an unknown "${na}" stays "${na}"
    // and does not turn into "$na".
    const auto text = pipeline::resolved(name, context, expansion.pendingSecret);
    expansion.text += text ? *text : written.toString();
}

Outcome evaluateHere(const Expression& expression, const Context& context, bool runScripts)
{
    // Works on a copy, so that setting the source of this pipeline does not change the context of
    // the one around it. A substitution inside an argument gets this copy and sets its own source
    // in the same way.
    Context here = context;
    here.source = expression.source;
    Outcome outcome;
    if (!readSource(expression, here, runScripts, outcome))
        return outcome;
    // Added once, after the source was read and before any filter runs, so it is there even if a
    // filter stops the run, but not when the source does.
    if (auto warning = precedenceWarning(expression.filters, here.actions))
        outcome.warnings.append(*warning);
    for (std::size_t position = 0; position < expression.filters.size(); ++position) {
        // A stop is noticed between filters; this check does not break off a filter already at
        // work.
        if (isStopped()) {
            outcome.errors.append(RunStopped::message);
            return outcome;
        }
        if (!runFilter(expression, position, here, runScripts, outcome))
            return outcome;
    }
    // Checked after the last filter, since any filter may make or drop the list. In a substitution
    // this error also keeps the value from becoming an assignment.
    if (expression.destination && !expression.destination->isList && outcome.list)
        outcome.errors.append(
            EngineError::aListIsNotOneValue(expression.destination->name, outcome.list->elements.size())
                .errorDescription());
    return outcome;
}

} // namespace

Outcome evaluate(const Expression& expression, const Context& context, bool runScripts)
{
    Outcome outcome = evaluateHere(expression, context, runScripts);
    // Set after the run and on the caller's context, for runs that stopped early as well.
    outcome.madeFromSecret = context.secretReads.any();
    return outcome;
}

// Goes through the text once from left to right. What a name or a substitution gives is added to
// the result and not scanned again, so a "$" inside a value stays as it is. A "$" at the very end
// stands for itself, and "a$$b" gives "a$b".
Expansion expand(QStringView text, const Context& context, bool runScripts)
{
    Expansion result;
    const QStringList c = characters(text);
    for (qsizetype i = 0; i < c.size();) {
        if (c[i] != u"$" || i + 1 == c.size()) {
            result.text += c[i++];
            continue;
        }
        if (c[i + 1] == u"$") {
            result.text += u'$';
            i += 2;
            continue;
        }
        if (c[i + 1] == u"(") {
            const auto close = closingParenthesis(c, i + 1);
            // With no closing parenthesis the rest is kept as written, "$(" included, and the scan
            // ends. An open "${" is treated alike.
            if (!close) {
                result.text += join(c, i, c.size());
                break;
            }
            Expansion inner = substitution(join(c, i + 2, *close), context, runScripts);
            result.text += inner.text;
            std::move(inner.assignments.begin(), inner.assignments.end(), std::back_inserter(result.assignments));
            result.warnings += inner.warnings;
            result.errors += inner.errors;
            // The first wait found is kept. Later substitutions still run, and their assignments,
            // warnings and errors are added.
            if (!result.pendingFilter)
                result.pendingFilter = inner.pendingFilter;
            if (!result.pendingSecret)
                result.pendingSecret = inner.pendingSecret;
            if (inner.forgets) {
                result.forgets = true;
                if (!result.forgottenEntry)
                    result.forgottenEntry = inner.forgottenEntry;
            }
            i = *close + 1;
            continue;
        }
        if (c[i + 1] == u"{") {
            qsizetype close = i + 2;
            while (close < c.size() && c[close] != u"}")
                ++close;
            if (close == c.size()) {
                result.text += join(c, i, c.size());
                break;
            }
            const QString name = join(c, i + 2, close);
            appendResolved(result, name, QStringLiteral("${") + name + u'}', context);
            i = close + 1;
            continue;
        }
        const qsizetype end = bareNameEnd(c, i + 1);
        // No name starts after the "$", as in "$ 5", so it is plain text. Moving on by one
        // character keeps the loop from standing still.
        if (end == i + 1) {
            result.text += c[i++];
            continue;
        }
        const QString name = join(c, i + 1, end);
        appendResolved(result, name, u'$' + name, context);
        i = end;
    }
    return result;
}

Expansion substitution(const QString& inner, const Context& context, bool runScripts)
{
    Expansion expansion;
    const QString prefix = QStringLiteral("$(") + inner + QStringLiteral("): ");
    // Copied texts reach here through eval, so the nesting is the sender's to choose: each level
    // costs stack and a scan of the whole inner text, and thousands of them overflow the stack.
    if (substitutionDepth >= maxSubstitutionDepth) {
        expansion.errors.append(prefix + EngineError::nestedTooDeep(maxSubstitutionDepth).errorDescription());
        return expansion;
    }
    const DepthGuard guard;
    Expression expression;
    try {
        expression = parse(inner);
    } catch (const ParseError& error) {
        expansion.errors.append(prefix + error.description());
        return expansion;
    }
    Outcome outcome = evaluate(expression, context, runScripts);
    // Copied and not moved, because the text is needed again below when there is a destination.
    // The applied keywords, paste shape and formatting of the inner run are not passed on.
    expansion.text = outcome.text;
    expansion.assignments = std::move(outcome.assignments);
    expansion.warnings = std::move(outcome.warnings);
    expansion.pendingFilter = std::move(outcome.pendingFilter);
    expansion.pendingSecret = std::move(outcome.pendingSecret);
    expansion.forgets = outcome.forgets;
    expansion.forgottenEntry = outcome.forgottenEntry;
    // Each level puts its own text in front, so an error from deep inside names the substitutions
    // it came through, the outermost first. An error also means that nothing is stored in the
    // destination.
    if (!outcome.errors.isEmpty())
        expansion.errors.append(prefix + outcome.errors.first());
    else if (expression.destination)
        expansion.assignments.push_back({*expression.destination, Value{outcome.text, std::move(outcome.list)}});
    return expansion;
}

bool startsWithoutReading(const Expression& expression, const Context& context)
{
    // A text handed over is read like any other source, so this holds only without one. The test
    // for no filters also protects the look at the first filter below.
    if (!expression.source.as<Reference::Input>() || context.input || expression.filters.empty())
        return false;
    const Action* first = Action::named(context.actions, expression.filters.front().name);
    return first && first->kind == ActionKind::now;
}

bool startsByReadingAPicture(const Expression& expression, const Context& context)
{
    if (expression.filters.empty())
        return false;
    const Action* first = Action::named(context.actions, expression.filters.front().name);
    if (!first || first->kind != ActionKind::ocr)
        return false;
    // The kind of the filter is not enough: if the source denotes no entry, or one that is not a
    // picture, readSource reports the unknown reference.
    const Entry* entry = context.entry(expression.source);
    return entry && entry->isImage();
}

void markForgotten(const Reference& source, Outcome& outcome, const Context& context)
{
    // Set before the source is looked at, so a run on a variable still says that forgetting was
    // asked, without naming an entry for it. An entry found below replaces one that fold took from
    // a substitution.
    outcome.forgets = true;
    // A variable read by the pipeline is never dropped: only history entries are forgotten.
    if (!source.as<Reference::Index>() && !source.as<Reference::Input>())
        return;
    if (const Entry* entry = context.entry(source))
        outcome.forgottenEntry = entry->id;
}

} // namespace qb::pipeline
