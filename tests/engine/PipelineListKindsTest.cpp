/*
 * Checks the filters that make, read or map lists, those that go back to the starting entry, and
 * the helper functions beside them. Most tests apply a single action through applied(), passing
 * text, arguments, context and sometimes a list; run() is used where the starting source or the
 * keyword in front of a message matters. Errors thrown by direct calls are caught by engineErrorOf
 * and compared as values, while run() reports them as strings. The text “ignored” stands beside a
 * list to show which of the two a filter read.
 */
#include "EngineFixture.h"
#include "engine/PipelineKinds.h"
#include "support/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qbtest;
using qb::EngineError;
using Ref = qb::pipeline::Reference;

namespace {

// The values differ from one another, so a slice shows exactly where it started.
const QStringList five{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs};

/// The elements an application gives, checking that its text is them joined.
QStringList elementsOf(const pipeline::Application& application)
{
    // An ASSERT cannot be used here, as it needs a function returning void. The check records the
    // failure and the early return below avoids reading an absent list.
    EXPECT_TRUE(application.list.has_value());
    if (!application.list)
        return {};
    // The rule that holds a list result together: its text is its elements joined by line breaks.
    EXPECT_EQ(application.text, application.list->elements.join(u'\n'));
    return application.list->elements;
}

} // namespace

TEST(PipelineListKinds, SplitCutsTheTextKeepingEmptyElements)
{
    // The delimiter is the one stored on the action; the arguments, when given, take its place.
    struct Case {
        QString text;
        QStringList arguments;
        QString delimiter;
        QStringList elements;
    };
    // Matching is by exact case, so AND does not cut. An empty text gives one empty element with a
    // delimiter, but none when cut into lines. The last row joins its two arguments with a space
    // into “+ ”, which overrides the stored x and leaves “1 ”, “2 ” and “3”.
    const Case cases[] = {
        {u"a, b, c"_qs, {u","_qs}, {}, {u"a"_qs, u" b"_qs, u" c"_qs}},
        {u"a\nb"_qs, {}, {}, {u"a"_qs, u"b"_qs}},
        {u"a\n\nb\n"_qs, {}, {}, {u"a"_qs, u""_qs, u"b"_qs, u""_qs}},
        {u""_qs, {u","_qs}, {}, {u""_qs}},
        {u""_qs, {}, {}, {}},
        {u",a,,"_qs, {u","_qs}, {}, {u""_qs, u"a"_qs, u""_qs, u""_qs}},
        {u"a and b AND c"_qs, {u"and"_qs}, {}, {u"a "_qs, u" b AND c"_qs}},
        {u"a - b"_qs, {u"-"_qs}, {}, {u"a "_qs, u" b"_qs}},
        {u"a b-c"_qs, {}, u" "_qs, {u"a"_qs, u"b-c"_qs}},
        {u"1 + 2 + 3"_qs, {u"+"_qs, u""_qs}, u"x"_qs, {u"1 "_qs, u"2 "_qs, u"3"_qs}},
    };
    for (const Case& c : cases) {
        // A fresh context for each row keeps one row's stored delimiter out of the next.
        pipeline::Context context = engineFixture();
        Action::named(context.actions, u"split"_qs)->listDelimiter = c.delimiter;
        // split works on the text even when a list is handed along, so this element must not
        // appear in a result.
        const auto handedList = ListValue{{u"ignored"_qs}};
        EXPECT_EQ(elementsOf(applied(u"split"_qs, c.text, c.arguments, context, handedList)), c.elements)
            << c.text.toStdString();
    }
}

TEST(PipelineListKinds, JoinUsesTheSeparatorGiven)
{
    const auto chores = ListValue{{u"dishes"_qs, u"laundry"_qs}};
    // Without an argument the separator is a comma and a space.
    EXPECT_EQ(applied(u"join"_qs, u"ignored"_qs, {}, engineFixture(), chores).text, u"dishes, laundry"_qs);
    // An empty argument is not a missing one: the elements are glued together with nothing between
    // them.
    EXPECT_EQ(applied(u"join"_qs, u"ignored"_qs, {u""_qs}, engineFixture(), chores).text, u"disheslaundry"_qs);
    // Without a list the text is dealt into lines, and the closing line break leaves an empty last
    // element: a, b and nothing give a+b+.
    EXPECT_EQ(applied(u"join"_qs, u"a\nb\n"_qs, {u"+"_qs}).text, u"a+b+"_qs);
    // join takes its argument as plain text, even where item and reverse would read a list by that
    // name.
    EXPECT_EQ(applied(u"join"_qs, u"a\nb"_qs, {u"@chores"_qs}).text, u"a@choresb"_qs);
    // Several arguments become one separator, joined with a space.
    EXPECT_EQ(applied(u"join"_qs, u"a\nb"_qs, {u"-"_qs, u"-"_qs}).text, u"a- -b"_qs);
    EXPECT_FALSE(applied(u"join"_qs, u"a\nb"_qs).list.has_value());
}

