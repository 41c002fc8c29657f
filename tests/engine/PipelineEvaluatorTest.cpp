/*
 * Runs whole pipelines, written as text, against the world engineFixture() builds and checks what
 * the Outcome reports. A test takes a fresh context, may change its input, history, secrets or
 * actions, and hands both to run(). The expected texts rest on the fixture: $1, $2 and $3 read
 * newest, middle and oldest, $name reads Ada, @chores holds three items, sfx appends an
 * exclamation mark and x appends its arguments. When a step fails or has to wait, the outcome
 * keeps the text reached before it, so many checks look at the text as well as the error.
 */
#include "EngineFixture.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qbtest;
using qb::EngineError;
using qb::PasteShape;
using Ref = qb::pipeline::Reference;
using Access = qb::pipeline::Context::SecretAccess;

// With no source written, handed-over input is read first, then the newest history entry. With
// neither there is an error and an empty text.
TEST(PipelineEvaluator, EmptyPipelineReadsTheNewestEntryOrTheHandedOverText)
{
    pipeline::Context context = engineFixture();
    pipeline::Outcome outcome = run(u""_qs, context);
    EXPECT_EQ(outcome.text, u"newest"_qs);
    EXPECT_TRUE(outcome.errors.isEmpty());

    // The history still holds its entries here, so reading “handed” shows that the input wins over
    // them.
    context.input = u"handed"_qs;
    EXPECT_EQ(run(u""_qs, context).text, u"handed"_qs);

    // Both have to go: with the input still set, an empty history would not matter.
    context.input.reset();
    context.history.clear();
    outcome = run(u""_qs, context);
    EXPECT_EQ(outcome.errors, QStringList{u"There is nothing to read: the clipboard history is empty."_qs});
    EXPECT_EQ(outcome.text, u""_qs);
}

// startsWithoutReading is true when there is no input, no history, no written source and a first
// filter that makes its own text. The checks below break one condition at a time.
TEST(PipelineEvaluator, SourcesThatReadNothingMayStillStart)
{
    pipeline::Context context = engineFixture();
    context.history.clear();
    // A first filter that makes its own text needs nothing to read.
    EXPECT_TRUE(pipeline::startsWithoutReading(pipeline::parse(u"| when"_qs), context));
    // sfx needs a text to append to, so it cannot start from nothing.
    EXPECT_FALSE(pipeline::startsWithoutReading(pipeline::parse(u"| sfx"_qs), context));
    // The written source has to be read, even though the filter after it could do without.
    EXPECT_FALSE(pipeline::startsWithoutReading(pipeline::parse(u"$1 | when"_qs), context));
    context.input = u"given"_qs;
    // False does not mean the run would fail here: there is input, so the run starts by reading
    // it.
    EXPECT_FALSE(pipeline::startsWithoutReading(pipeline::parse(u"| when"_qs), context));

    // An image reads as nothing, but ocr starts from the picture itself.
    context = engineFixture();
    // Inserting at the front makes the picture $1 and moves the text entries down by one.
    context.history.insert(context.history.begin(), imageEntry(u"words in it"_qs));
    EXPECT_EQ(run(u"$1 | ocr"_qs, context).text, u"words in it"_qs);
    const pipeline::Outcome refused = run(u"$1 | sfx"_qs, context);
    EXPECT_EQ(refused.errors, QStringList{u"$1 is an image — filters read text. ocr reads the words in one."_qs});
    // The refusal comes before the first filter runs, so nothing counts as applied.
    EXPECT_TRUE(refused.applied.isEmpty());
}

TEST(PipelineEvaluator, StopsAtAFilterNoActionHas)
{
    // The text goes middle, middle!, middle!? and then meets the unknown keyword. Had the last sfx
    // run, another exclamation mark would follow.
    const pipeline::Outcome outcome = run(u"$2 | sfx | x ? | nope | sfx"_qs);
    EXPECT_EQ(outcome.text, u"middle!?"_qs);
    EXPECT_EQ(outcome.applied, (QStringList{u"sfx"_qs, u"x"_qs}));
    EXPECT_EQ(outcome.errors, QStringList{u"No filter named “nope”."_qs});
}

