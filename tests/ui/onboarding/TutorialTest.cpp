/*
 * Checks the tutorial's rules on plain values, with no controller, window or timer. A run holds
 * its list of steps, the index of the current one and the count done within it; record() takes an
 * event, moves the run and returns what the event did. The remaining tests cover the functions
 * that decide from the user's triggers whether the last step is needed, and that word each step
 * from the settings and trigger name they are given.
 */
#include "ui/onboarding/Tutorial.h"

#include <gtest/gtest.h>

using namespace qb;
using Change = TutorialRun::Change;

namespace {

// Builds a trigger with just the fields these tests read; the others keep their defaults.
Trigger trigger(const QString& name, const QStringList& actions, bool enabled)
{
    Trigger t;
    t.name = name;
    t.actionNames = actions;
    t.enabled = enabled;
    return t;
}

// Default settings and the name used when the user has no triggers, so expected texts can be
// written out in full.
tutorial::Naming defaults()
{
    return {Settings{}, tutorial::trackingTriggerName({})};
}

} // namespace

TEST(TutorialRunTest, SixStepsFinishAfterExactlyEightEventsInOrder)
{
    TutorialRun run{tutorial::steps({}), 0, 0};
    ASSERT_EQ(run.steps.size(), 6u);
    // Three copies and one event for each of the other five steps make eight. Only the last
    // returns finished; an event that completes an earlier step returns advanced.
    const std::vector<std::pair<TutorialEvent, Change>> script{
        {TutorialEvent::copied, Change::counted},        {TutorialEvent::copied, Change::counted},
        {TutorialEvent::copied, Change::advanced},       {TutorialEvent::overlayShown, Change::advanced},
        {TutorialEvent::searched, Change::advanced},     {TutorialEvent::commandRun, Change::advanced},
        {TutorialEvent::variableStored, Change::advanced}, {TutorialEvent::triggerArmed, Change::finished},
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(run.record(script[i].first), script[i].second) << "event " << i;
        // The third copy completes the first step: the index goes from 0 to 1 and the count starts
        // over for the next step.
        if (i == 2) {
            EXPECT_EQ(run.index, 1);
            EXPECT_EQ(run.done, 0);
        }
    }
    EXPECT_TRUE(run.isOver());
    // A finished run ignores everything and stays finished.
    EXPECT_EQ(run.record(TutorialEvent::copied), Change::ignored);
    EXPECT_EQ(run.record(TutorialEvent::triggerArmed), Change::ignored);
    // The index rests at the number of steps and must not run past it.
    EXPECT_EQ(run.index, 6);
}

TEST(TutorialRunTest, AnEventForAnotherStepIsIgnoredAndForgotten)
{
    TutorialRun run{tutorial::steps({}), 0, 0};
    EXPECT_EQ(run.record(TutorialEvent::copied), Change::counted);
    EXPECT_EQ(run.record(TutorialEvent::searched), Change::ignored);
    // The search neither counted nor reset the copy already made.
    EXPECT_EQ(run.done, 1);
    // With the one from before, these two make the three copies the step needs.
    run.record(TutorialEvent::copied);
    run.record(TutorialEvent::copied);
    run.record(TutorialEvent::overlayShown);
    ASSERT_EQ(run.current(), TutorialStep::search);
    // The early search did not count: the step still waits.
    EXPECT_EQ(run.done, 0);
    EXPECT_EQ(run.record(TutorialEvent::searched), Change::advanced);
}

TEST(TutorialRunTest, WithTheLinkCleanerArmedFiveStepsEndOnTheVariable)
{
    TutorialRun run{tutorial::steps({.trackingTriggerArmed = true}), 0, 0};
    // The same order as the full tour, with only the trigger step gone from the end.
    ASSERT_EQ(run.steps, (std::vector<TutorialStep>{TutorialStep::copy, TutorialStep::open, TutorialStep::search,
                                                     TutorialStep::command, TutorialStep::variable}));
    for (int i = 0; i < 3; ++i)
        run.record(TutorialEvent::copied);
    run.record(TutorialEvent::overlayShown);
    run.record(TutorialEvent::searched);
    run.record(TutorialEvent::commandRun);
    // Finished and not advanced, because the variable is the last of these five steps.
    EXPECT_EQ(run.record(TutorialEvent::variableStored), Change::finished);
}