TEST(PipelineListKinds, ItemTakesOneElement)
{
    const auto three = ListValue{{u"x"_qs, u"y"_qs, u"z"_qs}};
    const auto item = [&](const QStringList& arguments) {
        return applied(u"item"_qs, u"ignored"_qs, arguments, engineFixture(), three);
    };
    // No position means the first element.
    EXPECT_EQ(item({}).text, u"x"_qs);
    EXPECT_FALSE(item({}).list.has_value());
    // Negative positions count from the end: -1 of three elements is index 2.
    EXPECT_EQ(item({u"-1"_qs}).text, u"z"_qs);
    // An argument is trimmed and may carry a plus sign.
    EXPECT_EQ(item({u" +1 "_qs}).text, u"y"_qs);
    // A list named first replaces the one handed over, and the position follows it.
    EXPECT_EQ(item({u"@chores"_qs, u"1"_qs}).text, u"laundry"_qs);
    // The element comes out as it is stored, without being expanded, so the secret it names is not
    // asked for.
    EXPECT_EQ(item({u"@tricky"_qs, u"-2"_qs}).text, u"$!pin"_qs);

    // Three elements allow -3 to 2. The error carries the number as it was asked for, together
    // with the count.
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"5"_qs}); }), EngineError::noSuchIndex(5, 3));
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"-4"_qs}); }), EngineError::noSuchIndex(-4, 3));
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"x"_qs}); }), EngineError::notAnIndex(u"x"_qs));
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"1.5"_qs}); }), EngineError::notAnIndex(u"1.5"_qs));
    // A number too large for 64 bits is refused as no index at all, not wrapped round to some
    // other position.
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"99999999999999999999"_qs}); }),
              EngineError::notAnIndex(u"99999999999999999999"_qs));
    // A reference to one element is a single value, so it gets an error of its own with the name
    // and the index.
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"@chores[1]"_qs}); }), EngineError::itemIsNotAList(u"chores"_qs, 1));
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"@nolist"_qs}); }), EngineError::noSuchList(u"nolist"_qs));
    EXPECT_EQ(EngineError::noSuchList(u"@<a>"_qs).errorDescription(), u"No list named “<a>”."_qs);
    // A list literal is not accepted as an argument. This error holds the sign in front, and the
    // description above leaves it out.
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"@<a>"_qs}); }), EngineError::noSuchList(u"@<a>"_qs));
    EXPECT_EQ(engineErrorOf([&] { (void)item({u"@"_qs}); }), EngineError::noSuchList(u"@"_qs));

    // An empty position falls back on the action's, which is not trimmed.
    pipeline::Context context = engineFixture();
    // The same blank would be trimmed in an argument; in the action's own position it makes the
    // value invalid.
    Action::named(context.actions, u"item"_qs)->listPosition = u" 2"_qs;
    EXPECT_EQ(engineErrorOf([&] { (void)applied(u"item"_qs, u"a"_qs, {u" "_qs}, context, three); }),
              EngineError::notAnIndex(u" 2"_qs));
}

TEST(PipelineListKinds, ListsReadFromVariablesKeepTrailingEmptyElements)
{
    pipeline::Context context = engineFixture();
    // The closing line break counts: the elements are a, b and an empty one, which comes first
    // once reversed.
    context.variables.push_back(textEntry(u"a\nb\n"_qs, u"lines"_qs));
    context.variables.push_back(textEntry(u""_qs, u"nothing"_qs));
    EXPECT_EQ(elementsOf(applied(u"reverse"_qs, u"ignored"_qs, {u"@lines"_qs}, context)),
              (QStringList{u""_qs, u"b"_qs, u"a"_qs}));
    // An empty variable is a list of no elements, not a list of one empty element.
    EXPECT_EQ(elementsOf(applied(u"reverse"_qs, u"ignored"_qs, {u"@nothing"_qs}, context)), QStringList{});
    // The default position 0 is already out of range when there are no elements.
    EXPECT_EQ(engineErrorOf([&] { (void)applied(u"item"_qs, u"x"_qs, {u"@nothing"_qs}, context); }),
              EngineError::noSuchIndex(0, 0));
    // A secret that cannot be read is no list.
    EXPECT_EQ(engineErrorOf([&] { (void)applied(u"reverse"_qs, u"x"_qs, {u"@!pin"_qs}, context); }),
              EngineError::noSuchList(u"!pin"_qs));
}