TEST(PipelineEvaluator, EntryReadingKindsMayOnlyComeFirst)
{
    // The argument holds an assignment: it must not be expanded before the refusal.
    const pipeline::Outcome late = run(u"$1 | sfx | undo $(\"1\" > $n)"_qs);
    // The keyword appears twice: the run puts it in front of the message, and the error names it
    // again in its own words.
    EXPECT_EQ(late.errors,
              QStringList{u"undo: “undo” reads the entry the pipeline started from, so it has to come first."_qs});
    EXPECT_TRUE(late.assignments.empty());
    EXPECT_EQ(late.text, u"newest!"_qs);

    // In first place undo swaps newest for the value held before it, second, and sfx then works on
    // that.
    const pipeline::Outcome first = run(u"$1 | undo | sfx"_qs);
    EXPECT_EQ(first.text, u"second!"_qs);
    EXPECT_TRUE(first.errors.isEmpty());
}

TEST(PipelineEvaluator, AListKeepsItsShapeOnlyWhileTheTextStaysTheSame)
{
    // An empty quoted argument makes x a step that changes nothing, which shows that passing
    // through a filter does not by itself cost the list its shape.
    const pipeline::Outcome kept = run(u"@chores | x ''"_qs);
    ASSERT_TRUE(kept.list.has_value());
    EXPECT_EQ(kept.list->elements, (QStringList{u"dishes"_qs, u"laundry"_qs, u"bins"_qs}));
    EXPECT_EQ(kept.text, u"dishes\nlaundry\nbins"_qs);

    const pipeline::Outcome lost = run(u"@chores | sfx"_qs);
    EXPECT_FALSE(lost.list.has_value());
    // sfx sees the joined text as one string, so just the last line gains the mark. The result no
    // longer matches the elements, and the list is dropped.
    EXPECT_EQ(lost.text, u"dishes\nlaundry\nbins!"_qs);
}

TEST(PipelineEvaluator, ListLiteralsExpandEachItem)
{
    // Quotes inside a list literal are part of the item, while $name is expanded.
    const pipeline::Outcome two = run(u"@<'x', $name>"_qs);
    EXPECT_EQ(two.text, u"'x'\nAda"_qs);
    ASSERT_TRUE(two.list.has_value());
    EXPECT_EQ(two.list->elements, (QStringList{u"'x'"_qs, u"Ada"_qs}));

    const pipeline::Outcome none = run(u"@<>"_qs);
    EXPECT_EQ(none.text, u""_qs);
    // An empty literal gives a list without elements, which is not the same as having no list at
    // all.
    EXPECT_EQ(none.list, ListValue{});

    // A failing item stops the run with its error alone.
    const pipeline::Outcome failing = run(u"@<a, $(| nope)>"_qs);
    EXPECT_EQ(failing.errors, QStringList{u"$(| nope): No filter named “nope”."_qs});
    // The first item, a, expanded without trouble, yet no partial list comes out.
    EXPECT_FALSE(failing.list.has_value());
}

TEST(PipelineEvaluator, AListSentToAVariableIsRefused)
{
    // The 3 in the expected error is the number of elements in @chores. The refusal concerns the
    // destination, as the list itself reads well.
    const pipeline::Outcome toVariable = run(u"@chores > $one"_qs);
    EXPECT_EQ(toVariable.errors,
              QStringList{EngineError::aListIsNotOneValue(u"one"_qs, 3).errorDescription()});
    EXPECT_TRUE(toVariable.assignments.empty());

    const pipeline::Outcome toList = run(u"@chores > @all"_qs);
    EXPECT_TRUE(toList.errors.isEmpty());
    // No error and no assignment: the outer destination is accepted but not carried out by the
    // run.
    EXPECT_TRUE(toList.assignments.empty());
}

