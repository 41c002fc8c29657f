/*
 * Checks which first-run steps are due and how OnboardingController carries them out. A table
 * tests the choice of steps by itself; the FirstRunTest cases then run the controller on a real
 * state, with a question that counts how often it is asked and an import window that closes only
 * when the test says so. What they follow is the order in which the marks in the settings are
 * written around each step.
 */
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/onboarding/Onboarding.h"
#include "ui/onboarding/TutorialController.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qb;
using Step = OnboardingStep;

TEST(OnboardingTest, TheStepsDueFollowTheSevenFacts)
{
    struct Case {
        const char* why;
        onboarding::Conditions conditions;
        std::vector<Step> steps;
    };
    // Each row names only the facts it is about and leaves the others at their defaults. The rows
    // also show the order of the steps, and that the finished mark outweighs everything else.
    const std::vector<Case> cases{
        {"a fresh start with another manager installed, untrusted",
         {.isTrusted = false, .hasImportSources = true},
         {Step::accessibility, Step::importHistory, Step::tutorial}},
        {"trusted already", {.isTrusted = true, .hasImportSources = true}, {Step::importHistory, Step::tutorial}},
        {"no automatic pasting", {.automaticallyPaste = false, .isTrusted = false}, {Step::tutorial}},
        {"explained before", {.isTrusted = false, .hasExplainedAccessibility = true}, {Step::tutorial}},
        {"no manager to import from", {.hasImportSources = false}, {Step::tutorial}},
        {"import offered before", {.hasOfferedImport = true, .hasImportSources = true}, {Step::tutorial}},
        {"every step offered", {.hasExplainedAccessibility = true, .hasOfferedImport = true, .hasOfferedTutorial = true}, {}},
        {"finished", {.hasFinishedOnboarding = true, .isTrusted = false, .hasImportSources = true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onboarding::steps(c.conditions), c.steps) << c.why;
}

namespace {

class FakeImport : public HistoryImport {
public:
    [[nodiscard]] bool hasSources() const override { return sources; }
    void show(const std::function<void()>& then) override
    {
        ++shown;
        // Keeps the callback instead of running it, so a test can look at the state while the
        // window is still open. Calling closed before show would throw, as it is empty until then.
        closed = then;
    }

    bool sources = true;
    int shown = 0;
    std::function<void()> closed;
};

class FirstRunTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Optional, so that one test can build the state again on the same folder, as a second launch
    // would.
    std::optional<AppState> state;
    int asked = 0;
    bool flagsSetWhenAsked = false;
    std::optional<TutorialController> tutorial;

    // A state as a launch with no configuration file makes it.
    void freshStart()
    {
        asked = 0;
        // The controller is built on the state, so it has to go before emplace destroys the old
        // one.
        tutorial.reset();
        state.emplace(AppState::Environment{.dataFolder = folder.path()});
        tutorial.emplace(*state, TutorialController::Services{.ask = [this] {
            ++asked;
            // Records the marks at the moment of asking: the tutorial must already count as
            // offered, but onboarding not yet as finished.
            flagsSetWhenAsked = state->settings().hasOfferedTutorial && !state->settings().hasFinishedOnboarding;
            return false;
        }});
    }
};

} // namespace

TEST_F(FirstRunTest, AFreshStartOffersTheTutorialOnceAndFinishesAfterTheAnswer)
{
    freshStart();
    ASSERT_FALSE(state->settings().hasFinishedOnboarding);
    OnboardingController onboarding(*state, &*tutorial, nullptr);
    EXPECT_TRUE(onboarding.startIfNeeded());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(flagsSetWhenAsked);
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);
    EXPECT_FALSE(onboarding.startIfNeeded());
    EXPECT_EQ(asked, 1);

    // The answers are kept: the next launch asks nothing.
    state->files().saveAll();
    // Only what saveAll wrote to the folder survives this, so the checks below test the saved
    // settings and not those in memory.
    freshStart();
    OnboardingController again(*state, &*tutorial, nullptr);
    EXPECT_FALSE(again.startIfNeeded());
    EXPECT_EQ(asked, 0);
}

TEST_F(FirstRunTest, TheImportWindowComesFirstAndTheOfferWhenItCloses)
{
    freshStart();
    FakeImport import;
    OnboardingController onboarding(*state, &*tutorial, &import);
    EXPECT_TRUE(onboarding.startIfNeeded());
    EXPECT_EQ(import.shown, 1);
    EXPECT_TRUE(state->settings().hasOfferedImport);
    // The import counts as offered as soon as its window opens, but the tutorial question waits
    // for it to close.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(state->settings().hasFinishedOnboarding);
    import.closed();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);
}

TEST_F(FirstRunTest, EveryStepOfferedBeforeLeavesNothingButTheFinishedMark)
{
    freshStart();
    Settings settings = state->settings();
    settings.hasExplainedAccessibility = true;
    settings.hasOfferedImport = true;
    settings.hasOfferedTutorial = true;
    state->setSettings(settings);
    FakeImport import;
    OnboardingController onboarding(*state, &*tutorial, &import);
    // False means that no step was shown, yet the finished mark is still set.
    EXPECT_FALSE(onboarding.startIfNeeded());
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);
    EXPECT_EQ(import.shown, 0);
    EXPECT_EQ(asked, 0);
}
