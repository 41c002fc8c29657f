/*
 * Maps an action to what its editor displays: rows() turns the kind into an ordered list of rows,
 * and parameter() turns an editable row into a label, a placeholder and the Action member behind
 * it. The explanation functions fill sentence templates with the action's own keyword, while the
 * warning functions judge text as typed and answer with a message or nothing. No function here
 * changes an action or depends on an earlier call, so the results can be asked for again after
 * each edit. A kind without a case in rows() gets just the explanation row, whose text comes from
 * the matching case in explanation().
 */
#include "ui/preferences/actions/ActionKindFields.h"

#include "engine/EngineError.h"
#include "engine/Regex.h"
#include "engine/RegexEngine.h"
#include "util/DateValue.h"
#include "util/NumberValue.h"

#include <QTimeZone>

#include <algorithm>

namespace qb::actionKindFields {

// A linear search is enough for the short fixed array in the header. A kind missing from that
// array can still have rows and an explanation, because neither rows() nor explanation() asks this
// function.
bool isOffered(ActionKind kind)
{
    return std::find(offered.begin(), offered.end(), kind) != offered.end();
}

// The order of each list is the order on screen, so moving an entry moves the row. Warning and
// preview rows come after the parameter they report on. The result depends on the kind and, for
// scripts, on discardsOutput, so it has to be fetched again when either of them changes.
std::vector<Row> rows(const Action& action)
{
    switch (action.kind) {
    // There is no explanation row here, nor for scripts and pipelines: explanation() has no case
    // for these kinds and would return an empty text.
    case ActionKind::substitute:
        return {Row::find, Row::replace, Row::replaceAll, Row::patternWarning};
    // Built step by step because one row is conditional. With discardsOutput off the list has six
    // rows, with writes in fourth place; with it on there are five, and livePreview follows
    // discardExplanation directly.
    case ActionKind::script: {
        std::vector<Row> out{Row::script, Row::discardsOutput, Row::discardExplanation};
        // The output format only matters while the output is kept, so the picker goes away when it
        // is discarded. The action's stored choice is not touched by this.
        if (!action.discardsOutput)
            out.push_back(Row::writes);
        out.insert(out.end(), {Row::livePreview, Row::livePreviewExplanation});
        return out;
    }
    case ActionKind::pipeline:
        return {Row::pipeline, Row::pipelineSummary};
    case ActionKind::strftime:
        return {Row::format, Row::formatPreview, Row::explanation};
    // These three kinds share one zone field, and their wording differs enough that it comes from
    // zoneExplanation() through a row of its own rather than from explanation().
    case ActionKind::now:
    case ActionKind::addTimeZone:
    case ActionKind::toTimeZone:
        return {Row::zone, Row::zoneWarning, Row::zoneExplanation};
    case ActionKind::dateAdd:
        return {Row::by, Row::spanWarning, Row::explanation};
    case ActionKind::arithmetic:
        return {Row::number, Row::numberWarning, Row::explanation};
    case ActionKind::concat:
        return {Row::text, Row::explanation};
    case ActionKind::split:
        return {Row::on, Row::explanation};
    case ActionKind::join:
        return {Row::with, Row::explanation};
    // Both kinds take an index stored in the same member, so they share the item row and its
    // check. Only the texts in explanation() tell them apart.
    case ActionKind::listItem:
    case ActionKind::listFrom:
        return {Row::item, Row::indexWarning, Row::explanation};
    // Kinds with nothing to configure land here, such as undo, eval and listReverse. A newly added
    // kind does too, and its row has no text until explanation() gets a case for it.
    default:
        return {Row::explanation};
    }
}

// Hands back a pointer to a member rather than a value, so one generic line editor can read and
// write action.*field for whichever row it shows. This works because the members used here are all
// QString, numbers and indexes included; whether the text makes sense is left to the warning
// functions. Rows that are not a single-line parameter, such as script or zoneWarning, give
// nullopt.
std::optional<Parameter> parameter(Row row)
{
    switch (row) {
    case Row::find:
        return Parameter{QStringLiteral("Find"), &Action::pattern, QStringLiteral("regex with (?<name>…) groups")};
    case Row::replace:
        return Parameter{QStringLiteral("Replace"), &Action::replacement,
                         QStringLiteral("template — $1, ${name}, ${variable}")};
    case Row::format:
        return Parameter{QStringLiteral("Format"), &Action::dateFormat,
                         QStringLiteral("%Y-%m-%d %H:%M:%S — strftime(3)")};
    // The placeholder describes what an empty field stands for, which is why zoneWarning() lets an
    // empty zone pass. The by and number rows have the same arrangement with their checks.
    case Row::zone:
        return Parameter{QStringLiteral("Zone"), &Action::dateZone,
                         QStringLiteral("this computer's own — or UTC, America/New_York, PST, +05:30")};
    case Row::by:
        return Parameter{QStringLiteral("By"), &Action::dateOffset,
                         QStringLiteral("+2d, -30min, 1h30m — s, min, h, d, w, mo, y")};
    case Row::number:
        return Parameter{QStringLiteral("Number"), &Action::arithmeticOperand,
                         QStringLiteral("the pipeline says — 5, 1.2, -1")};
    case Row::text:
        return Parameter{QStringLiteral("Text"), &Action::concatText, QStringLiteral("the pipeline says — “ (copied)”")};
    case Row::on:
        return Parameter{QStringLiteral("On"), &Action::listDelimiter, QStringLiteral("a line break — or “,”, “; ”")};
    case Row::with:
        return Parameter{QStringLiteral("With"), &Action::listSeparator, QStringLiteral("what goes between the items")};
    // Here the placeholder is only an example and not a default: indexWarning() reports an empty
    // index, unlike the other field checks.
    case Row::item:
        return Parameter{QStringLiteral("Item"), &Action::listPosition, QStringLiteral("0 for the first, -1 for the last")};
    default:
        return std::nullopt;
    }
}

// The words are chosen to fit after "this is the number to" in the arithmetic explanation, so "*"
// gives "this is the number to multiply by". The comparison is exact: an empty operator or one
// with a space around it falls through to "apply".
QString operatorWord(const QString& op)
{
    if (op == u"+")
        return QStringLiteral("add");
    if (op == u"-")
        return QStringLiteral("subtract");
    if (op == u"*")
        return QStringLiteral("multiply by");
    if (op == u"/")
        return QStringLiteral("divide by");
    return QStringLiteral("apply");
}

// Each case picks a template in which ⟨keyword⟩ marks the place of the action's name, and the
// replacement is done once after the switch. The examples therefore show what the user would
// really type: a split action named "cut" reads `$1 | cut ,`. A new case must leave the switch
// with break, since returning early would leave the marker in the text.
QString explanation(const Action& action)
{
    QString text;
    switch (action.kind) {
    case ActionKind::undo:
        text = QStringLiteral("Reads an earlier value of the entry the pipeline started from: `$1 | ⟨keyword⟩` goes back "
                              "one, `$1 | ⟨keyword⟩ 2` two, `$1 | ⟨keyword⟩ -1` all the way to the first. Nothing to "
                              "configure — the number comes from the pipeline.");
        break;
    case ActionKind::ocr:
        text = QStringLiteral("Hands on the words in the picture the pipeline started from — `$1 | ⟨keyword⟩`. Every "
                              "image copied is read on its way into the history, so this only looks up what was found. "
                              "Like `undo` it reads the entry rather than the text, so it has to come first, and it is "
                              "typed rather than picked from a list: the list of actions only appears while the newest "
                              "item is text. Nothing to configure.");
        break;
    case ActionKind::strftime:
        text = QStringLiteral("Reads the text as a date — ISO 8601, a Unix time, an email header, or a date written out "
                              "in words — and writes it back in this shape. A pipeline may say the format itself, as "
                              "`$1 | ⟨keyword⟩ \"%A\"`, which wins over this one; a trigger has no way to, so this is "
                              "what it uses.");
        break;
    case ActionKind::dateAdd:
        text = QStringLiteral("Moves a date by this much, counting days and larger on the calendar. A pipeline may say "
                              "how far itself, as `$1 | ⟨keyword⟩ +2d`, which wins over this; a trigger has no way to, "
                              "so this is what it uses.");
        break;
    case ActionKind::arithmetic:
        text = QStringLiteral("Reads the text as a number; this is the number to ⟨word⟩. A pipeline usually says it "
                              "itself, as `$1 ⟨keyword⟩ 5`, which wins over this; a trigger has no way to, so this is "
                              "what it uses. Steps run left to right, so `$1 + 2 * 3` multiplies the sum by three.");
        // This marker occurs in the arithmetic text alone, so it is filled in here. Doing it
        // before the keyword goes in also means that an action name is never searched for ⟨word⟩.
        text.replace(QStringLiteral("⟨word⟩"), operatorWord(action.arithmeticOperator));
        break;
    case ActionKind::concat:
        text = QStringLiteral("Joins this on the end of the text, with nothing between. A pipeline usually says what to "
                              "join itself, as `$1 ⟨keyword⟩ \" (copied)\"`, which wins over this; a trigger has no way "
                              "to, so this is what it uses.");
        break;
    case ActionKind::split:
        text = QStringLiteral("Divides the text into a list on this delimiter. A pipeline usually says the delimiter "
                              "itself, as `$1 | ⟨keyword⟩ ,`, which wins over this; a trigger has no way to, so this is "
                              "what it uses. Empty splits on line breaks, which is how a list's own text is written.");
        break;
    case ActionKind::join:
        text = QStringLiteral("Runs a list back together into one piece of text with this between the items. A "
                              "pipeline may say it itself, as `@list | ⟨keyword⟩ \"; \"`, which wins over this.");
        break;
    case ActionKind::listItem:
        text = QStringLiteral("Takes this element out of a list. **Lists count from zero** — 0 is the first item — and "
                              "a negative index counts from the end. A pipeline may say which itself, as `@list | "
                              "⟨keyword⟩ 1`, which wins over this; a trigger has no way to, so this is what it uses.");
        break;
    case ActionKind::listFrom:
        text = QStringLiteral("Takes a list from this element onward. **Lists count from zero** — 0 is the whole list "
                              "— and a negative index counts from the end. A pipeline may say which itself, as "
                              "`⟨keyword⟩ @list 1`, which wins over this.");
        break;
    case ActionKind::listContinue:
        text = QStringLiteral("Hands on what the clipboard has **not** been dealt yet of a list — `⟨keyword⟩ @list`, or "
                              "`@list | ⟨keyword⟩`. Nothing to configure: where a sequence left off is where it left "
                              "off.");
        break;
    case ActionKind::listReverse:
        text = QStringLiteral("Turns a list back to front — `⟨keyword⟩ @list`, or `@list | ⟨keyword⟩`. Nothing to "
                              "configure.");
        break;
    case ActionKind::listMap:
        text = QStringLiteral("Runs another filter over every element of a list and hands back a list of what each one "
                              "gave — `@list | ⟨keyword⟩ upper`, or `| ⟨keyword⟩ @list upper`. The filter to run is the "
                              "pipeline's to name, and anything after it is that filter's own, so there is nothing to "
                              "configure here. An operator has to be quoted, since a pipeline splits its steps on one: "
                              "`⟨keyword⟩ \"+\" 5`.");
        break;
    case ActionKind::eval:
        text = QStringLiteral("Reads the text it is handed as if it had been written out in quotes: every `$name`, `$1` "
                              "and `$( … )` in it stands for what it names. That is what turns a stored template into "
                              "what it says — `$greeting | ⟨keyword⟩`. Over a list, `map` runs it an item at a time. "
                              "Nothing to configure: the text it is handed is the whole of what it works from.");
        break;
    case ActionKind::forget:
        text = QStringLiteral("Leaves the text exactly as it is and keeps it out of the clipboard history: the entry it "
                              "ran on is dropped, and nothing the run produced is recorded. The text still goes on the "
                              "clipboard, so it can be pasted. Name it from a trigger to keep a whole shape of thing — "
                              "a password, a token — out of the history on copy. Nothing to configure.");
        break;
    case ActionKind::plainText:
        text = QStringLiteral("Leaves the text exactly as it is and puts it on the clipboard with none of the shapes it "
                              "was copied in. Run by hand it decides this paste; named from a trigger it decides the "
                              "copy, which is then stored plain. Nothing to configure.");
        break;
    case ActionKind::html:
        text = QStringLiteral("Leaves the text exactly as it is and puts the HTML of the copy on the clipboard in place "
                              "of the richer shapes beside it — a web copy's own markup, or rich text converted. Run by "
                              "hand it decides this paste; named from a trigger it decides the copy. Nothing to "
                              "configure.");
        break;
    case ActionKind::markdownHTML:
        text = QStringLiteral("Reads the text as Markdown and hands back the HTML it describes, as characters — `$1 | "
                              "⟨keyword⟩`. A fragment rather than a whole page, since that is what goes into a template "
                              "or a field. Nothing to configure.");
        break;
    case ActionKind::markdownRichText:
        text = QStringLiteral("Reads the text as Markdown and puts what it renders to on the clipboard as "
                              "**formatting**, so pasting it somewhere that shows formatting gives real headings, "
                              "bullets and links. The value stays the words without their marks, and a filter after it "
                              "that rewrites them drops the formatting. Nothing to configure.");
        break;
    // Kinds described elsewhere, such as script or the zone kinds, end up here. Returning at once
    // gives an empty text and skips the keyword replacement.
    default:
        return {};
    }
    // QString::replace changes every occurrence, which the texts rely on: the undo text holds the
    // marker three times. The angle brackets are the mathematical characters ⟨ and ⟩, not < and >,
    // and a template must use the same ones or its marker stays visible.
    text.replace(QStringLiteral("⟨keyword⟩"), action.name);
    return text;
}

// Expects one of the three kinds for which rows() lists a zoneExplanation row. The last branch is
// written for toTimeZone but also answers for other kinds, so a new zone kind needs a branch of
// its own to avoid being described as a conversion.
QString zoneExplanation(const Action& action)
{
    QString text;
    if (action.kind == ActionKind::now)
        text = QStringLiteral("The zone the time is answered in. A pipeline may name one itself, as `| ⟨keyword⟩ UTC`, "
                              "which wins over this; a trigger has no way to, so this is what it uses. It reads "
                              "nothing, so it starts a pipeline rather than continuing one.");
    else if (action.kind == ActionKind::addTimeZone)
        text = QStringLiteral("Says where an unzoned date was written, leaving its clock alone — a date that already "
                              "says is an error. A pipeline may name the zone itself, as `$1 | ⟨keyword⟩ UTC`, which "
                              "wins over this one; a trigger has no way to, so this is what it uses.");
    else
        text = QStringLiteral("Moves a date to this zone: the same moment, another clock. A pipeline may name the zone "
                              "itself, as `$1 | ⟨keyword⟩ UTC`, which wins over this one; a trigger has no way to, so "
                              "this is what it uses.");
    text.replace(QStringLiteral("⟨keyword⟩"), action.name);
    return text;
}

// Checks the pattern with the variable values put in, because a ${variable} can change whether the
// whole compiles. The answer therefore depends on the variables as well, and a change to them can
// make an earlier result out of date. An empty pattern gives no warning, so a fresh action does
// not open with an error.
std::optional<QString> patternWarning(const QString& pattern, const VariableMap& variables)
{
    if (pattern.isEmpty())
        return std::nullopt;
    // Passed to the compiler by address so that it can be filled in, and then put into the error
    // message below.
    QString reason;
    if (Regex::compile(RegexEngine::expandVariables(pattern, variables), &reason))
        return std::nullopt;
    // Named after the pattern as typed, not the one with the values put in.
    return EngineError::invalidPattern(pattern, reason).errorDescription();
}

// An empty zone is accepted because it has a meaning of its own. Anything else is tried with the
// DateValue lookup, so the names accepted here are the ones that lookup accepts.
std::optional<QString> zoneWarning(const QString& zone)
{
    if (zone.isEmpty() || DateValue::zone(zone))
        return std::nullopt;
    return QStringLiteral("Not a time zone I know.");
}

// The reader itself is the test, so the check cannot drift from what DateValue::Shift accepts. Its
// result is only tested for presence and then dropped.
std::optional<QString> spanWarning(const QString& span)
{
    if (span.isEmpty() || DateValue::Shift::read(span))
        return std::nullopt;
    // Reached only when the reader has refused the text, so this picks the more helpful message
    // and does not reject anything by itself. The search is case-sensitive: a refused "3M" gets
    // the hint about months and minutes, while a refused "3 moons" gets the general message.
    if (span.contains(u'M'))
        return QStringLiteral("An uppercase M is ambiguous — write mo for months, m for minutes.");
    return QStringLiteral("Not a span of time I can read.");
}

// Follows the same pattern as the zone and span checks: an empty operand passes, and any other
// text must be readable by NumberValue.
std::optional<QString> numberWarning(const QString& operand)
{
    if (operand.isEmpty() || NumberValue::read(operand))
        return std::nullopt;
    return QStringLiteral("Not a number I can read.");
}

// Works in two steps, first the shape of the text and then its size. "-1" and "+2" pass; "", "-",
// "--1", "1.5" and " 1" fail on shape, and "9223372036854775808" fails on size because it is one
// more than a signed 64-bit integer can hold.
std::optional<QString> indexWarning(const QString& position)
{
    QStringView digits(position);
    // Takes off one sign at most. In "--1" the second minus stays among the digits and fails the
    // test below.
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    // The emptiness test is needed because std::all_of is true for an empty range, which would let
    // "" and a lone sign through. Comparing with '0' to '9' keeps to ASCII digits, where
    // QChar::isDigit would also accept those of other scripts.
    const bool wellFormed = !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = false;
    if (wellFormed) {
        // The sign stays with the digits, so the most negative value fits as it should.
        const QString signedDigits = position.startsWith(u'-') ? u'-' + digits.toString() : digits.toString();
        (void)signedDigits.toLongLong(&fits);
    }
    if (wellFormed && fits)
        return std::nullopt;
    return QStringLiteral("Not an index — 0 is the first item, -1 the last.");
}

// Takes the time as an argument instead of reading the clock, so the caller decides how often the
// preview moves on and a fixed time gives a repeatable result for a given system zone.
QString formatPreview(const QString& format, const QDateTime& now)
{
    // The text is written in the computer's own zone, whatever zone the given QDateTime carries.
    // The action's dateZone plays no part in this preview.
    const std::optional<QString> written =
        DateValue::format(DateValue::Instant::fromDateTime(now), format, QTimeZone::systemTimeZone());
    if (!written)
        return QStringLiteral("That format writes nothing out.");
    return QStringLiteral("Now: ") + *written;
}

// The argument is the action's discardsOutput flag, the same one that decides in rows() whether
// the writes row appears. Both have to be refreshed when it is toggled.
QString discardExplanation(bool discards)
{
    return discards ? QStringLiteral("Nothing this script writes is read, and the text it was given carries on "
                                     "unchanged. For a script that files, opens or sends something rather than "
                                     "answering with one.")
                    : QStringLiteral("Standard output becomes the new item, minus one trailing newline.");
}

QString livePreviewExplanation(bool allowed)
{
    return allowed ? QStringLiteral("Every keystroke in a pipeline that names this filter runs it. Only leave this on "
                                    "for scripts that are fast and change nothing.")
                   : QStringLiteral("The pipeline stops at this filter and shows a preview only once Return is "
                                    "pressed.");
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid and callers need no copy. A picker that works by position must use this order for
// both showing and storing, which makes the ScriptOutput in each pair the value to keep, not the
// index.
const std::vector<std::pair<ScriptOutput, QString>>& outputChoices()
{
    static const std::vector<std::pair<ScriptOutput, QString>> choices{
        {ScriptOutput::text, QStringLiteral("Plain text")},
        {ScriptOutput::html, QStringLiteral("HTML")},
        {ScriptOutput::rtf, QStringLiteral("Rich text (RTF)")},
    };
    return choices;
}

} // namespace qb::actionKindFields