TEST(PipelineEvaluator, ExpandsQuotedText)
{
    // Each pipeline is a lone quoted source without filters, so the outcome's text is the
    // expansion itself.
    struct Case {
        QString pipeline;
        QString text;
    };
    // A doubled dollar gives one dollar. Unknown names, a dollar with no name after it, and an
    // unclosed ${ or $( stay as written and raise no error. Braces end a name early: ${name}s
    // gives Adas.
    const Case cases[] = {
        {u"'costs $$5'"_qs, u"costs $5"_qs},
        {u"'hi $nobody'"_qs, u"hi $nobody"_qs},
        {u"'hi $name!'"_qs, u"hi Ada!"_qs},
        {u"'${name}s and ${nobody}'"_qs, u"Adas and ${nobody}"_qs},
        {u"'a ${name'"_qs, u"a ${name"_qs},
        {u"'a $(\"b\" | sfx'"_qs, u"a $(\"b\" | sfx"_qs},
        {u"'$1 and $3'"_qs, u"newest and oldest"_qs},
        {u"'$ and $'"_qs, u"$ and $"_qs},
        {u"'5$'"_qs, u"5$"_qs},
        {u"'[$(\"b\" | sfx)]'"_qs, u"[b!]"_qs},
    };
    for (const Case& c : cases) {
        const pipeline::Outcome outcome = run(c.pipeline);
        // The pipeline is streamed into the message because the rows share one line and a failure
        // would not show which one broke.
        EXPECT_EQ(outcome.text, c.text) << c.pipeline.toStdString();
        EXPECT_TRUE(outcome.errors.isEmpty()) << c.pipeline.toStdString();
        EXPECT_FALSE(outcome.list.has_value());
    }
}

TEST(PipelineEvaluator, ASubstitutionWithADestinationAssignsIt)
{
    // The substitution does two things: it records an assignment to v and still puts its text,
    // in!, into the surrounding quote.
    const pipeline::Outcome outcome = run(u"'x $(\"in\" | sfx > $v) y'"_qs);
    EXPECT_EQ(outcome.text, u"x in! y"_qs);
    // This has to be an ASSERT, as the lines below index the first assignment.
    ASSERT_EQ(outcome.assignments.size(), 1u);
    EXPECT_EQ(outcome.assignments[0].name(), u"v"_qs);
    // The second member is empty because a single text was assigned, not a list.
    EXPECT_EQ(outcome.assignments[0].value, (pipeline::Value{u"in!"_qs, std::nullopt}));

    // As the source; a list keeps its elements in the assignment, and the outer run gets text only.
    const pipeline::Outcome source = run(u"$(@chores > @copy) | x ''"_qs);
    EXPECT_EQ(source.text, u"dishes\nlaundry\nbins"_qs);
    // x '' would have kept a list's shape, so its absence shows that the substitution handed over
    // text alone.
    EXPECT_FALSE(source.list.has_value());
    ASSERT_EQ(source.assignments.size(), 1u);
    EXPECT_TRUE(source.assignments[0].destination.isList);
    EXPECT_EQ(source.assignments[0].value.list, (ListValue{{u"dishes"_qs, u"laundry"_qs, u"bins"_qs}}));

    // The outer destination is the caller's to store.
    EXPECT_TRUE(run(u"$1 > $kept"_qs).assignments.empty());
}

TEST(PipelineEvaluator, NestedFailuresNameThePipelineAndTheFilter)
{
    // The message grows from the inside out: the inner error, then the substitution as written,
    // then the keyword of the outer filter.
    EXPECT_EQ(run(u"$1 | x $(| nope)"_qs).errors, QStringList{u"x: $(| nope): No filter named “nope”."_qs});
    // As the source, the substitution has no outer filter to name. item deals its text, newest!,
    // into lines, which gives one element and the range 0 to 0.
    EXPECT_EQ(run(u"$(| sfx | item 7)"_qs).errors,
              QStringList{u"$(| sfx | item 7): item: There is no item 7: the list holds 1, numbered 0 to 0."_qs});

    // A nested pipeline that does not parse is reported in the same form as one that fails while
    // running.
    EXPECT_EQ(run(u"$1 | x $(|)"_qs).errors,
              QStringList{u"x: $(|): "_qs + pipeline::ParseError(pipeline::ParseError::Case::emptyFilter).description()});

    // A failing substitution adds no assignment for its destination, and the run stops.
    const pipeline::Outcome failed = run(u"$1 | x $(| nope > $v) | sfx"_qs);
    EXPECT_TRUE(failed.assignments.empty());
    // Neither x nor the sfx after it changed the text.
    EXPECT_EQ(failed.text, u"newest"_qs);
}

