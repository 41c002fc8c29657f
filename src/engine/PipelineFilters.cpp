/*
 * Runs one filter over the elements of a list, expands a text under a recursion guard, settles a
 * date's zone and drops a final line break. The first two fold what the nested run gives back,
 * such as assignments, warnings and pending work, into one application, and hand the original text
 * back while a secret or filter is still pending. Nothing is kept between calls: a guard against
 * recursion travels in the context, and a bad name ends the call with an EngineError.
 */
#include "engine/EngineError.h"
#include "engine/PipelineKinds.h"
#include "engine/PipelineScan.h"
#include "engine/PipelineStop.h"
#include "util/DateValue.h"

#include <QSet>
#include <QTimeZone>

#include <iterator>

// The helpers some action kinds share: dealing a list through another filter, expanding the
// references a text holds, choosing a date kind's zone and trimming a program's final line break.

namespace qb::pipeline {

Application map(const ListValue& list, const QString& text, const QStringList& through,
                                    const Action& mapAction, const Context& context, bool runScripts)
{
    // The checks stand before the loop, so a missing, unknown or unsuitable filter fails even when
    // the list is empty.
    if (through.isEmpty())
        throw EngineError::mapNeedsAFilter(mapAction.name);
    const Action* target = Action::named(context.actions, through.front());
    if (!target)
        throw EngineError::mapHasNoSuchFilter(through.front());
    if (kinds::readsTheStartingEntry(target->kind))
        throw EngineError::undoIsNotAStep(target->name);
    const QStringList arguments = through.mid(1);

    Application result;
    QSet<QString> seenWarnings;
    QStringList results;
    for (const QString& element : list.elements) {
        stopIfAsked();
        Application each = apply(*target, element, std::nullopt, arguments, context, runScripts);
        std::move(each.assignments.begin(), each.assignments.end(), std::back_inserter(result.assignments));
        for (const QString& warning : each.warnings) {
            // The same warning from several elements is reported once, under the filter's name.
            const QString prefixed = target->name + QStringLiteral(": ") + warning;
            if (!seenWarnings.contains(prefixed)) {
                seenWarnings.insert(prefixed);
                result.warnings.append(prefixed);
            }
        }
        // One pending element ends the whole map. The original text goes back instead of the
        // partial results, while assignments and warnings gathered so far stay in the result.
        if (each.pendingSecret || each.pendingFilter) {
            result.text = text;
            result.pendingSecret = std::move(each.pendingSecret);
            if (each.pendingFilter)
                result.pendingFilter = mapAction.name + QStringLiteral(" \u203A ") + *each.pendingFilter;
            return result;
        }
        result.forgets = result.forgets || each.forgets;
        // With several pastes the last element's wins.
        if (each.paste)
            result.paste = each.paste;
        results.append(std::move(each.text));
    }
    // Text and list carry the same results, but a result that holds a line break stays one element
    // of the list.
    result.text = results.join(u'\n');
    result.list = ListValue{results};
    return result;
}

Application evaluated(const QString& text, const Action& evalAction, const Context& context,
                                          bool runScripts)
{
    // Without the guard, a text whose "$( … )" calls this same action would nest without end.
    if (context.running.contains(evalAction.name))
        throw EngineError::pipelineRecursed(evalAction.name);
    // The name is added to a copy, so the caller's context is unchanged and the same action may
    // run again in a later step.
    Context inner = context;
    inner.running.append(evalAction.name);
    Expansion expansion = expand(text, inner, runScripts);
    if (!expansion.errors.isEmpty())
        throw EngineError::pipelineFailed(expansion.errors.first());

    Application result;
    result.assignments = std::move(expansion.assignments);
    result.warnings = std::move(expansion.warnings);
    result.forgets = expansion.forgets;
    // A pending secret takes precedence over a pending filter.
    if (expansion.pendingSecret)
        result.pendingSecret = std::move(expansion.pendingSecret);
    else if (expansion.pendingFilter)
        result.pendingFilter = std::move(expansion.pendingFilter);
    result.text = result.pendingSecret || result.pendingFilter ? text : expansion.text;
    return result;
}

QTimeZone zone(const QStringList& arguments, const Action& action)
{
    // Blank arguments count as none. A name that is given but unknown throws instead of falling
    // back to the machine's zone.
    QString name = scan::trim(kinds::joined(arguments));
    if (name.isEmpty())
        name = scan::trim(action.dateZone);
    if (name.isEmpty())
        return QTimeZone::systemTimeZone();
    auto zone = DateValue::zone(name);
    if (!zone)
        throw EngineError::unknownTimeZone(name);
    return std::move(*zone);
}

QString stripTrailingNewline(const QString& text)
{
    // CR LF has to be tested first, or "a\r\n" would lose only its LF and keep the CR. A text
    // ending in two line breaks keeps one.
    if (text.endsWith(QStringLiteral("\r\n")))
        return text.chopped(2);
    if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        return text.chopped(1);
    return text;
}

} // namespace qb::pipeline