TEST(PipelineListKinds, ContinueCarriesOnDownTheListBeingDealt)
{
    pipeline::Context context = engineFixture();
    const auto list = ListValue{five};
    // No progress is stored yet, so the whole list comes back.
    EXPECT_EQ(elementsOf(applied(u"continue"_qs, u"x"_qs, {}, context, list)), five);

    // With 3 stored, the result starts at c, the third element, and not at the one after it.
    context.listProgress = qb::ListProgress{five, 3};
    EXPECT_EQ(elementsOf(applied(u"continue"_qs, u"x"_qs, {}, context, list)),
              (QStringList{u"c"_qs, u"d"_qs, u"e"_qs}));
    // A longer list that ends with the dealt one carries on from the same element.
    const auto longer = ListValue{QStringList{u"z"_qs} + five};
    // The extra z in front moves c from index 2 to index 3, so the place has to be found from the
    // end of the list.
    EXPECT_EQ(elementsOf(applied(u"continue"_qs, u"x"_qs, {}, context, longer)),
              (QStringList{u"c"_qs, u"d"_qs, u"e"_qs}));
    // A list that does not end with it starts over.
    EXPECT_EQ(elementsOf(applied(u"continue"_qs, u"x"_qs, {u"@chores"_qs}, context)),
              (QStringList{u"dishes"_qs, u"laundry"_qs, u"bins"_qs}));

    // An empty text deals out no elements, and that is an error here, not an empty result.
    EXPECT_EQ(engineErrorOf([&] { (void)applied(u"continue"_qs, u""_qs, {}, context); }),
              EngineError::noSuchIndex(0, 0));
}

TEST(PipelineListKinds, FromAndReverse)
{
    const auto list = ListValue{five};
    const auto from = [&](const QStringList& arguments) {
        return applied(u"from"_qs, u"ignored"_qs, arguments, engineFixture(), list);
    };
    // Positions count from zero, so 2 starts at c.
    EXPECT_EQ(elementsOf(from({u"2"_qs})), (QStringList{u"c"_qs, u"d"_qs, u"e"_qs}));
    // Counted from the end, -2 of five is index 3, which is d.
    EXPECT_EQ(elementsOf(from({u"-2"_qs})), (QStringList{u"d"_qs, u"e"_qs}));
    EXPECT_EQ(elementsOf(from({})), five);
    // A start equal to the length is refused and does not give an empty list.
    EXPECT_EQ(engineErrorOf([&] { (void)from({u"5"_qs}); }), EngineError::noSuchIndex(5, 5));
    EXPECT_EQ(engineErrorOf([&] { (void)from({u"-6"_qs}); }), EngineError::noSuchIndex(-6, 5));

    // With no list handed over the text's lines are reversed, blank ones included.
    EXPECT_EQ(elementsOf(applied(u"reverse"_qs, u"a\n\nb"_qs)), (QStringList{u"b"_qs, u""_qs, u"a"_qs}));
}