TEST(PipelineEvaluator, AnExpansionGathersEveryErrorAndCarriesOn)
{
    // The substitutions name no source, so they read the newest entry. The two failing ones
    // therefore leave newest in the text, while the middle one yields newest!.
    const pipeline::Expansion expansion =
        pipeline::expand(u"a $(| nope) b $(| sfx > $v) c $(| gone)"_qs, engineFixture(), true);
    // A failed substitution still gives the text its run had reached.
    EXPECT_EQ(expansion.text, u"a newest b newest! c newest"_qs);
    // Errors are listed in the order their substitutions stand in the text.
    EXPECT_EQ(expansion.errors,
              (QStringList{u"$(| nope): No filter named “nope”."_qs, u"$(| gone): No filter named “gone”."_qs}));
    // The failure before it does not keep the middle substitution from recording its assignment to
    // v.
    ASSERT_EQ(expansion.assignments.size(), 1u);
    EXPECT_EQ(expansion.assignments[0].value.text, u"newest!"_qs);
}

TEST(PipelineEvaluator, ALockedSecretStopsTheRunBeforeItIsUsed)
{
    pipeline::Context context = engineFixture();

    // The pending name keeps its exclamation mark but not the dollar. sfx has run, x waits, and
    // the last sfx is not reached.
    pipeline::Outcome argument = run(u"$1 | sfx | x $!pin | sfx"_qs, context);
    EXPECT_EQ(argument.pendingSecret, u"!pin"_qs);
    EXPECT_EQ(argument.text, u"newest!"_qs);
    EXPECT_EQ(argument.applied, QStringList{u"sfx"_qs});
    // Waiting for a secret is reported apart from failing, so the error list stays empty.
    EXPECT_TRUE(argument.errors.isEmpty());

    // The same wait applies when the secret is the source itself or sits inside quoted text.
    EXPECT_EQ(run(u"$!pin"_qs, context).pendingSecret, u"!pin"_qs);
    EXPECT_EQ(run(u"'pin: ${!pin}'"_qs, context).pendingSecret, u"!pin"_qs);

    // An action whose stored fields name the secret waits whatever its kind.
    pipeline::Outcome guarded = run(u"$1 | guarded"_qs, context);
    EXPECT_EQ(guarded.pendingSecret, u"!pin"_qs);
    EXPECT_EQ(guarded.text, u"newest"_qs);
    EXPECT_TRUE(guarded.applied.isEmpty());

    // The key carries the exclamation mark, matching the name reported as pending.
    context.secrets = Access::unlocked({{u"!pin"_qs, u"1234"_qs}});
    argument = run(u"$1 | x $!pin"_qs, context);
    EXPECT_EQ(argument.text, u"newest1234"_qs);
    EXPECT_EQ(argument.pendingSecret, std::nullopt);
    EXPECT_EQ(run(u"$1 | guarded"_qs, context).text, u"newest+"_qs);

    context.secrets = Access::masked();
    // Masked access puts bullets in place of the value and does not wait. The two spaces are the
    // quoted one plus the one that joins x's arguments.
    EXPECT_EQ(run(u"$1 | x ' ' $!pin"_qs, context).text, u"newest  ••••••••"_qs);
}