TEST(TutorialTest, TheLinkCleanerIsArmedOnlyWhenSwitchedOnAndNamedExactly)
{
    struct Case {
        std::vector<Trigger> triggers;
        bool armed;
    };
    // In order: no triggers, the right action switched off, the action in other letter case, the
    // action second in its list, and the right trigger second among the user's. Only the last two
    // count as armed.
    const std::vector<Case> cases{
        {{}, false},
        {{trigger("Off", {"remove-url-tracking"}, false)}, false},
        {{trigger("Case", {"Remove-URL-Tracking"}, true)}, false},
        {{trigger("Trim first", {"trim", "remove-url-tracking"}, true)}, true},
        {{trigger("Other", {"trim"}, true), trigger("Later", {"remove-url-tracking"}, true)}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(tutorial::isTrackingTriggerArmed(cases[i].triggers), cases[i].armed) << "case " << i;
}

TEST(TutorialTest, TheLinkCleanerIsNamedByTheUsersFirstTriggerElseTheSample)
{
    EXPECT_EQ(tutorial::trackingTriggerName({}), "Remove Tracking Parameters From URL");
    EXPECT_EQ(tutorial::trackingTriggerName({trigger("Unrelated", {"trim"}, true)}),
              "Remove Tracking Parameters From URL");
    // The first trigger with the action gives the name even though it is off and a later one is
    // on: naming ignores the switch, unlike the armed check.
    EXPECT_EQ(tutorial::trackingTriggerName({trigger("Mine", {"remove-url-tracking"}, false),
                                             trigger("Second", {"remove-url-tracking"}, true)}),
              "Mine");
}

TEST(TutorialTest, InstructionsQuoteTheChordsAsTheKeyboardShowsThem)
{
    // The texts are printed on failure, since a failed startsWith or endsWith shows only false.
    const QString open = tutorial::instruction(TutorialStep::open, defaults());
    EXPECT_TRUE(open.startsWith("Press Ctrl+Alt+C. That is everything you have copied")) << open.toStdString();
    EXPECT_TRUE(open.endsWith("and Escape closes it having changed nothing.")) << open.toStdString();
    EXPECT_EQ(tutorial::instruction(TutorialStep::variable, defaults()),
              "Open the overlay again, highlight a row worth keeping, and press Shift+Return. Type a name after "
              "the $ and press Return.");
    EXPECT_EQ(tutorial::instruction(TutorialStep::command, defaults()),
              "Highlight a row and press Tab. The bar becomes a command over that row — type upper on the end of "
              "it, then Return to run it.");
    EXPECT_EQ(tutorial::instruction(TutorialStep::trigger, defaults()),
              "A trigger runs on what you copy, before you paste it. Open Preferences → Triggers from the tray "
              "menu and switch on “Remove Tracking Parameters From URL”.");

    // Each call takes the naming it is given.
    tutorial::Naming naming = defaults();
    // The overlay's chord has a field of its own, while the variable's chord is looked up by key
    // in the shortcuts map. The instruction has to read both from the naming passed in.
    naming.settings.overlayShortcut = Shortcut::make(9, {Shortcut::Modifier::command, Shortcut::Modifier::shift});
    naming.settings.shortcuts["assignVariable"] = Shortcut::make(11, {Shortcut::Modifier::command});
    naming.trackingTrigger = "Clean links";
    EXPECT_TRUE(tutorial::instruction(TutorialStep::open, naming).startsWith("Press Ctrl+Shift+V. "));
    EXPECT_TRUE(tutorial::instruction(TutorialStep::variable, naming).contains("and press Ctrl+B. Type"));
    EXPECT_TRUE(tutorial::instruction(TutorialStep::trigger, naming).endsWith("switch on “Clean links”."));
}

TEST(TutorialTest, StepsReadBackFromTheirRawValues)
{
    // Covers every listed step, so a new one that lacks a raw value of its own fails here.
    for (TutorialStep step : tutorialStep::all)
        EXPECT_EQ(tutorialStep::fromRawValue(tutorialStep::rawValue(step)), step);
    // Raw values are matched by exact letter case, and an unknown one gives no step instead of a
    // default.
    EXPECT_EQ(tutorialStep::fromRawValue("Copy"), std::nullopt);
    EXPECT_EQ(tutorialStep::confirmation(TutorialStep::copy), "Kept. Nothing you copy leaves this computer.");
}
