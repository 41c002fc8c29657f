/*
 * Describes an action in words and decides whether two actions do the same thing, both by
 * switching on the kind and looking only at the parameters that matter to it. The two switches
 * belong together: a new kind, or a new parameter for an old one, has to be considered in both.
 * Where a parameter is empty, the summary mostly falls back on the kind's label, and the small
 * helpers above the methods hold that choice.
 */
#include "models/Action.h"

#include "util/NumberValue.h"
#include "util/Text.h"

namespace qb {

namespace {

QString orDefault(const QString& parameter, const QString& fallback, const QString& prefix)
{
    // The prefix is dropped along with the empty parameter, so no sentence is left hanging:
    // dateZone "UTC" gives "The time now in UTC", an empty one gives the plain label.
    return parameter.isEmpty() ? fallback : prefix + parameter;
}

QString scriptSummary(const QString& script)
{
    // For "#!/bin/sh", an empty line and "echo hi", the first two are skipped and "echo hi" is the
    // summary. A comment line in the script is taken as it stands, so it can serve as a title.
    for (QStringView line : QStringView(script).split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(u"#!"))
            return line.toString();
    return label(ActionKind::script);
}

QString arithmeticVerb(const QString& op)
{
    // The operator is stored as free text, so it may name no known operation; the summary then
    // says "Apply" instead of failing.
    const auto recognised = json::fromRawValue<NumberValue::Operator>(op);
    if (!recognised)
        return QStringLiteral("Apply");
    switch (*recognised) {
    case NumberValue::Operator::add: return QStringLiteral("Add");
    case NumberValue::Operator::subtract: return QStringLiteral("Subtract");
    case NumberValue::Operator::multiply: return QStringLiteral("Multiply by");
    case NumberValue::Operator::divide: return QStringLiteral("Divide by");
    }
    return QStringLiteral("Apply");
}

bool same(const QString& a, const QString& b) { return text::canonicallyEqual(a, b); }

} // namespace

QString Action::summary() const
{
    switch (kind) {
    case ActionKind::substitute:
        if (pattern.isEmpty())
            return label(kind);
        // Pattern "a+" with replacement "b" reads "s/a+/b/g", or "s/a+/b/" when only one match is
        // replaced. Slashes inside the parts are not escaped, so the result is for display and not
        // for parsing back.
        return QStringLiteral("s/") + pattern + u'/' + replacement + u'/' + (replaceAll ? QStringLiteral("g") : QString());
    case ActionKind::script:
        return scriptSummary(script);
    case ActionKind::pipeline: {
        // Trimmed before the test, so a pipeline of nothing but white space shows the label and
        // not a blank line.
        const QString trimmed = text::trimmed(pipeline);
        return trimmed.isEmpty() ? label(kind) : trimmed;
    }
    case ActionKind::strftime:
        return orDefault(dateFormat, label(kind), QStringLiteral("Reformat a date as "));
    case ActionKind::now:
        return orDefault(dateZone, label(kind), QStringLiteral("The time now in "));
    case ActionKind::addTimeZone:
        return orDefault(dateZone, label(kind), QStringLiteral("Read a date as "));
    case ActionKind::toTimeZone:
        return orDefault(dateZone, label(kind), QStringLiteral("Move a date to "));
    case ActionKind::dateAdd:
        return orDefault(dateOffset, label(kind), QStringLiteral("Move a date by "));
    case ActionKind::arithmetic:
        return arithmeticVerb(arithmeticOperator)
            + (arithmeticOperand.isEmpty() ? QStringLiteral(" a number") : u' ' + arithmeticOperand);
    case ActionKind::concat:
        return concatText.isEmpty() ? label(kind) : QStringLiteral("Join “") + concatText + QStringLiteral("” on the end");
    case ActionKind::split:
        // An empty delimiter is a setting in its own right, a split by lines, so it has its own
        // wording and not the label.
        return listDelimiter.isEmpty() ? QStringLiteral("Split into a list, a line each")
                                       : QStringLiteral("Split into a list on “") + listDelimiter + QStringLiteral("”");
    case ActionKind::join:
        // An empty separator is valid too and shows as an empty pair of quotation marks.
        return QStringLiteral("Join a list with “") + listSeparator + QStringLiteral("”");
    case ActionKind::listItem:
        return QStringLiteral("Take item ") + listPosition + QStringLiteral(" of a list");
    case ActionKind::listContinue:
        return QStringLiteral("Carry on where the clipboard left off");
    case ActionKind::listReverse:
        return QStringLiteral("Turn a list back to front");
    case ActionKind::listFrom:
        return QStringLiteral("Take a list from item ") + listPosition + QStringLiteral(" onward");
    case ActionKind::markdownHTML:
        return QStringLiteral("Markdown to HTML");
    case ActionKind::markdownRichText:
        return QStringLiteral("Paste Markdown as formatted text");
    case ActionKind::undo:
    case ActionKind::ocr:
    case ActionKind::listMap:
    case ActionKind::eval:
    case ActionKind::forget:
    case ActionKind::plainText:
    case ActionKind::html:
        return label(kind);
    }
    // Reached only by a value outside the enumerators.
    return label(kind);
}

bool Action::behavesTheSameAs(const Action& other) const
{
    // Parameters are compared only between equal kinds. Identifier, keyword, description, folder,
    // help and the enabled switch take no part, so a renamed or refiled copy still counts as the
    // same.
    if (kind != other.kind)
        return false;
    switch (kind) {
    case ActionKind::substitute:
        return same(pattern, other.pattern) && same(replacement, other.replacement) && replaceAll == other.replaceAll;
    case ActionKind::script:
        return same(script, other.script) && scriptOutput == other.scriptOutput
            && discardsOutput == other.discardsOutput;
    case ActionKind::pipeline:
        return same(pipeline, other.pipeline);
    case ActionKind::strftime:
        return same(dateFormat, other.dateFormat);
    case ActionKind::now:
    case ActionKind::addTimeZone:
    case ActionKind::toTimeZone:
        // These three kinds share dateZone but stay distinct, because the kinds were compared
        // first.
        return same(dateZone, other.dateZone);
    case ActionKind::dateAdd:
        return same(dateOffset, other.dateOffset);
    case ActionKind::arithmetic:
        // Operators are compared as text, so two different unknown ones are unequal although both
        // are summarised as "Apply".
        return same(arithmeticOperator, other.arithmeticOperator) && same(arithmeticOperand, other.arithmeticOperand);
    case ActionKind::concat:
        return same(concatText, other.concatText);
    case ActionKind::split:
        return same(listDelimiter, other.listDelimiter);
    case ActionKind::join:
        return same(listSeparator, other.listSeparator);
    case ActionKind::listItem:
    case ActionKind::listFrom:
        return same(listPosition, other.listPosition);
    case ActionKind::undo:
    case ActionKind::ocr:
    case ActionKind::listContinue:
    case ActionKind::listReverse:
    case ActionKind::listMap:
    case ActionKind::eval:
    case ActionKind::forget:
    case ActionKind::plainText:
    case ActionKind::html:
    case ActionKind::markdownHTML:
    case ActionKind::markdownRichText:
        // These kinds have no parameter compared here, so equal kinds are enough, whatever is left
        // over in the other fields.
        return true;
    }
    return true;
}

} // namespace qb
