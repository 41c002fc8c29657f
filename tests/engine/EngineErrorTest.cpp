/*
 * Pins the wording of the listed engine errors and how such an error behaves as a C++ exception.
 * One table pairs an error, built by its factory function, with the full message expected, and a
 * single loop checks both the Qt string and the what() bytes against it. A second test throws an
 * error, catches it through std::exception and recovers the concrete type to compare its values.
 * The rows share no state, so their order carries no meaning.
 */
#include "engine/EngineError.h"

#include <gtest/gtest.h>

using qb::EngineError;

TEST(EngineError, Messages)
{
    // Far longer than the 32 characters a message quotes, so the row using it fails if the cut is
    // lost. In the row with the combining accent, 31 x's plus an e and its accent are 33 code
    // units but 32 visible characters, so the accent stays and "zzz" goes.
    const QString hundred(100, u'a');
    // Several factories pick their wording from the values. Blank input gets a sentence of its
    // own: notANumber with a tab says there is no number, while " abc " is trimmed and quoted.
    // Counts matter too: undoIsTooFarBack gives "1 value" but "3 values", and noSuchIndex(-4, 3)
    // derives "0 to 2" from the count, while a count of 0 says the list is empty. noSuchList drops
    // one leading @, so "@@x" is quoted as "@x".
    const std::pair<EngineError, QString> cases[] = {
        {EngineError::invalidPattern(u"(a"_qs, u"missing )"_qs), u"Invalid regex “(a”: missing )"_qs},
        {EngineError::scriptFailed(2, u"\n\n"_qs), u"Script exited with code 2."_qs},
        {EngineError::scriptFailed(2, u"  oops\n"_qs), u"Script exited with code 2: oops"_qs},
        {EngineError::scriptFailed(-1, {}), u"Script exited with code -1."_qs},
        {EngineError::scriptLaunchFailed(u"No such file"_qs), u"Could not run script: No such file"_qs},
        {EngineError::scriptOutputUnreadable(qb::ScriptOutput::text), u"Script is set to write plain text and wrote something else."_qs},
        {EngineError::scriptOutputUnreadable(qb::ScriptOutput::html), u"Script is set to write HTML and wrote something else."_qs},
        {EngineError::scriptOutputUnreadable(qb::ScriptOutput::rtf), u"Script is set to write rich text and wrote something else."_qs},
        {EngineError::pipelineRecursed(u"tidy"_qs), u"“tidy” runs itself, so it would never finish."_qs},
        {EngineError::pipelineFailed(u"upper: Nothing divides by zero."_qs), u"upper: Nothing divides by zero."_qs},
        {EngineError::undoNeedsANumber({}), u"Undo how many times? “undo 1” goes back one value, “undo -1” to the first."_qs},
        {EngineError::undoNeedsANumber(u"x"_qs), u"“x” is not a number of times to undo."_qs},
        {EngineError::undoIsTooFarBack(u"$note"_qs, 1), u"$note has only held 1 value."_qs},
        {EngineError::undoIsTooFarBack(u"$note"_qs, 3), u"$note has only held 3 values."_qs},
        {EngineError::undoIsNotAStep(u"ocr"_qs), u"“ocr” reads the entry the pipeline started from, so it has to come first."_qs},
        {EngineError::notADate(hundred), u"“"_qs + QString(32, u'a') + u"” is not a date I can read."_qs},
        {EngineError::notADate(u" \n \r\n"_qs), u"There is no date here to reformat."_qs},
        // A character of several code points is never split when cutting to 32.
        {EngineError::notADate(QString(31, u'x') + u"e\u0301zzz"_qs), u"“"_qs + QString(31, u'x') + u"e\u0301” is not a date I can read."_qs},
        {EngineError::dateFormatFailed(u"%Q"_qs), u"“%Q” did not produce a date I could write out."_qs},
        {EngineError::dateAlreadyHasAZone(u" 2024-05-06T10:00Z\n"_qs),
         u"“2024-05-06T10:00Z” already says which zone it is in — totz moves it to another."_qs},
        {EngineError::unknownTimeZone(u"Mars"_qs), u"“Mars” is not a time zone. Try UTC, America/New_York, PST or +05:30."_qs},
        {EngineError::notADuration(u"3M"_qs),
         u"“3M”: an uppercase M is minutes to some and months to others — write mo for months, m for minutes."_qs},
        {EngineError::notADuration(u"3x"_qs), u"“3x” is not a span of time. Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y."_qs},
        {EngineError::notADuration(u"  "_qs), u"How far? Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y."_qs},
        {EngineError::notANumber(u"\t"_qs), u"There is no number here to do arithmetic on."_qs},
        {EngineError::notANumber(u" abc "_qs), u"“abc” is not a number."_qs},
        {EngineError::operandIsNotANumber(u"divide by"_qs, u"   "_qs),
         u"What should I divide by? Write the number after the operator, as in $1 + 5."_qs},
        // The emptiness test trims, the message quotes the operand as it came.
        {EngineError::operandIsNotANumber(u"add"_qs, u" x "_qs), u"“ x ” is not a number to add."_qs},
        {EngineError::unknownOperator(u"%"_qs), u"“%” is not a sum I can do. The operators are +, -, * and /."_qs},
        {EngineError::aListIsNotOneValue(u"x"_qs, 3),
         u"$x holds one thing, and this is a list of 3. Send it to @x, or take one item with first, last or item."_qs},
        {EngineError::noSuchList(u"@chores"_qs), u"No list named “chores”."_qs},
        {EngineError::noSuchList(u"chores"_qs), u"No list named “chores”."_qs},
        {EngineError::noSuchList(u"@@x"_qs), u"No list named “@x”."_qs},
        {EngineError::itemIsNotAList(u"l"_qs, -1), u"@l[-1] is one item, not a list — write @l for the list itself."_qs},
        {EngineError::notAnIndex(u" "_qs), u"Which item? 0 is the first, -1 the last."_qs},
        {EngineError::notAnIndex(u"x"_qs), u"“x” is not an index into a list — 0 is the first, -1 the last."_qs},
        {EngineError::noSuchIndex(5, 0), u"There is no item 5: the list is empty."_qs},
        {EngineError::noSuchIndex(-4, 3), u"There is no item -4: the list holds 3, numbered 0 to 2."_qs},
        {EngineError::mapNeedsAFilter(u"each"_qs), u"What should I run over each item? Name a filter, as in @list | each upper."_qs},
        {EngineError::mapHasNoSuchFilter(u"nope"_qs), u"No filter named “nope”."_qs},
        {EngineError::scriptTimedOut(), u"Script timed out."_qs},
        {EngineError::markdownFailed(), u"Could not turn that Markdown into formatted text."_qs},
        {EngineError::undoHasNoEntry(), u"There is nothing to undo: this text was handed over, not read from an entry."_qs},
        {EngineError::ocrHasNoEntry(), u"There is no picture to read: this text was handed over, not read from an entry."_qs},
        {EngineError::ocrHasNoImage(), u"That is text, not a picture. ocr reads the words in an image."_qs},
        {EngineError::ocrIsStillReading(), u"That image has not been read yet. Try again in a moment."_qs},
        {EngineError::ocrFoundNothing(), u"There are no words in that image."_qs},
        {EngineError::dividedByZero(), u"Nothing divides by zero."_qs},
        {EngineError::nestedTooDeep(32), u"$( … ) is written more than 32 levels deep inside itself, so it was not run."_qs},
        {EngineError::resultTooLarge(), u"The result is too large a number to work with."_qs},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.errorDescription(), message);
        // what() hands back bytes, so they are decoded as UTF-8 before the comparison; the curly
        // quotes, dashes and ellipsis in the messages are not ASCII.
        EXPECT_EQ(QString::fromUtf8(error.what()), message);
    }
}

// A handler that knows just std::exception must still get the full message, and a downcast must
// give back the error with its values.
TEST(EngineError, ThrownAndCaughtAsAStandardError)
{
    try {
        throw EngineError::noSuchIndex(7, 3);
    } catch (const std::exception& error) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(error.what(), "There is no item 7: the list holds 3, numbered 0 to 2.");
        // Caught as what it is, it is still the error thrown, with its values.
        const auto* caught = dynamic_cast<const EngineError*>(&error);
        // The handler takes the exception by reference, so the object is not sliced and the cast
        // can succeed. ASSERT stops the test on null, before the pointer is dereferenced below.
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(*caught, EngineError::noSuchIndex(7, 3));
        // Same kind and same index 7, but a count of 4 instead of 3: the second value takes part
        // in equality as well.
        EXPECT_FALSE(*caught == EngineError::noSuchIndex(7, 4));
    }
    // Errors are told apart by their kind and by their values.
    EXPECT_FALSE(EngineError::notANumber(u"a"_qs) == EngineError::notANumber(u"b"_qs));
    // Both errors carry "a", so the kind alone has to tell them apart.
    EXPECT_FALSE(EngineError::notANumber(u"a"_qs) == EngineError::notADate(u"a"_qs));
}