TEST(PipelineListKinds, UndoReadsEarlierValuesOfTheStartingEntry)
{
    // $1 held, oldest first: first, second, newest.
    const auto undo = [](const QStringList& arguments) {
        return run(u"$1 | undo "_qs + arguments.join(u' '));
    };
    // Leaving the number out means one step back.
    EXPECT_EQ(undo({}).text, u"second"_qs);
    EXPECT_EQ(undo({u"0"_qs}).text, u"newest"_qs);
    // A negative number counts from the oldest value: with three held, -1 is two steps back and -3
    // is none.
    EXPECT_EQ(undo({u"-1"_qs}).text, u"first"_qs);
    EXPECT_EQ(undo({u"2"_qs}).text, u"first"_qs);
    EXPECT_EQ(undo({u"-3"_qs}).text, u"newest"_qs);
    // Three values allow -3 to 2, so 3 and -4 lie just outside on either side.
    EXPECT_EQ(undo({u"3"_qs}).errors, QStringList{u"undo: “newest” has only held 3 values."_qs});
    EXPECT_EQ(undo({u"-4"_qs}).errors, QStringList{u"undo: “newest” has only held 3 values."_qs});
    EXPECT_EQ(undo({u"two"_qs}).errors, QStringList{u"undo: “two” is not a number of times to undo."_qs});
    // The smallest 64-bit integer has no positive counterpart, so the range check must not depend
    // on flipping its sign.
    EXPECT_EQ(undo({u"-9223372036854775808"_qs}).errors,
              QStringList{u"undo: “newest” has only held 3 values."_qs});

    const pipeline::Context context = engineFixture();
    const auto source = Ref::index(1);
    EXPECT_EQ(pipeline::undo(u"  1 "_qs, source, context), u"second"_qs);
    // Called directly, undo gets its argument unexpanded: blanks around a number are trimmed, but
    // quotes are not removed.
    EXPECT_EQ(engineErrorOf([&] { (void)pipeline::undo(u"' '"_qs, source, context); }),
              EngineError::undoNeedsANumber(u"' '"_qs));
    // The fixture has no ninth entry, so there is nothing whose earlier values could be read.
    EXPECT_EQ(engineErrorOf([&] { (void)pipeline::undo(std::nullopt, Ref::index(9), context); }),
              EngineError::undoHasNoEntry());
}

TEST(PipelineListKinds, UndoOnHandedOverTextHasNoEntry)
{
    pipeline::Context context = engineFixture();
    context.input = u"handed"_qs;
    // The fixture's history is still there, but the run started from the handed text, which has no
    // earlier values.
    const pipeline::Outcome outcome = run(u"| undo"_qs, context);
    EXPECT_EQ(outcome.errors, QStringList{u"undo: "_qs + EngineError::undoHasNoEntry().errorDescription()});

    // Directly, without a source, the handed-over input is what is read.
    EXPECT_EQ(engineErrorOf([&] { (void)applied(u"undo"_qs, u"handed"_qs, {}, context); }),
              EngineError::undoHasNoEntry());
}

TEST(PipelineListKinds, UndoOfAListItemTakesThatItemOfTheEarlierValue)
{
    pipeline::Context context = engineFixture();
    // The first value has two items and the version added next has three, so the same position can
    // mean different items.
    Entry groceries = listEntry(u"groceries"_qs, {u"milk"_qs, u"eggs"_qs});
    groceries.addVersion(qb::EntryVersion{.value = u"milk\neggs\nbread"_qs,
                                          .list = ListValue{{u"milk"_qs, u"eggs"_qs, u"bread"_qs}}});
    context.variables.push_back(groceries);
    // -1 is worked out against the earlier value, which ends in eggs, and not against the current
    // one, which ends in bread.
    EXPECT_EQ(run(u"@groceries[-1] | undo"_qs, context).text, u"eggs"_qs);
    EXPECT_EQ(run(u"@groceries[-1] | undo 0"_qs, context).text, u"bread"_qs);
    // Index 2 exists in the current value but not in the earlier one of two items, and the error
    // gives the earlier count.
    EXPECT_EQ(run(u"@groceries[2] | undo"_qs, context).errors,
              QStringList{u"undo: "_qs + EngineError::noSuchIndex(2, 2).errorDescription()});
    // The earlier value comes back as text, never as a list.
    const pipeline::Outcome whole = run(u"@groceries | undo"_qs, context);
    EXPECT_EQ(whole.text, u"milk\neggs"_qs);
    EXPECT_FALSE(whole.list.has_value());
}

TEST(PipelineListKinds, OcrReadsTheWordsOfThePictureTheRunStartedFrom)
{
    pipeline::Context context = engineFixture();
    // The four entries are a picture not read yet, one read without finding words, one with words,
    // and a text. An absent string and an empty one lead to different messages.
    context.history = {imageEntry(std::nullopt), imageEntry(u""_qs), imageEntry(u"hello"_qs), textEntry(u"t"_qs)};
    EXPECT_EQ(run(u"$1 | ocr"_qs, context).errors,
              QStringList{u"ocr: That image has not been read yet. Try again in a moment."_qs});
    EXPECT_EQ(run(u"$2 | ocr"_qs, context).errors, QStringList{u"ocr: There are no words in that image."_qs});
    // What ocr returns is ordinary text that later filters can work on.
    EXPECT_EQ(run(u"$3 | ocr | x !"_qs, context).text, u"hello!"_qs);
    EXPECT_EQ(run(u"$4 | ocr"_qs, context).errors,
              QStringList{u"ocr: That is text, not a picture. ocr reads the words in an image."_qs});

    // Handed-over text is not an entry, so the pictures in the history are not considered.
    context.input = u"handed"_qs;
    EXPECT_EQ(run(u"| ocr"_qs, context).errors,
              QStringList{u"ocr: "_qs + EngineError::ocrHasNoEntry().errorDescription()});
}

