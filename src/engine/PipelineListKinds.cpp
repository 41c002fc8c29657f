/*
 * Carries out the list and history steps: each takes a step, finds the list or the entry it
 * concerns, and returns a new application or throws an EngineError. List steps mostly go through
 * listOperand, which takes an "@" argument off the front, and then read what is left as a position
 * or as a filter to map. History steps ignore the list at hand and look up the entry behind the
 * pipeline's source in the context. Positions may be negative, counting from the end.
 */
#include "engine/EngineError.h"
#include "engine/PipelineKinds.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"

#include <algorithm>

// The kinds that cut, join, pick from and deal out lists, and those that read the entry the
// pipeline started from rather than the text they are handed.

namespace qb::pipeline {

namespace kinds {

namespace {


// Sets the text and the list together, so a later step can read either: the text is the elements
// one to a line.
Application asList(QStringList elements)
{
    Application result;
    result.text = elements.join(u'\n');
    result.list = ListValue{std::move(elements)};
    return result;
}

/// Where an index counted from the end lands among `count` things; nothing outside them.
std::optional<std::int64_t> counted(std::int64_t index, std::int64_t count)
{
    // With a count of 3, -1 gives 2 and -3 gives 0, while -4 and 3 give nothing. With a count of 0
    // every index gives nothing.
    if (index < 0) {
        if (index < -count)
            return std::nullopt;
        index += count;
    }
    return index < count ? std::optional(index) : std::nullopt;
}

Application split(const Step& step)
{
    // The words are joined again, so a delimiter may contain a space. The argument comes first,
    // then the action's own delimiter; when both are empty the text is cut into lines.
    QString delimiter = joined(step.arguments);
    if (delimiter.isEmpty())
        delimiter = step.action.listDelimiter;
    if (delimiter.isEmpty())
        return asList(ListValue::lines(step.text).elements);
    // Empty pieces are kept: "a,,b" cut at "," has three elements, the middle one empty.
    return asList(step.text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive));
}

Application join(const Step& step)
{
    // The test is whether there are arguments, not whether they hold text. A quoted empty argument
    // therefore joins the elements with nothing between them, where split would fall back to the
    // action's setting.
    const QString separator = step.arguments.isEmpty() ? step.action.listSeparator : joined(step.arguments);
    return withText(step.atHand.elements.join(separator));
}

Application listItem(const Step& step)
{
    // The list argument is removed before the position is read, so "@names 2" looks for item 2 of
    // that list and a plain "2" for item 2 of the list at hand.
    const auto [list, rest] = pipeline::listOperand(step.arguments, step.atHand, step.context);
    const std::int64_t position = pipeline::index(rest, step.action);
    auto element = list.element(position);
    if (!element)
        throw EngineError::noSuchIndex(position, list.elements.size());
    return withText(std::move(*element));
}

Application listContinue(const Step& step)
{
    // Only the list is used here; the place to start comes from the context's progress, and
    // arguments left after the list are ignored.
    const ListValue list = pipeline::listOperand(step.arguments, step.atHand, step.context).list;
    const qsizetype start = list.indexCarryingOnFrom(step.context.listProgress);
    auto rest = list.itemsFrom(start);
    if (!rest)
        throw EngineError::noSuchIndex(start, list.elements.size());
    return asList(std::move(rest->elements));
}

Application listReverse(const Step& step)
{
    QStringList elements = pipeline::listOperand(step.arguments, step.atHand, step.context).list.elements;
    std::reverse(elements.begin(), elements.end());
    return asList(std::move(elements));
}

Application listFrom(const Step& step)
{
    const auto [list, rest] = pipeline::listOperand(step.arguments, step.atHand, step.context);
    const std::int64_t position = pipeline::index(rest, step.action);
    // The position is read as in listItem, but everything from there on is kept, as a list.
    auto from = list.itemsFrom(position);
    if (!from)
        throw EngineError::noSuchIndex(position, list.elements.size());
    return asList(std::move(from->elements));
}

Application listMap(const Step& step)
{
    // What is left after the list is the filter's name and its arguments, which is the form map
    // expects.
    const auto [list, rest] = pipeline::listOperand(step.arguments, step.atHand, step.context);
    return pipeline::map(list, step.text, rest, step.action, step.context, step.runScripts);
}

/// The reference the entry-reading kinds read: the pipeline's source, or the handed-over input.
Reference startingReference(const Step& step) { return step.context.source.value_or(Reference::input()); }

} // namespace

bool isListOrHistoryKind(ActionKind kind)
{
    // Keep this in step with the switch in listOrHistoryKind: a kind added here only would be
    // passed on to textKind there.
    switch (kind) {
    case ActionKind::split:
    case ActionKind::join:
    case ActionKind::listItem:
    case ActionKind::listContinue:
    case ActionKind::listReverse:
    case ActionKind::listFrom:
    case ActionKind::listMap:
    case ActionKind::undo:
    case ActionKind::ocr:
    case ActionKind::forget:
        return true;
    default:
        return false;
    }
}

Application listOrHistoryKind(const Step& step)
{
    switch (step.action.kind) {
    case ActionKind::split:
        return split(step);
    case ActionKind::join:
        return join(step);
    case ActionKind::listItem:
        return listItem(step);
    case ActionKind::listContinue:
        return listContinue(step);
    case ActionKind::listReverse:
        return listReverse(step);
    case ActionKind::listFrom:
        return listFrom(step);
    case ActionKind::listMap:
        return listMap(step);
    case ActionKind::undo:
        // Only the first argument counts as the number of steps; further ones are ignored.
        return withText(pipeline::undo(step.arguments.isEmpty() ? std::nullopt : std::optional(step.arguments.front()),
                                     startingReference(step), step.context));
    case ActionKind::ocr:
        return withText(pipeline::recognizedText(startingReference(step), step.context));
    case ActionKind::forget: {
        // Which entry is dropped is the evaluator's to settle; the text goes on unchanged.
        Application result = withText(step.text);
        result.forgets = true;
        return result;
    }
    default:
        return textKind(step);
    }
}

} // namespace kinds