// What a run makes of a secret is kept out of the history and concealed on the clipboard, so
// the run must tell every way a secret's text reached it, and no run that read none.
TEST(PipelineEvaluator, ARunTellsWhetherItWasGivenASecret)
{
    struct Case {
        QString query;
        Access access;
        bool madeFromSecret;
    };
    const Access unlocked = Access::unlocked({{u"!pin"_qs, u"1234"_qs}});
    // The first rows run with the secret unlocked and still expect false: being able to read a
    // secret does not count, reading it does.
    const Case cases[] = {
        {u"$1 | sfx"_qs, unlocked, false},
        {u"@chores | each sfx"_qs, unlocked, false},
        {u"$name | x $1"_qs, unlocked, false},
        {u"$!pin"_qs, unlocked, true},
        {u"$!pin | x ' (checked)'"_qs, unlocked, true},
        {u"@!pin | join"_qs, unlocked, true},
        {u"$1 | x $!pin"_qs, unlocked, true},
        {u"'pin: ${!pin}'"_qs, unlocked, true},
        {u"$1 | x $($!pin | sfx)"_qs, unlocked, true},
        // An action whose own fields name the secret; a script is handed only the secrets it names.
        {u"$1 | guarded"_qs, unlocked, true},
        {u"$1 | reveal"_qs, unlocked, true},
        {u"$1 | sh"_qs, unlocked, false},
        {u"$1 | inner-sh"_qs, unlocked, false},
        // A preview's bullets are no secret.
        {u"$!pin"_qs, Access::masked(), false},
    };
    // The fixture with a script that names the secret and one that reads its whole environment.
    const auto world = [](const Access& access) {
        // A new context is built on each call, so the added actions do not pile up from row to
        // row.
        pipeline::Context context = engineFixture();
        context.secrets = access;
        // The script finds the secret under QB_SECRET_ followed by its name without the
        // exclamation mark.
        context.actions.push_back(scriptAction(u"reveal"_qs, u"printf %s \"$QB_SECRET_pin\""_qs));
        // The brackets make an empty result visible: when grep finds nothing, the output is [].
        context.actions.push_back(scriptAction(u"dump"_qs, u"printf '[%s]' \"$(env | grep QB_SECRET_)\""_qs));
        return context;
    };
    for (const Case& c : cases) {
        const pipeline::Outcome outcome = run(c.query, world(c.access));
        // Checked first because a run that failed early might report no secret simply for not
        // having reached it.
        EXPECT_TRUE(outcome.errors.isEmpty()) << c.query.toStdString() << ": " << outcome.errors.join(u' ').toStdString();
        EXPECT_EQ(outcome.madeFromSecret, c.madeFromSecret) << c.query.toStdString();
    }
    // So a script that reads its whole environment finds no secret there to hand on unseen.
    EXPECT_EQ(run(u"$1 | dump"_qs, world(unlocked)).text, u"[]"_qs);
    EXPECT_EQ(run(u"$1 | reveal"_qs, world(unlocked)).text, u"1234"_qs);
}

TEST(PipelineEvaluator, ScriptsHeldBackInPreviewsLeaveAPendingFilter)
{
    // The last argument set to false holds scripts back, as in a preview. The run stops at sh and
    // names it, keeping newest! from the step before.
    const pipeline::Outcome held = run(u"$1 | sfx | sh | sfx"_qs, engineFixture(), false);
    EXPECT_EQ(held.pendingFilter, u"sh"_qs);
    EXPECT_EQ(held.text, u"newest!"_qs);
    EXPECT_EQ(held.applied, QStringList{u"sfx"_qs});

    // live still runs with scripts held back, so the flag does not stop every action.
    EXPECT_EQ(run(u"$1 | live"_qs, engineFixture(), false).text, u"newest?"_qs);
    // Without the extra arguments scripts do run. sh passes the text on unchanged, so the two
    // marks come from the two sfx steps.
    EXPECT_EQ(run(u"$1 | sfx | sh | sfx"_qs).text, u"newest!!"_qs);

    // Inside a pipeline action or a list map, the outer keyword comes first.
    EXPECT_EQ(run(u"$1 | inner-sh"_qs, engineFixture(), false).pendingFilter, u"inner-sh › sh"_qs);
    const pipeline::Outcome mapped = run(u"@chores | each sh"_qs, engineFixture(), false);
    EXPECT_EQ(mapped.pendingFilter, u"each › sh"_qs);
    // A map that has to wait gives back the text and list it was handed, not a half-mapped one.
    EXPECT_EQ(mapped.text, u"dishes\nlaundry\nbins"_qs);
    EXPECT_TRUE(mapped.list.has_value());
}

TEST(PipelineEvaluator, WarningsAndThrownErrorsCarryTheKeyword)
{
    // A warning does not stop the run: sfx after it still adds its mark.
    const pipeline::Outcome warned = run(u"$2 | warn | sfx"_qs);
    EXPECT_EQ(warned.warnings, QStringList{u"warn: careful"_qs});
    EXPECT_EQ(warned.text, u"middle!"_qs);

    // sfx has cost the list its shape, so item deals the text into lines again. Three lines give
    // the range 0 to 2.
    const pipeline::Outcome failed = run(u"@chores | sfx | item 9"_qs);
    EXPECT_EQ(failed.errors, QStringList{u"item: There is no item 9: the list holds 3, numbered 0 to 2."_qs});
    EXPECT_EQ(failed.text, u"dishes\nlaundry\nbins!"_qs);
}

