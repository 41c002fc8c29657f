/*
 * Carries out one step of a pipeline for the kinds that work on a text. `textKind` chooses by the
 * action's kind and hands dates, lists and history on to their own functions. Each function here
 * reads the step's text, arguments and variables and returns an `Application`: the new text plus
 * whatever goes with it, such as warnings, formatting or a paste shape. A step that cannot work
 * throws `EngineError`, while a script that may not run yet returns its text unchanged and names
 * itself in `pendingFilter`. `runPipeline` evaluates a whole pipeline as one step and passes such
 * a wait outwards.
 */
#include "clipboard/content/RichTextShapes.h"
#include "engine/EngineError.h"
#include "engine/PipelineKinds.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"
#include "engine/RegexEngine.h"
#include "engine/ScriptRunner.h"
#include "util/Markdown.h"
#include "util/NumberValue.h"
#include "util/Text.h"


// The kinds that turn one text into another.

namespace qb::pipeline::kinds {

namespace {

Application substitute(const Step& step)
{
    const Action& action = step.action;
    const QString& text = step.text;
    QString reason;
    // Variables are filled in before compiling, so their values become part of the pattern. The
    // error below shows the pattern as the action holds it, not the filled-in one.
    const auto regex = Regex::compile(RegexEngine::expandVariables(action.pattern, step.variables()), &reason);
    if (!regex)
        throw EngineError::invalidPattern(action.pattern, reason);
    const QSet<QString> groupNames = RegexEngine::captureGroupNames(action.pattern);
    std::vector<Regex::Match> matches;
    if (action.replaceAll)
        matches = regex->matches(text);
    else if (auto first = regex->firstMatch(text))
        matches.push_back(std::move(*first));
    if (matches.empty())
        return withText(text);

    // Each replacement is made for its own match from the text as it was: what a replacement
    // inserts is never searched again.
    QString result;
    qsizetype cursor = 0;
    for (const Regex::Match& match : matches) {
        const Regex::Range range = match.whole();
        // A match that starts inside text already replaced is dropped. With "abc" and matches at
        // 0–2 and 1–3, the second starts before the cursor at 2, so the result is the first
        // replacement and "c". An empty match right at the cursor still counts.
        if (range.start < cursor)
            continue;
        result += QStringView(text).mid(cursor, range.start - cursor);
        result += RegexEngine::expand(action.replacement, match, text, groupNames, step.variables());
        cursor = range.end();
    }
    // Adds what follows the last match; without it the text would be cut off there.
    result += QStringView(text).mid(cursor);
    return withText(std::move(result));
}

Application runPipeline(const Step& step)
{
    const QString& keyword = step.action.name;
    // `running` holds the keywords of the pipelines around this step, so a loop is refused when
    // its first keyword comes round again: "a" running "b" running "a" throws at the second "a".
    if (step.context.running.contains(keyword))
        throw EngineError::pipelineRecursed(keyword);
    const Expression expression = pipeline::parse(step.action.pipeline);
    // The context is copied, so the keyword added below is seen only by steps inside this
    // pipeline. Two uses of the same action one after the other are therefore not taken for a
    // loop.
    Context inner = step.context;
    inner.input = step.text;
    inner.running.append(keyword);
    inner.source.reset();
    Outcome outcome = pipeline::evaluate(expression, inner, step.runScripts);
    // An error inside fails the whole step, and only the first one is passed on.
    if (!outcome.errors.isEmpty())
        throw EngineError::pipelineFailed(outcome.errors.first());

    // Filled in before the early returns below, so a pipeline that waits or ends in a destination
    // still hands on its assignments and warnings.
    Application result;
    result.assignments = std::move(outcome.assignments);
    result.warnings = std::move(outcome.warnings);
    result.pendingSecret = std::move(outcome.pendingSecret);
    result.forgets = outcome.forgets;
    result.paste = outcome.paste;
    // Some filter inside is still waiting, so the unfinished text is dropped and the step's own
    // text goes on. The keyword is put in front at each level: "lint" waiting inside "tidy" reads
    // "tidy › lint", and inside "all" it reads "all › tidy › lint".
    if (outcome.pendingFilter) {
        result.text = step.text;
        result.pendingFilter = keyword + QStringLiteral(" \u203A ") + *outcome.pendingFilter;
        return result;
    }
    if (expression.destination) {
        // A pipeline that ends in a destination stores its value and passes the text on untouched.
        result.assignments.push_back({*expression.destination, {outcome.text, std::move(outcome.list)}});
        result.text = step.text;
        return result;
    }
    result.text = std::move(outcome.text);
    result.list = std::move(outcome.list);
    // While a secret is pending, the text and list go on without their formatting.
    if (!result.pendingSecret)
        result.formatting = std::move(outcome.formatting);
    return result;
}

Application script(const Step& step)
{
    // Where scripts are held back, only an action that allows live preview runs.
    if (!step.runScripts && !step.action.allowsLivePreview) {
        Application waiting = withText(step.text);
        waiting.pendingFilter = step.action.name;
        return waiting;
    }
    // A script is handed the secrets its text names, the ones the lock waits for: one it does not
    // name could reach its output, and so the history, unseen.
    VariableMap variables = step.variables();
    std::erase_if(variables, [&](const auto& named) {
        return Entry::isSecretName(named.first) && !namesSecret(step.action.script, named.first);
    });
    const ScriptResult result = ScriptRunner::run(step.action.script, step.text, step.arguments, variables);
    // The exit code decides what standard error means: with a failure it is the error's text and
    // the output is dropped, with success it becomes a warning.
    if (result.exitCode != 0)
        throw EngineError::scriptFailed(result.exitCode, result.standardError);
    Application application;
    if (const QString warning = text::trimmed(result.standardError); !warning.isEmpty())
        application.warnings.append(warning);
    // Comes after the exit code and the warning, so a script run only for its effect can still
    // fail or warn. The pipeline goes on with the text it had.
    if (step.action.discardsOutput) {
        application.text = step.text;
        return application;
    }
    const ScriptOutput form = step.action.scriptOutput;
    if (form == ScriptOutput::text) {
        application.text = pipeline::stripTrailingNewline(result.standardOutput());
        return application;
    }
    // Rich output is read from the raw bytes. Two things can be absent: no result at all means the
    // bytes were unreadable and throws, while a result without formatting keeps its plain text and
    // adds a warning.
    auto produced = shapes::read(result.standardOutputData, form);
    if (!produced)
        throw EngineError::scriptOutputUnreadable(form);
    if (!produced->formatting)
        application.warnings.append(QStringLiteral("that is too much ")
                                    + (form == ScriptOutput::rtf ? QStringLiteral("rich text") : QStringLiteral("HTML"))
                                    + QStringLiteral(" to keep — pasting as plain text"));
    application.text = pipeline::stripTrailingNewline(produced->text);
    application.formatting = std::move(produced->formatting);
    return application;
}

Application concat(const Step& step)
{
    // Words written on the step replace the action's own text rather than join it: with "!" set on
    // the action, "a" becomes "a!", but with the argument "?" it becomes "a?".
    QString suffix = joined(step.arguments);
    if (suffix.isEmpty())
        suffix = step.action.concatText;
    return withText(step.text + suffix);
}

QString verb(NumberValue::Operator op)
{
    switch (op) {
    case NumberValue::Operator::add:
        return QStringLiteral("add");
    case NumberValue::Operator::subtract:
        return QStringLiteral("subtract");
    case NumberValue::Operator::multiply:
        return QStringLiteral("multiply by");
    case NumberValue::Operator::divide:
        return QStringLiteral("divide by");
    }
    // Reached only by a value that none of the cases names.
    return {};
}

Application arithmetic(const Step& step)
{
    // Operator, text and operand are checked in that order, so when several are wrong the first is
    // the one reported.
    const auto op = json::fromRawValue<NumberValue::Operator>(step.action.arithmeticOperator);
    if (!op)
        throw EngineError::unknownOperator(step.action.arithmeticOperator);
    const auto number = NumberValue::read(step.text);
    if (!number)
        throw EngineError::notANumber(step.text);
    // An argument goes before the operand set on the action, and blanks alone count as no
    // argument: adding to "12" with 3 on the action gives 15, and with the argument 5 it gives 17.
    QString operandText = scan::trim(joined(step.arguments));
    if (operandText.isEmpty())
        operandText = step.action.arithmeticOperand;
    const auto operand = NumberValue::read(operandText);
    if (!operand)
        throw EngineError::operandIsNotANumber(verb(*op), operandText);
    const auto result = NumberValue::apply(*op, *number, *operand);
    if (!result) {
        // The only other way to have no result is a number beyond what the type holds.
        if (*op == NumberValue::Operator::divide && operand->isZero())
            throw EngineError::dividedByZero();
        throw EngineError::resultTooLarge();
    }
    return withText(NumberValue::write(*result));
}

Application pasted(const Step& step, PasteShape shape)
{
    // The text stays as it is; only the shape it is to be pasted in is noted.
    Application result = withText(step.text);
    result.paste = shape;
    return result;
}

Application markdownRichText(const Step& step)
{
    const QString rendering = markdown::html(step.text);
    // Nothing was rendered, so there is no document to read and the text passes on unformatted.
    if (rendering.isEmpty())
        return withText(step.text);
    // The bytes are UTF-8 and the tag says so. An HTML reader left to guess may take them for
    // another encoding and show "é" as "Ã©".
    const QByteArray document = (QStringLiteral("<meta charset=\"utf-8\">") + rendering).toUtf8();
    // The rendering is read back so that the plain text and the formatting come from the same
    // document.
    auto produced = shapes::read(document, ScriptOutput::html);
    if (!produced)
        throw EngineError::markdownFailed();
    Application result = withText(pipeline::stripTrailingNewline(produced->text));
    if (!produced->formatting)
        result.warnings.append(QStringLiteral("that is too much formatting to keep — pasting as plain text"));
    result.formatting = std::move(produced->formatting);
    return result;
}

} // namespace

Application textKind(const Step& step)
{
    switch (step.action.kind) {
    case ActionKind::substitute:
        return substitute(step);
    case ActionKind::strftime:
    case ActionKind::now:
    case ActionKind::addTimeZone:
    case ActionKind::toTimeZone:
    case ActionKind::dateAdd:
        return dateKind(step);
    case ActionKind::arithmetic:
        return arithmetic(step);
    case ActionKind::pipeline:
        return runPipeline(step);
    case ActionKind::script:
        return script(step);
    case ActionKind::concat:
        return concat(step);
    case ActionKind::eval:
        return pipeline::evaluated(step.text, step.action, step.context, step.runScripts);
    case ActionKind::plainText:
        return pasted(step, PasteShape::plain);
    case ActionKind::html:
        return pasted(step, PasteShape::html);
    case ActionKind::markdownHTML:
        // Here the markup itself becomes the text, while the rich text kind below yields the text
        // it displays.
        return withText(markdown::html(step.text));
    case ActionKind::markdownRichText:
        return markdownRichText(step);
    default:
        // A kind not named above ends up here, a newly added one included, without a compiler
        // warning from this switch.
        return listOrHistoryKind(step);
    }
}

} // namespace qb::pipeline::kinds
