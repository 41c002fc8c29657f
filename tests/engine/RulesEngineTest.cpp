/*
 * Checks how triggers turn a copied text into an Outcome. applyTriggers walks the triggers in
 * order: when the conditions of one hold, its actions run in turn on the current text, and the
 * next trigger tests what they left. Texts, fired trigger names, errors, warnings, assignments,
 * paste shape and formatting gather in the one Outcome that the tests compare. The contexts are
 * built up in layers, from the shared fixture through rulesContext to secretContext, which adds
 * actions that read a secret. Single actions and single triggers are also run directly through
 * apply.
 */
#include "EngineFixture.h"
#include "support/TestSupport.h"

#include "engine/PipelineContext.h"
#include "engine/RulesEngine.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace qbtest;
using qb::ConditionKind;
using qb::MatchMode;
using qb::PasteShape;
using qb::RulesEngine;
using qb::Trigger;
using qb::TriggerCondition;

namespace {

// The source is a pattern or the text of a shell script, depending on the kind.
TriggerCondition condition(const QString& source, ConditionKind kind = ConditionKind::regexMatch)
{
    TriggerCondition made;
    made.kind = kind;
    made.source = source;
    return made;
}

// Sets only what most tests vary. The enabled and stopsEvaluation flags keep their defaults, and a
// test changes them on the returned trigger.
Trigger trigger(const QString& name, std::vector<TriggerCondition> conditions, QStringList actions,
                MatchMode mode = MatchMode::all)
{
    Trigger made;
    made.name = name;
    made.conditions = std::move(conditions);
    made.actionNames = std::move(actions);
    made.matchMode = mode;
    return made;
}

pipeline::Context rulesContext()
{
    pipeline::Context context = engineFixture();
    // The value comes first, then the name: the variable "dot" holds "a.b", read below as ${dot}
    // in patterns and $QB_VAR_dot in scripts.
    context.variables.push_back(textEntry(u"a.b"_qs, u"dot"_qs));
    context.actions.push_back(scriptAction(u"upper"_qs, u"tr '[:lower:]' '[:upper:]'"_qs));
    // Serves below as the action that fails, since texts such as “7!” and “seven” are not numbers.
    context.actions.push_back(action(u"num"_qs, ActionKind::arithmetic, [](Action& a) { a.arithmeticOperand = u"1"_qs; }));
    context.actions.push_back(action(u"md-rich"_qs, ActionKind::markdownRichText));
    // Stores the text with "!" added in $kept, but hands its own input on: from "a" it stores "a!"
    // and the text stays "a".
    context.actions.push_back(pipelineAction(u"keep"_qs, u"| sfx > $kept"_qs));
    return context;
}

// Builds a fresh context for each call, so nothing one walk assigns can be seen by the next.
RulesEngine::Outcome walk(const QString& text, const std::vector<Trigger>& triggers)
{
    return RulesEngine::applyTriggers(text, triggers, rulesContext());
}

} // namespace

TEST(RulesEngine, NoTriggersLeaveTheCopyAlone)
{
    // An Outcome with nothing but its text set is what a walk gives when no trigger fires.
    RulesEngine::Outcome expected;
    expected.text = u"copied"_qs;
    EXPECT_EQ(walk(u"copied"_qs, {}), expected);

    // Switched off, or without conditions: neither fires, whatever it names.
    Trigger off = trigger(u"Off"_qs, {condition(u"."_qs)}, {u"sfx"_qs});
    off.enabled = false;
    EXPECT_EQ(walk(u"copied"_qs, {off, trigger(u"Bare"_qs, {}, {u"sfx"_qs})}), expected);
}

