/*
 * Words two messages for the user: why a reference gave nothing, and how a pipeline that mixes
 * arithmetic steps is grouped. unknownReferenceMessage() expects that Context::read() has already
 * come back empty for the same reference and context, and finds the cause by elimination.
 * precedenceWarning() looks only at the filters and the actions they name, and runs nothing.
 */
#include "engine/PipelineDiagnostics.h"

#include "engine/EngineError.h"
#include "engine/PipelineContext.h"
#include "models/Action.h"
#include "util/NumberValue.h"
#include "util/Text.h"

// The pipeline language's most common confusions, put into words for the user.

namespace qb::pipeline {

namespace {

QString notAList(const QString& name)
{
    if (text::isAllNumbers(name))
        return u'@' + name + QStringLiteral(" is a clipboard position, not a list.");
    return QStringLiteral("No list named ") + text::curlyQuoted(name) + u'.';
}

} // namespace

QString unknownReferenceMessage(const Reference& reference, const Context& context)
{
    if (const auto* r = reference.as<Reference::Index>()) {
        const QString token = u'$' + QString::number(r->position);
        const auto count = std::int64_t(context.history.size());
        if (r->position <= 0)
            return token + QStringLiteral(" is not a clipboard item — they start at $1.");
        // For $5 with three entries this gives "$5 is past the end of the history (3 items)."
        if (r->position > count)
            return token + QStringLiteral(" is past the end of the history (") + QString::number(count)
                + (count == 1 ? QStringLiteral(" item).") : QStringLiteral(" items)."));
        // The position is in range here, so an image is the one cause left for read() to have
        // given nothing. For a readable entry the message would be untrue.
        return token + QStringLiteral(" is an image — filters read text. ocr reads the words in one.");
    }
    if (const auto* r = reference.as<Reference::Name>()) {
        if (text::isAllNumbers(r->name))
            return u'$' + r->name + QStringLiteral(" is a clipboard position, not a variable.");
        // A locked secret is not told apart from an unknown name here; lockedSecret() answers that
        // question.
        return QStringLiteral("No variable named ") + text::curlyQuoted(r->name) + u'.';
    }
    if (const auto* r = reference.as<Reference::List>())
        return notAList(r->name);
    if (const auto* r = reference.as<Reference::ListItem>()) {
        // If the list itself can be read, the index must be at fault, and the message gets the
        // list's real size.
        const auto whole = text::isAllNumbers(r->name) ? std::nullopt : context.read(Reference::list(r->name));
        if (!whole)
            return notAList(r->name);
        return EngineError::noSuchIndex(r->index, whole->list ? whole->list->elements.size() : 0).errorDescription();
    }
    if (reference.as<Reference::Input>()) {
        // Input that was handed over would have been read, so the cause lies in the history: its
        // newest entry is an image, or it has none.
        if (!context.history.empty() && context.history.front().isImage())
            return QStringLiteral("The clipboard holds an image — filters read text. ocr reads the words in one.");
        return QStringLiteral("There is nothing to read: the clipboard history is empty.");
    }
    return {};
}

std::optional<QString> precedenceWarning(const std::vector<Filter>& filters, const std::vector<Action>& actions)
{
    struct Step {
        QString op;
        QString operand;
    };
    std::vector<Step> steps;
    bool multiplies = false;
    bool adds = false;
    for (const Filter& filter : filters) {
        const Action* action = Action::named(actions, filter.name);
        // Steps that are not arithmetic are left out of the expression shown to the user.
        if (!action || action->kind != ActionKind::arithmetic)
            continue;
        const auto op = json::fromRawValue<NumberValue::Operator>(action->arithmeticOperator);
        if (!op)
            continue;
        const QString written = filter.arguments.join(u' ');
        // Arguments written at the filter take the place of the action's own operand.
        steps.push_back({action->arithmeticOperator, written.isEmpty() ? action->arithmeticOperand : written});
        const bool scales = *op == NumberValue::Operator::multiply || *op == NumberValue::Operator::divide;
        multiplies = multiplies || scales;
        adds = adds || !scales;
    }
    // One step sets only one of the two flags, so getting past this line means at least two steps,
    // and the bracket count below, size minus one, cannot go negative.
    if (!multiplies || !adds)
        return std::nullopt;
    // Every step but the last closes a bracket opened in front of x: written front to back, so
    // that a pipeline of thousands of steps is not copied once for each.
    QString grouped = QString(qsizetype(steps.size()) - 1, u'(') + u'x';
    QString flat = QStringLiteral("x");
    // Steps "+ 2" and "* 3" start from "(x": the first adds " + 2" and closes the bracket, the
    // last adds " * 3" without one. That gives "(x + 2) * 3" against the flat "x + 2 * 3".
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QString tail = u' ' + steps[i].op + u' ' + steps[i].operand;
        grouped += tail;
        if (i + 1 < steps.size())
            grouped += u')';
        flat += tail;
    }
    return QStringLiteral("Steps run left to right, arithmetic included: with x as the text, this is ") + grouped
        + QStringLiteral(", not ") + flat + u'.';
}

} // namespace qb::pipeline
