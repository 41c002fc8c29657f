/*
 * Builds the pipeline engine's errors and turns each into the sentence the user reads. The static
 * factories pack their details into one shared set of slots (two texts, two numbers and an output
 * form), and errorDescription reads them back by kind. What a slot means therefore depends on the
 * kind, so a factory and its case in the switch have to change together. The constructor renders
 * the sentence once and keeps it as UTF-8, which leaves what() with only a pointer to hand out.
 * messageOf does the reverse job for callers: it takes a caught exception and finds its
 * displayable text.
 */
#include "engine/EngineError.h"

#include "engine/PipelineParser.h"

#include "util/Text.h"

#include <utility>

namespace qb {

namespace {

QString number(std::int64_t value) { return QString::number(value); }

/// The quoted piece of the date and number messages: trimmed and cut to 32 characters.
QString shortened(const QString& text) { return text::prefixCharacters(text::trimmed(text), 32); }

// Shared by the blank and the unreadable duration messages, so both name the same units. It ends
// with its own full stop, so it has to stay the last piece of a message.
const QString durationHint = QStringLiteral("Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y.");

} // namespace

// The UTF-8 copy is rendered from the other members, so it must be declared after them: members
// are initialised in declaration order, whatever order this list has. Rendering here also means
// what(), which is noexcept, has nothing to allocate.
EngineError::EngineError(Case kind, QString text, QString detail, std::int64_t number, std::int64_t count,
                         ScriptOutput output)
    : kind_(kind), text_(std::move(text)), detail_(std::move(detail)), number_(number), count_(count), output_(output),
      utf8_(errorDescription().toStdString())
{
}

// The factories return a braced list, which works only while the private constructor is not
// explicit. Arguments are matched by position, and those left out take the constructor's defaults:
// empty text, 0 and plain text output.
EngineError EngineError::invalidPattern(const QString& pattern, const QString& reason)
{
    return {Case::invalidPattern, pattern, reason};
}
EngineError EngineError::scriptFailed(std::int32_t status, const QString& standardError)
{
    // The empty braces hold the place of the detail text, so that the status lands in the first
    // number.
    return {Case::scriptFailed, standardError, {}, status};
}
EngineError EngineError::scriptLaunchFailed(const QString& reason) { return {Case::scriptLaunchFailed, reason}; }
EngineError EngineError::scriptOutputUnreadable(ScriptOutput output)
{
    return {Case::scriptOutputUnreadable, {}, {}, 0, 0, output};
}
EngineError EngineError::pipelineRecursed(const QString& keyword) { return {Case::pipelineRecursed, keyword}; }
EngineError EngineError::pipelineFailed(const QString& message) { return {Case::pipelineFailed, message}; }
EngineError EngineError::undoNeedsANumber(const QString& text) { return {Case::undoNeedsANumber, text}; }
EngineError EngineError::undoIsTooFarBack(const QString& label, std::int64_t count)
{
    // The 0 fills the unused first number; this message reads its figure from the count slot.
    return {Case::undoIsTooFarBack, label, {}, 0, count};
}
EngineError EngineError::undoIsNotAStep(const QString& keyword) { return {Case::undoIsNotAStep, keyword}; }
EngineError EngineError::notADate(const QString& text) { return {Case::notADate, text}; }
EngineError EngineError::dateFormatFailed(const QString& pattern) { return {Case::dateFormatFailed, pattern}; }
EngineError EngineError::dateAlreadyHasAZone(const QString& text) { return {Case::dateAlreadyHasAZone, text}; }
EngineError EngineError::unknownTimeZone(const QString& name) { return {Case::unknownTimeZone, name}; }
EngineError EngineError::notADuration(const QString& text) { return {Case::notADuration, text}; }
EngineError EngineError::notANumber(const QString& text) { return {Case::notANumber, text}; }
EngineError EngineError::operandIsNotANumber(const QString& verb, const QString& operand)
{
    // The order is swapped against the parameters: the operand goes into the main text, which is
    // what the message tests for blankness and quotes, and the verb into the detail.
    return {Case::operandIsNotANumber, operand, verb};
}
EngineError EngineError::unknownOperator(const QString& op) { return {Case::unknownOperator, op}; }
EngineError EngineError::aListIsNotOneValue(const QString& name, std::int64_t count)
{
    return {Case::aListIsNotOneValue, name, {}, 0, count};
}
EngineError EngineError::noSuchList(const QString& name) { return {Case::noSuchList, name}; }
EngineError EngineError::itemIsNotAList(const QString& name, std::int64_t position)
{
    return {Case::itemIsNotAList, name, {}, position};
}
EngineError EngineError::notAnIndex(const QString& text) { return {Case::notAnIndex, text}; }
EngineError EngineError::noSuchIndex(std::int64_t position, std::int64_t count)
{
    // The only factory here that fills both numbers: the position asked for, then the size of the
    // list.
    return {Case::noSuchIndex, {}, {}, position, count};
}
EngineError EngineError::mapNeedsAFilter(const QString& keyword) { return {Case::mapNeedsAFilter, keyword}; }
EngineError EngineError::mapHasNoSuchFilter(const QString& name) { return {Case::mapHasNoSuchFilter, name}; }
EngineError EngineError::scriptTimedOut() { return {Case::scriptTimedOut}; }
EngineError EngineError::markdownFailed() { return {Case::markdownFailed}; }
EngineError EngineError::undoHasNoEntry() { return {Case::undoHasNoEntry}; }
EngineError EngineError::ocrHasNoEntry() { return {Case::ocrHasNoEntry}; }
EngineError EngineError::ocrHasNoImage() { return {Case::ocrHasNoImage}; }
EngineError EngineError::ocrIsStillReading() { return {Case::ocrIsStillReading}; }
EngineError EngineError::ocrFoundNothing() { return {Case::ocrFoundNothing}; }
EngineError EngineError::dividedByZero() { return {Case::dividedByZero}; }
EngineError EngineError::regexTimedOut() { return {Case::regexTimedOut}; }
EngineError EngineError::nestedTooDeep(std::int64_t limit) { return {Case::nestedTooDeep, {}, {}, limit}; }
EngineError EngineError::resultTooLarge() { return {Case::resultTooLarge}; }

QString EngineError::messageOf(const std::exception& error)
{
    // The two known types are asked for their own description; any other exception falls through
    // to what() below.
    if (const auto* engine = dynamic_cast<const EngineError*>(&error))
        return engine->errorDescription();
    if (const auto* parse = dynamic_cast<const pipeline::ParseError*>(&error))
        return parse->description();
    // Bytes that are not valid UTF-8 come out as replacement characters rather than failing.
    return QString::fromUtf8(error.what());
}

QString EngineError::errorDescription() const
{
    // There is no default label, so a compiler that checks enum switches can point out a new kind
    // that has no message yet.
    switch (kind_) {
    case Case::invalidPattern:
        return QStringLiteral("Invalid regex ") + text::curlyQuoted(text_) + QStringLiteral(": ") + detail_;
    case Case::scriptFailed: {
        // Trimming first makes output of only white space count as none. Status 2 with "boom" and
        // a line break gives "Script exited with code 2: boom", without an added full stop; status
        // 2 with blank output gives "Script exited with code 2."
        const QString output = text::trimmed(text_);
        const QString head = QStringLiteral("Script exited with code ") + number(number_);
        return output.isEmpty() ? head + u'.' : head + QStringLiteral(": ") + output;
    }
    case Case::scriptLaunchFailed:
        return QStringLiteral("Could not run script: ") + text_;
    case Case::scriptOutputUnreadable: {
        // The starting value serves the plain text form; only the other two forms replace it.
        QString form = QStringLiteral("plain text");
        if (output_ == ScriptOutput::html)
            form = QStringLiteral("HTML");
        else if (output_ == ScriptOutput::rtf)
            form = QStringLiteral("rich text");
        return QStringLiteral("Script is set to write ") + form + QStringLiteral(" and wrote something else.");
    }
    case Case::pipelineRecursed:
        return text::curlyQuoted(text_) + QStringLiteral(" runs itself, so it would never finish.");
    case Case::pipelineFailed:
        // Passed on bare, because an inner run's message is already complete and a prefix here
        // would pile up once per level of nesting.
        return text_;
    case Case::undoNeedsANumber:
        if (text_.isEmpty())
            return QStringLiteral("Undo how many times? “undo 1” goes back one value, “undo -1” to the first.");
        return text::curlyQuoted(text_) + QStringLiteral(" is not a number of times to undo.");
    case Case::undoIsTooFarBack:
        // Only a count of exactly 1 drops the "s": 1 gives "1 value." and 3 gives "3 values."
        return text_ + QStringLiteral(" has only held ") + number(count_) + QStringLiteral(" value")
            + (count_ == 1 ? QString() : QStringLiteral("s")) + u'.';
    case Case::undoIsNotAStep:
        return text::curlyQuoted(text_) + QStringLiteral(" reads the entry the pipeline started from, so it has to come first.");
    case Case::notADate: {
        // Emptiness is tested after trimming, so a text of only white space gets the "no date"
        // sentence instead of a pair of empty quotes.
        const QString t = shortened(text_);
        if (t.isEmpty())
            return QStringLiteral("There is no date here to reformat.");
        return text::curlyQuoted(t) + QStringLiteral(" is not a date I can read.");
    }
    case Case::dateFormatFailed:
        return text::curlyQuoted(text_) + QStringLiteral(" did not produce a date I could write out.");
    case Case::dateAlreadyHasAZone:
        return text::curlyQuoted(shortened(text_)) + QStringLiteral(" already says which zone it is in — totz moves it to another.");
    case Case::unknownTimeZone:
        return text::curlyQuoted(text_) + QStringLiteral(" is not a time zone. Try UTC, America/New_York, PST or +05:30.");
    case Case::notADuration:
        if (text::trimmedSpaces(text_).isEmpty())
            return QStringLiteral("How far? ") + durationHint;
        // The test is case-sensitive and looks anywhere in the text, so "5M" gets this
        // explanation. It has to come before the general message, which would otherwise hide the
        // reason.
        if (text_.contains(u'M'))
            return text::curlyQuoted(text_)
                + QStringLiteral(": an uppercase M is minutes to some and months to others — write mo for months, m for minutes.");
        return text::curlyQuoted(text_) + QStringLiteral(" is not a span of time. ") + durationHint;
    case Case::notANumber: {
        const QString t = shortened(text_);
        if (t.isEmpty())
            return QStringLiteral("There is no number here to do arithmetic on.");
        return text::curlyQuoted(t) + QStringLiteral(" is not a number.");
    }
    case Case::operandIsNotANumber:
        if (text::trimmedSpaces(text_).isEmpty())
            return QStringLiteral("What should I ") + detail_
                + QStringLiteral("? Write the number after the operator, as in $1 + 5.");
        return text::curlyQuoted(text_) + QStringLiteral(" is not a number to ") + detail_ + u'.';
    case Case::unknownOperator:
        return text::curlyQuoted(text_) + QStringLiteral(" is not a sum I can do. The operators are +, -, * and /.");
    case Case::aListIsNotOneValue:
        // The sigils are added here, so the stored name must come without one. Name "x" with 3
        // elements gives "$x holds one thing, and this is a list of 3. Send it to @x, …".
        return u'$' + text_ + QStringLiteral(" holds one thing, and this is a list of ") + number(count_)
            + QStringLiteral(". Send it to @") + text_ + QStringLiteral(", or take one item with first, last or item.");
    case Case::noSuchList:
        return QStringLiteral("No list named ") + text::curlyQuoted(text_.startsWith(u'@') ? text_.mid(1) : text_) + u'.';
    case Case::itemIsNotAList:
        return u'@' + text_ + u'[' + number(number_) + QStringLiteral("] is one item, not a list — write @") + text_
            + QStringLiteral(" for the list itself.");
    case Case::notAnIndex:
        if (text::trimmedSpaces(text_).isEmpty())
            return QStringLiteral("Which item? 0 is the first, -1 the last.");
        return text::curlyQuoted(text_) + QStringLiteral(" is not an index into a list — 0 is the first, -1 the last.");
    case Case::noSuchIndex:
        // The empty list needs its own sentence, since the range below would read "numbered 0 to
        // -1". With position 5 and 3 items, the general one says "There is no item 5: the list
        // holds 3, numbered 0 to 2."
        if (count_ == 0)
            return QStringLiteral("There is no item ") + number(number_) + QStringLiteral(": the list is empty.");
        return QStringLiteral("There is no item ") + number(number_) + QStringLiteral(": the list holds ") + number(count_)
            + QStringLiteral(", numbered 0 to ") + number(count_ - 1) + u'.';
    case Case::mapNeedsAFilter:
        // The keyword is set into the sample pipeline, so a keyword "each" shows as "@list | each
        // upper."
        return QStringLiteral("What should I run over each item? Name a filter, as in @list | ") + text_
            + QStringLiteral(" upper.");
    case Case::mapHasNoSuchFilter:
        return QStringLiteral("No filter named ") + text::curlyQuoted(text_) + u'.';
    case Case::scriptTimedOut:
        return QStringLiteral("Script timed out.");
    case Case::markdownFailed:
        return QStringLiteral("Could not turn that Markdown into formatted text.");
    case Case::undoHasNoEntry:
        return QStringLiteral("There is nothing to undo: this text was handed over, not read from an entry.");
    case Case::ocrHasNoEntry:
        return QStringLiteral("There is no picture to read: this text was handed over, not read from an entry.");
    case Case::ocrHasNoImage:
        return QStringLiteral("That is text, not a picture. ocr reads the words in an image.");
    case Case::ocrIsStillReading:
        return QStringLiteral("That image has not been read yet. Try again in a moment.");
    case Case::ocrFoundNothing:
        return QStringLiteral("There are no words in that image.");
    case Case::dividedByZero:
        return QStringLiteral("Nothing divides by zero.");
    case Case::regexTimedOut:
        return QStringLiteral("The regular expression took too long on this text, so it was stopped.");
    case Case::nestedTooDeep:
        // The figure is the limit that was passed in, not the depth reached, hence "more than".
        return QStringLiteral("$( … ) is written more than ") + number(number_)
            + QStringLiteral(" levels deep inside itself, so it was not run.");
    case Case::resultTooLarge:
        return QStringLiteral("The result is too large a number to work with.");
    }
    // Reached only by a value outside the enum or a kind without a case; the message is then
    // empty.
    return {};
}

} // namespace qb