TEST(RulesEngine, LaterTriggersSeeWhatEarlierOnesLeft)
{
    // "shout" becomes "SHOUT", which is what lets Bang match and add "!". Lower would have matched
    // the original copy but not "SHOUT!", so its name is missing from the source.
    const RulesEngine::Outcome outcome = walk(u"shout"_qs, {
                                                               trigger(u"Up"_qs, {condition(u"^[a-z]+$"_qs)}, {u"upper"_qs}),
                                                               trigger(u"Bang"_qs, {condition(u"^[A-Z]+$"_qs)}, {u"sfx"_qs}),
                                                               trigger(u"Lower"_qs, {condition(u"^[a-z]+$"_qs)}, {u"x"_qs}),
                                                           });
    EXPECT_EQ(outcome.text, u"SHOUT!"_qs);
    EXPECT_EQ(outcome.source, u"Up › Bang"_qs);
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST(RulesEngine, AStoppingTriggerEndsTheWalkBeforeLaterConditionsRun)
{
    QTemporaryDir folder;
    // The later trigger's condition creates this file, so its presence shows whether that
    // condition was run at all, which the outcome alone could not tell.
    const QString marker = folder.filePath(u"tested"_qs);
    Trigger stops = trigger(u"Stop"_qs, {condition(u"go"_qs)}, {u"sfx"_qs});
    stops.stopsEvaluation = true;
    const Trigger later =
        trigger(u"Later"_qs, {condition(u"touch '"_qs + marker + u"'"_qs, ConditionKind::script)}, {u"sfx"_qs});

    const RulesEngine::Outcome stopped = walk(u"go"_qs, {stops, later});
    EXPECT_EQ(stopped.text, u"go!"_qs);
    EXPECT_EQ(stopped.source, u"Stop"_qs);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A stopping trigger that does not fire stops nothing.
    const RulesEngine::Outcome passed = walk(u"no"_qs, {stops, later});
    // Later fires because touch ends with status 0, although it prints nothing.
    EXPECT_EQ(passed.source, u"Later"_qs);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST(RulesEngine, Conditions)
{
    const qb::VariableMap variables = rulesContext().variableMap();
    // An unclosed group, which does not compile. It counts as a condition that failed: under "any"
    // another condition can still carry the trigger, under "all" none can.
    const TriggerCondition broken = condition(u"("_qs);
    const TriggerCondition matches = condition(u"b"_qs);
    struct Case {
        std::vector<TriggerCondition> conditions;
        MatchMode mode;
        QString text;
        bool holds;
    };
    // The last two rows hold the rule for an empty list: it is false in both modes, even under
    // "all", where a plain loop over no conditions would come out true. The script rows also show
    // that the text reaches a script both as "$1" and on standard input.
    const Case cases[] = {
        {{broken, matches}, MatchMode::any, u"abc"_qs, true},
        {{broken, matches}, MatchMode::all, u"abc"_qs, false},
        {{matches, condition(u"z"_qs)}, MatchMode::all, u"abc"_qs, false},
        {{condition(u"z"_qs), matches}, MatchMode::any, u"abc"_qs, true},
        {{condition(u"z"_qs), condition(u"y"_qs)}, MatchMode::any, u"abc"_qs, false},
        // A pattern that does not compile fails a does-not-match test too.
        {{condition(u"("_qs, ConditionKind::regexNotMatch)}, MatchMode::all, u"abc"_qs, false},
        {{condition(u"z"_qs, ConditionKind::regexNotMatch)}, MatchMode::all, u"abc"_qs, true},
        {{condition(u"b"_qs, ConditionKind::regexNotMatch)}, MatchMode::all, u"abc"_qs, false},
        // Defaults: case-sensitive, "^" and "$" at the ends of the whole text, "." not across lines.
        {{condition(u"B"_qs)}, MatchMode::all, u"abc"_qs, false},
        {{condition(u"^b$"_qs)}, MatchMode::all, u"a\nb\nc"_qs, false},
        {{condition(u"a.b"_qs)}, MatchMode::all, u"a\nb"_qs, false},
        // A variable matches its characters literally; one that names nothing stays as written.
        {{condition(u"^${dot}$"_qs)}, MatchMode::all, u"a.b"_qs, true},
        {{condition(u"^${dot}$"_qs)}, MatchMode::all, u"axb"_qs, false},
        {{condition(u"^${nothing}$"_qs)}, MatchMode::all, u"${nothing}"_qs, false},
        // Scripts pass on status 0 alone; what they print does not count.
        {{condition(u"echo yes; exit 1"_qs, ConditionKind::script)}, MatchMode::all, u"abc"_qs, false},
        {{condition(u"true"_qs, ConditionKind::script)}, MatchMode::all, u"abc"_qs, true},
        {{condition(u"grep -q b"_qs, ConditionKind::script)}, MatchMode::all, u"abc"_qs, true},
        {{condition(u"[ \"$1\" = abc ] && [ \"$QB_VAR_dot\" = a.b ]"_qs, ConditionKind::script)}, MatchMode::all,
         u"abc"_qs, true},
        {{}, MatchMode::any, u"abc"_qs, false},
        {{}, MatchMode::all, u"abc"_qs, false},
    };
    for (const Case& c : cases) {
        // No action names are needed, because evaluateConditions only decides and runs no actions.
        Trigger tested = trigger(u"T"_qs, c.conditions, {}, c.mode);
        // The test does not look at the switch: the editor tests switched-off triggers too.
        tested.enabled = false;
        EXPECT_EQ(RulesEngine::evaluateConditions(tested, c.text, variables), c.holds)
            << c.conditions.front().source.toStdString() << " on " << c.text.toStdString();
    }
}

TEST(RulesEngine, MissingAndFailingActionsAreReportedAndSkipped)
{
    // The missing name costs only its own step: sfx still runs, and the trigger counts as fired.
    const RulesEngine::Outcome missing = walk(u"7"_qs, {trigger(u"T"_qs, {condition(u"7"_qs)}, {u"nope"_qs, u"sfx"_qs})});
    EXPECT_EQ(missing.errors, QStringList{u"T: no action named “nope”"_qs});
    EXPECT_EQ(missing.text, u"7!"_qs);
    EXPECT_EQ(missing.source, u"T"_qs);

    // The third action works on the first one's text.
    const RulesEngine::Outcome failed =
        walk(u"7"_qs, {trigger(u"T"_qs, {condition(u"7"_qs)}, {u"sfx"_qs, u"num"_qs, u"x"_qs}),
                       trigger(u"U"_qs, {condition(u"!"_qs)}, {u"nope"_qs})});
    // sfx makes "7!", num fails on it and leaves it in place. U's condition looks for "!", so U
    // firing shows that it too saw the text from before the failure.
    EXPECT_EQ(failed.text, u"7!"_qs);
    // A failing action is named after its trigger, as "T › num"; a missing one is reported under
    // the trigger alone.
    EXPECT_EQ(failed.errors, (QStringList{u"T › num: “7!” is not a number."_qs, u"U: no action named “nope”"_qs}));
    // A trigger whose actions all failed still fired.
    EXPECT_EQ(failed.source, u"T › U"_qs);
}

TEST(RulesEngine, FormattingStaysOnlyWhileTheTextIsTheSame)
{
    // md-rich turns "**b**" into "b" with formatting. Once sfx makes "b!", that formatting would
    // describe a different text, so it is dropped.
    const RulesEngine::Outcome changed =
        walk(u"**b**"_qs, {trigger(u"T"_qs, {condition(u"b"_qs)}, {u"md-rich"_qs, u"sfx"_qs})});
    EXPECT_EQ(changed.text, u"b!"_qs);
    EXPECT_EQ(changed.formatting, std::nullopt);

    const RulesEngine::Outcome kept = walk(u"**b**"_qs, {trigger(u"T"_qs, {condition(u"b"_qs)}, {u"md-rich"_qs}),
                                                         trigger(u"U"_qs, {condition(u"b"_qs)}, {u"plain"_qs})});
    EXPECT_EQ(kept.text, u"b"_qs);
    ASSERT_TRUE(kept.formatting);
    EXPECT_TRUE(kept.formatting->shapes.contains(u"public.html"_qs));
    // The paste shape and the stored formatting are separate: asking for a plain paste does not
    // throw the HTML away.
    EXPECT_EQ(kept.paste, PasteShape::plain);

    // A later trigger that changes the text drops what the earlier one produced.
    const RulesEngine::Outcome dropped = walk(u"**b**"_qs, {trigger(u"T"_qs, {condition(u"b"_qs)}, {u"md-rich"_qs}),
                                                            trigger(u"U"_qs, {condition(u"b"_qs)}, {u"sfx"_qs})});
    EXPECT_EQ(dropped.formatting, std::nullopt);
}

TEST(RulesEngine, ShapesAssignmentsWarningsAndForgettingGatherInOrder)
{
    // "html" and "plain" both run, in different triggers, and the shape left at the end is the
    // later one.
    const RulesEngine::Outcome outcome =
        walk(u"a"_qs, {trigger(u"T"_qs, {condition(u"a"_qs)}, {u"html"_qs, u"keep"_qs, u"warn"_qs}),
                       trigger(u"U"_qs, {condition(u"a"_qs)}, {u"plain"_qs, u"forget"_qs, u"keep"_qs})});
    EXPECT_EQ(outcome.text, u"a"_qs);
    EXPECT_EQ(outcome.paste, PasteShape::plain);
    EXPECT_TRUE(outcome.forgets);
    EXPECT_EQ(outcome.warnings, QStringList{u"T › warn: careful"_qs});
    // Both writes to the same name are kept, in the order they were made, and are not merged into
    // one.
    ASSERT_EQ(outcome.assignments.size(), 2u);
    EXPECT_EQ(outcome.assignments[0].name(), u"kept"_qs);
    EXPECT_EQ(outcome.assignments[0].value.text, u"a!"_qs);
    // Again "a!", not "a!!": keep handed "a" on the first time, so the second run started from the
    // same text.
    EXPECT_EQ(outcome.assignments[1].value.text, u"a!"_qs);

    // Nothing forgets or shapes unless a fired trigger says so.
    const RulesEngine::Outcome plain = walk(u"a"_qs, {trigger(u"T"_qs, {condition(u"a"_qs)}, {u"sfx"_qs})});
    EXPECT_FALSE(plain.forgets);
    EXPECT_EQ(plain.paste, std::nullopt);
}

TEST(RulesEngine, AListTravelsFromOneActionToTheNext)
{
    const RulesEngine::Outcome outcome =
        walk(u"b,a"_qs, {trigger(u"T"_qs, {condition(u","_qs)}, {u"x"_qs}),
                         trigger(u"U"_qs, {condition(u","_qs)}, {u"reverse"_qs, u"plain"_qs})});
    ASSERT_TRUE(outcome.list);
    // Nothing in this walk splits at the comma, so the list holds the single element "b,a". The
    // plain action after reverse leaves the list in place.
    EXPECT_EQ(outcome.list->elements, QStringList{u"b,a"_qs});

    pipeline::Context context = rulesContext();
    context.actions.push_back(action(u"comma"_qs, ActionKind::split, [](Action& a) { a.listDelimiter = u","_qs; }));
    // apply runs the actions of a given trigger without asking its conditions; this one has none
    // and would not fire in a walk. The text splits into b and a, is reversed to a and b, and sfx
    // then adds "!" to the joined lines.
    const RulesEngine::Outcome split = RulesEngine::apply(trigger(u"T"_qs, {}, {u"comma"_qs, u"reverse"_qs, u"sfx"_qs}),
                                                          u"b,a"_qs, std::nullopt, context);
    EXPECT_EQ(split.text, u"a\nb!"_qs);
    // sfx makes a new text, so the list no longer describes it and is dropped.
    EXPECT_EQ(split.list, std::nullopt);
    const RulesEngine::Outcome kept =
        RulesEngine::apply(trigger(u"T"_qs, {}, {u"comma"_qs, u"plain"_qs}), u"b,a"_qs, std::nullopt, context);
    // The plain action does not touch the text, so the list from the split comes through in its
    // own order.
    EXPECT_EQ(kept.list->elements, (QStringList{u"b"_qs, u"a"_qs}));
}

TEST(RulesEngine, OneActionAlone)
{
    const pipeline::Context context = rulesContext();
    Action titled = actionNamed(context, u"warn"_qs);
    // A description takes the place of the keyword in the source, while warnings go on using the
    // keyword.
    titled.description = u"Careful copy"_qs;
    const RulesEngine::Outcome warned = RulesEngine::apply(titled, u"a"_qs, context);
    EXPECT_EQ(warned.text, u"a"_qs);
    EXPECT_EQ(warned.warnings, QStringList{u"warn: careful"_qs});
    EXPECT_EQ(warned.source, u"Careful copy"_qs);
    EXPECT_TRUE(warned.errors.isEmpty());

    // A single action that fails still names itself as the source and gives the input back. Its
    // error has no trigger name in front.
    RulesEngine::Outcome expected;
    expected.text = u"seven"_qs;
    expected.source = u"num"_qs;
    expected.errors = QStringList{u"num: “seven” is not a number."_qs};
    EXPECT_EQ(RulesEngine::apply(actionNamed(context, u"num"_qs), u"seven"_qs, context), expected);

    const RulesEngine::Outcome stored = RulesEngine::apply(actionNamed(context, u"keep"_qs), u"a"_qs, context);
    // The context is const, so the new value can only come back as an assignment in the outcome.
    ASSERT_EQ(stored.assignments.size(), 1u);
    EXPECT_EQ(stored.assignments[0].value.text, u"a!"_qs);
}

namespace {

// The common end of every message about the locked secret. Tests put the trigger, the action or
// both in front of it.
const QString waitsOnPin = u": waits on “!pin”, which is locked — open the vault in Preferences → Variables."_qs;

// Adds three actions around the secret "!pin", which scripts read as QB_SECRET_pin. The value 1234
// is available only when unlocked is true.
pipeline::Context secretContext(bool unlocked)
{
    pipeline::Context context = rulesContext();
    context.actions.push_back(scriptAction(u"show"_qs, u"printf %s \"$QB_SECRET_pin\""_qs));
    // This name merely begins with that of the locked secret, so a check by prefix would wrongly
    // make the script wait.
    context.actions.push_back(scriptAction(u"near"_qs, u"printf %s \"$QB_SECRET_pinned\""_qs));
    // Reads the secret one level down, through another action, and sends the result to a variable
    // instead of the text.
    context.actions.push_back(pipelineAction(u"nest"_qs, u"| sfx | show > $made"_qs));
    if (unlocked)
        context.secrets = pipeline::Context::SecretAccess::unlocked({{u"!pin"_qs, u"1234"_qs}});
    return context;
}

} // namespace

TEST(RulesEngine, ATriggerMeetingALockedSecretDoesNotFireAndKeepsNothing)
{
    struct Case {
        const char* what;
        Trigger trigger;
        bool unlocked;
        RulesEngine::Outcome expected;
    };
    const Trigger byAction = trigger(u"T"_qs, {condition(u"."_qs)}, {u"show"_qs});
    const Trigger byCondition =
        trigger(u"C"_qs, {condition(u"[ \"$QB_SECRET_pin\" = 1234 ]"_qs, ConditionKind::script)}, {u"sfx"_qs});
    // sfx has already changed the text when nest meets the lock. The expected text is still "x",
    // so a trigger that has to wait also loses what its earlier actions did.
    const Trigger byPipeline = trigger(u"P"_qs, {condition(u"."_qs)}, {u"sfx"_qs, u"nest"_qs});
    const Trigger byPattern = trigger(u"R"_qs, {condition(u"{$!pin}"_qs)}, {u"sfx"_qs});
    const Trigger nearName = trigger(u"N"_qs, {condition(u"."_qs)}, {u"near"_qs});
    // The defaults describe a run with no warnings, assignments or secret. Fields not set here
    // keep their default values and are compared as well.
    const auto outcome = [](QString text, std::optional<QString> source, QStringList warnings = {},
                            std::vector<pipeline::Assignment> assignments = {}, bool madeFromSecret = false) {
        RulesEngine::Outcome made;
        made.text = std::move(text);
        made.source = std::move(source);
        made.warnings = std::move(warnings);
        made.assignments = std::move(assignments);
        made.madeFromSecret = madeFromSecret;
        return made;
    };
    // With the vault open, sfx gives "x!" and nest passes that on, while the 1234 printed by show
    // goes into this assignment.
    const pipeline::Assignment made{{u"made"_qs}, {u"1234"_qs, std::nullopt}};
    const std::vector<Case> cases{
        {"action, locked", byAction, false, outcome(u"x"_qs, std::nullopt, {u"T › show"_qs + waitsOnPin})},
        {"action, unlocked", byAction, true, outcome(u"1234"_qs, u"T"_qs, {}, {}, true)},
        {"condition script, locked", byCondition, false, outcome(u"x"_qs, std::nullopt, {u"C"_qs + waitsOnPin})},
        // A condition only decides: what the actions make of the text is not made from the secret.
        {"condition script, unlocked", byCondition, true, outcome(u"x!"_qs, u"C"_qs)},
        {"pattern, locked", byPattern, false, outcome(u"x"_qs, std::nullopt, {u"R"_qs + waitsOnPin})},
        {"nested reader, locked", byPipeline, false, outcome(u"x"_qs, std::nullopt, {u"P › nest"_qs + waitsOnPin})},
        // The action stores what the secret reader made and hands its input on.
        {"nested reader, unlocked", byPipeline, true, outcome(u"x!"_qs, u"P"_qs, {}, {made}, true)},
        {"a longer name is another variable", nearName, false, outcome(u""_qs, u"N"_qs)},
    };
    // A locked secret gives a warning, no source and the original text. The near action fires
    // instead: its variable is unset, so it prints nothing and the text becomes empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RulesEngine::applyTriggers(u"x"_qs, {c.trigger}, secretContext(c.unlocked)), c.expected);
    }

    // The walk goes on past the trigger that waits.
    const RulesEngine::Outcome both =
        RulesEngine::applyTriggers(u"x"_qs, {byAction, trigger(u"U"_qs, {condition(u"."_qs)}, {u"upper"_qs})},
                                   secretContext(false));
    // upper worked on the untouched "x". Only U is named as the source, and the warning from T is
    // kept beside it.
    EXPECT_EQ(both.text, u"X"_qs);
    EXPECT_EQ(both.source, u"U"_qs);
    EXPECT_EQ(both.warnings, QStringList{u"T › show"_qs + waitsOnPin});
}

TEST(RulesEngine, ASingleRunMeetingALockedSecretFails)
{
    const pipeline::Context context = secretContext(false);
    for (const QString& keyword : {u"show"_qs, u"nest"_qs}) {
        // In a walk the trigger is passed over with a warning. An action run by itself has nothing
        // to go on to, so the same message comes back as an error.
        const RulesEngine::Outcome outcome = RulesEngine::apply(*Action::named(context.actions, keyword), u"x"_qs, context);
        EXPECT_EQ(outcome.text, u"x"_qs);
        EXPECT_EQ(outcome.errors, QStringList{keyword + waitsOnPin});
        // nest stores nothing either, because the reader in front of its destination never gave a
        // value.
        EXPECT_TRUE(outcome.assignments.empty());
    }
    const pipeline::Context open = secretContext(true);
    EXPECT_EQ(RulesEngine::apply(*Action::named(open.actions, u"show"_qs), u"x"_qs, open).text, u"1234"_qs);
}