TEST(PipelineFilterFunctions, MapRefusesWhatCannotRunPerElement)
{
    const pipeline::Context context = engineFixture();
    // map is given the mapping action so that it can name it when no filter follows.
    const Action& each = actionNamed(context, u"each"_qs);
    const auto list = ListValue{{u"a"_qs}};
    const auto map = [&](const QStringList& through) {
        return pipeline::map(list, u"a"_qs, through, each, context, true);
    };
    EXPECT_EQ(engineErrorOf([&] { (void)map({}); }), EngineError::mapNeedsAFilter(u"each"_qs));
    EXPECT_EQ(engineErrorOf([&] { (void)map({u"nope"_qs}); }), EngineError::mapHasNoSuchFilter(u"nope"_qs));
    // undo and ocr read the entry a run started from, and a single element has none, so they are
    // refused as steps of a map.
    EXPECT_EQ(engineErrorOf([&] { (void)map({u"undo"_qs}); }), EngineError::undoIsNotAStep(u"undo"_qs));
    EXPECT_EQ(engineErrorOf([&] { (void)map({u"ocr"_qs}); }), EngineError::undoIsNotAStep(u"ocr"_qs));
    // An element's error ends the map unchanged.
    EXPECT_EQ(engineErrorOf([&] { (void)map({u"item"_qs, u"4"_qs}); }), EngineError::noSuchIndex(4, 1));

    // With no elements the filter has nothing to run on, and the result is still a list, though an
    // empty one.
    const pipeline::Application empty = pipeline::map(ListValue{}, u""_qs, {u"sfx"_qs}, each, context, true);
    EXPECT_EQ(empty.text, u""_qs);
    EXPECT_EQ(empty.list, ListValue{});
}

TEST(PipelineFilterFunctions, MapGathersWarningsOnceAndStopsOnAPendingSecret)
{
    const pipeline::Context context = engineFixture();
    const Action& each = actionNamed(context, u"each"_qs);
    const pipeline::Application warned =
        pipeline::map(ListValue{{u"a"_qs, u"b"_qs, u"c"_qs}}, u"given"_qs, {u"warn"_qs}, each, context, true);
    // The three elements raise the same warning, which is reported once.
    EXPECT_EQ(warned.warnings, QStringList{u"warn: careful"_qs});
    // The text is built from the mapped elements; “given” is used when the map cannot finish.
    EXPECT_EQ(warned.text, u"a\nb\nc"_qs);

    // The second element needs the locked secret: the first's assignment is kept, the text is the one given.
    const pipeline::Application pending =
        applied(u"each"_qs, u"given"_qs, {u"@tricky"_qs, u"ev"_qs}, context);
    EXPECT_EQ(pending.pendingSecret, u"!pin"_qs);
    EXPECT_EQ(pending.text, u"given"_qs);
    EXPECT_FALSE(pending.list.has_value());
    // ev runs on the elements in order, so the first one's assignment to v was recorded before the
    // second had to wait.
    ASSERT_EQ(pending.assignments.size(), 1u);
    EXPECT_EQ(pending.assignments[0].name(), u"v"_qs);

    const pipeline::Application pasted =
        pipeline::map(ListValue{{u"a"_qs, u"b"_qs}}, u"given"_qs, {u"html"_qs}, each, context, true);
    // A paste shape set while mapping an element is passed on by the map as a whole.
    EXPECT_EQ(pasted.paste, qb::PasteShape::html);
}