TEST(PipelineEvaluator, TheLastPasteShapeWinsAndRemembersItsEntry)
{
    const pipeline::Context context = engineFixture();
    const pipeline::Outcome outcome = run(u"$2 | html | plain"_qs, context);
    EXPECT_EQ(outcome.paste, PasteShape::plain);
    // $2 counts from one and the vector from zero, so the entry is at index 1.
    EXPECT_EQ(outcome.pasteSource, context.history[1].id);
    EXPECT_EQ(outcome.text, u"middle"_qs);
    // Quoted text comes from no entry, so the paste shape has no source to remember.
    EXPECT_EQ(run(u"'text' | html"_qs, context).pasteSource, std::nullopt);
}

TEST(PipelineEvaluator, ForgettingNamesOnlyHistoryEntries)
{
    pipeline::Context context = engineFixture();
    const pipeline::Outcome second = run(u"$2 | forget"_qs, context);
    EXPECT_TRUE(second.forgets);
    EXPECT_EQ(second.forgottenEntry, context.history[1].id);
    EXPECT_EQ(second.text, u"middle"_qs);

    // A pipeline without a source reads the newest entry, and that is the one forgotten.
    EXPECT_EQ(run(u"| forget"_qs, context).forgottenEntry, context.history[0].id);

    const pipeline::Outcome variable = run(u"$name | forget"_qs, context);
    // The flag and the entry are separate: here forgetting is asked for, but no history entry is
    // named. A caller has to look at both.
    EXPECT_TRUE(variable.forgets);
    EXPECT_EQ(variable.forgottenEntry, std::nullopt);

    // A forget inside a substitution travels out with its entry.
    const pipeline::Outcome nested = run(u"'a' | x $($3 | forget)"_qs, context);
    EXPECT_TRUE(nested.forgets);
    // The outer source is the quoted a, so the entry named can only come from $3 inside the
    // substitution.
    EXPECT_EQ(nested.forgottenEntry, context.history[2].id);

    // The history still has entries, but the text read was none of them, so none may be named.
    context.input = u"handed"_qs;
    const pipeline::Outcome handed = run(u"| forget"_qs, context);
    EXPECT_TRUE(handed.forgets);
    EXPECT_EQ(handed.forgottenEntry, std::nullopt);
}

TEST(PipelineEvaluator, PipelineActionsRunTheirStoredPipeline)
{
    // Using the same action twice in a row is not recursion; each pass adds one mark.
    EXPECT_EQ(run(u"$1 | wrap | wrap"_qs).text, u"newest!!"_qs);

    // The stored pipeline's assignment reaches the outer outcome with newest!, while the text that
    // carries on is still newest.
    const pipeline::Outcome stored = run(u"$1 | store"_qs);
    EXPECT_EQ(stored.text, u"newest"_qs);
    ASSERT_EQ(stored.assignments.size(), 1u);
    EXPECT_EQ(stored.assignments[0].name(), u"made"_qs);
    EXPECT_EQ(stored.assignments[0].value.text, u"newest!"_qs);

    // The first prefix is the step in the outer run, the second the step inside the stored
    // pipeline where the repeat was noticed.
    EXPECT_EQ(run(u"$1 | self"_qs).errors,
              QStringList{u"self: self: “self” runs itself, so it would never finish."_qs});

    // A stored pipeline that does not parse reports the parser's own message.
    pipeline::Context context = engineFixture();
    context.actions.push_back(pipelineAction(u"broken"_qs, u"|"_qs));
    EXPECT_EQ(run(u"$1 | broken"_qs, context).errors,
              QStringList{u"broken: "_qs + pipeline::ParseError(pipeline::ParseError::Case::emptyFilter).description()});
}

TEST(PipelineEvaluator, MapsAListThroughAFilter)
{
    const pipeline::Outcome mapped = run(u"@chores | each x ' ok'"_qs);
    EXPECT_EQ(mapped.text, u"dishes ok\nlaundry ok\nbins ok"_qs);
    ASSERT_TRUE(mapped.list.has_value());
    EXPECT_EQ(mapped.list->elements.size(), 3);
    // The filter run on the elements is not listed, just the map around it.
    EXPECT_EQ(mapped.applied, QStringList{u"each"_qs});

    // A plain text is dealt out line by line, empty lines included.
    EXPECT_EQ(run(u"'a\n\nb' | each sfx"_qs).text, u"a!\n!\nb!"_qs);
    EXPECT_EQ(run(u"@chores | each"_qs).errors,
              QStringList{u"each: What should I run over each item? Name a filter, as in @list | each upper."_qs});
}