ListOperand listOperand(const QStringList& arguments, const ListValue& atHand,
                                            const Context& context)
{
    // A first argument without "@" is not a list name, so it stays among the arguments for the
    // caller to read.
    if (arguments.isEmpty() || !arguments.front().startsWith(u'@'))
        return {atHand, arguments};
    const QString& first = arguments.front();
    std::optional<Reference> reference;
    // A malformed name is reported as a missing list, so callers see an EngineError and no
    // ParseError.
    try {
        reference = pipeline::reference(first);
    } catch (const ParseError&) {
        throw EngineError::noSuchList(first);
    }
    // "@names[2]" is well formed but denotes one item, which gets its own message. A written-out
    // list such as "@<a, b>" is refused by the check after it.
    if (const auto* item = reference->as<Reference::ListItem>())
        throw EngineError::itemIsNotAList(item->name, item->index);
    const auto* list = reference->as<Reference::List>();
    if (!list)
        throw EngineError::noSuchList(first);
    const auto value = context.read(*reference);
    if (!value)
        throw EngineError::noSuchList(list->name);
    // A value stored as plain text is read as a list of its lines.
    return {value->list ? *value->list : ListValue::lines(value->text), arguments.mid(1)};
}

std::int64_t index(const QStringList& arguments, const Action& action)
{
    // The words left are read as one number; blank arguments give way to the action's own
    // position, and either must be an integer.
    QString position = scan::trim(kinds::joined(arguments));
    if (position.isEmpty())
        position = action.listPosition;
    const auto value = scan::integerValue(position);
    if (!value)
        throw EngineError::notAnIndex(position);
    return *value;
}

QString undo(const std::optional<QString>& steps, const Reference& source, const Context& context)
{
    // Absent and blank steps both mean 1.
    const QString stepsText = steps ? scan::trim(*steps) : QString();
    std::int64_t count = 1;
    if (!stepsText.isEmpty()) {
        const auto value = scan::integerValue(stepsText);
        if (!value)
            throw EngineError::undoNeedsANumber(stepsText);
        count = *value;
    }
    const Entry* entry = context.entry(source);
    if (!entry)
        throw EngineError::undoHasNoEntry();
    const auto versions = std::int64_t(entry->versions.size());
    // Version 0 is the current value and the last one the oldest. With three versions, 1 gives the
    // previous value, -1 the oldest, and 3 is too far back. An entry with a single version has
    // nothing at the default of 1.
    const auto at = kinds::counted(count, versions);
    if (!at)
        throw EngineError::undoIsTooFarBack(entry->undoLabel(), versions);
    const EntryVersion& version = entry->versions[std::size_t(*at)];

    // For a source like "@names[1]" the item is taken from the earlier version of the list, so the
    // index has to exist in that version, not in today's.
    if (const auto* item = source.as<Reference::ListItem>()) {
        const ListValue elements = version.list ? *version.list : ListValue::lines(version.value);
        const auto element = kinds::counted(item->index, elements.elements.size());
        if (!element)
            throw EngineError::noSuchIndex(item->index, elements.elements.size());
        return elements.elements[*element];
    }
    return version.value;
}

QString recognizedText(const Reference& source, const Context& context)
{
    const Entry* entry = context.entry(source);
    if (!entry)
        throw EngineError::ocrHasNoEntry();
    // This check has to come before the image is dereferenced below.
    if (!entry->isImage())
        throw EngineError::ocrHasNoImage();
    const auto& words = entry->current().image->text;
    // No words yet and empty words are different answers: the first means the picture is still
    // being read, the second that no text was found in it.
    if (!words)
        throw EngineError::ocrIsStillReading();
    if (words->isEmpty())
        throw EngineError::ocrFoundNothing();
    return *words;
}

} // namespace qb::pipeline