TEST(PipelineFilterFunctions, EvalExpandsItsInputOnce)
{
    pipeline::Context context = engineFixture();
    const Action& ev = actionNamed(context, u"ev"_qs);
    // The $1 left by the doubled dollar is not expanded in a second pass; otherwise the text would
    // say newest twice.
    EXPECT_EQ(pipeline::evaluated(u"hi $name, $$1 is $1"_qs, ev, context, true).text, u"hi Ada, $1 is newest"_qs);
    // A variable's value is never expanded again, except by eval.
    const pipeline::Outcome read = run(u"@tricky[1] | x"_qs, context);
    EXPECT_EQ(read.text, u"$!pin"_qs);
    EXPECT_EQ(read.pendingSecret, std::nullopt);
    // The same element run through ev is expanded, so the secret it names is now waited for.
    EXPECT_EQ(run(u"@tricky[1] | ev"_qs, context).pendingSecret, u"!pin"_qs);

    const pipeline::Application waiting = pipeline::evaluated(u"pin ${!pin}"_qs, ev, context, true);
    EXPECT_EQ(waiting.pendingSecret, u"!pin"_qs);
    // When it has to wait, evaluated gives back its input untouched, not the part expanded so far.
    EXPECT_EQ(waiting.text, u"pin ${!pin}"_qs);

    // The last argument set to false holds the script back, and the text keeps the whole
    // substitution as written.
    const pipeline::Application held = pipeline::evaluated(u"[$(| sh)]"_qs, ev, context, false);
    EXPECT_EQ(held.pendingFilter, u"sh"_qs);
    EXPECT_EQ(held.text, u"[$(| sh)]"_qs);

    const auto recursed = engineErrorOf([&] { (void)pipeline::evaluated(u"$('x' | ev)"_qs, ev, context, true); });
    // The optional is dereferenced below, so the test has to end here if nothing was thrown.
    ASSERT_TRUE(recursed.has_value());
    EXPECT_EQ(recursed->kind(), EngineError::Case::pipelineFailed);
    EXPECT_EQ(recursed->errorDescription(), u"$('x' | ev): ev: “ev” runs itself, so it would never finish."_qs);

    // The context lists the actions under way. Finding ev there refuses the call even for a text
    // with nothing to expand, and the error is not wrapped since no nested pipeline is involved.
    context.running = {u"ev"_qs};
    EXPECT_EQ(engineErrorOf([&] { (void)pipeline::evaluated(u"x"_qs, ev, context, true); }),
              EngineError::pipelineRecursed(u"ev"_qs));
}

TEST(PipelineFilterFunctions, ZoneFallsBackFromArgumentsToTheActionToTheMachine)
{
    Action now = action(u"when"_qs, ActionKind::now);
    // No argument and no zone on the action leave the machine's own zone.
    EXPECT_EQ(pipeline::zone({}, now), QTimeZone::systemTimeZone());
    // A zone of spaces and tabs counts as none, and so do blank arguments.
    now.dateZone = u" \t "_qs;
    EXPECT_EQ(pipeline::zone({u" "_qs, u""_qs}, now), QTimeZone::systemTimeZone());
    now.dateZone = u" UTC "_qs;
    // The zone is checked by its offset from UTC, not by its identifier.
    EXPECT_EQ(pipeline::zone({u" "_qs}, now).offsetFromUtc(QDateTime::currentDateTimeUtc()), 0);
    // The argument wins although the action still stores UTC.
    EXPECT_EQ(pipeline::zone({u"Asia/Tokyo"_qs}, now).id(), QByteArray("Asia/Tokyo"));
    // Arguments are joined with a space before the lookup, so the error names both words as one
    // zone.
    EXPECT_EQ(engineErrorOf([&] { (void)pipeline::zone({u"Middle"_qs, u"Earth"_qs}, now); }),
              EngineError::unknownTimeZone(u"Middle Earth"_qs));
}

TEST(PipelineFilterFunctions, StripsOneTrailingLineBreak)
{
    // A carriage return and line feed go together as one break, whereas a line feed followed by a
    // carriage return is two, of which the last goes. Spaces before the break stay.
    const std::pair<QString, QString> cases[] = {
        {u"a\r\n"_qs, u"a"_qs}, {u"\r\n"_qs, u""_qs},     {u"a\n\n"_qs, u"a\n"_qs}, {u"a\r"_qs, u"a"_qs},
        {u"a\n\r"_qs, u"a\n"_qs}, {u"a"_qs, u"a"_qs},     {u""_qs, u""_qs},         {u" a \n"_qs, u" a "_qs},
    };
    for (const auto& [text, stripped] : cases)
        EXPECT_EQ(pipeline::stripTrailingNewline(text), stripped) << text.toStdString();
}
