/*
 * Feeds a tutorial controller the events a user would cause and checks what its card then shows.
 * Copies, commands, variables and triggers go in through a real AppState kept in a temporary
 * folder, while the overlay is a fake that only reports being shown and typed into. A completed
 * step puts the card in a confirming face until a timer fires, and the tests fire that timer by
 * hand, so none waits out the delay. The window placement tests build their own controller beside
 * real windows and spin the event loop until the geometry settles.
 */
#include "store/AppState.h"
#include "support/FakeOverlay.h"
#include "support/TestSupport.h"
#include "ui/onboarding/TutorialController.h"
#include "ui/preferences/PreferencesController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QQuickItem>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QQuickView>
#include <QTemporaryDir>

using namespace qb;

namespace {

// Members are destroyed in reverse order, so the controller goes first, while the state and
// overlay it was given still exist, and the folder under the state goes last. Keep that order when
// adding members.
class TutorialControllerTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    qbtest::FakeOverlay overlay;
    // What the controller's question gets for an answer; a test sets it before calling offer().
    bool answer = false;
    int asked = 0;
    TutorialController controller{state, {.overlay = &overlay, .ask = [this] {
                                              ++asked;
                                              return answer;
                                          }}};

    // Goes through the state's recorder, so the controller learns of a copy from the history
    // change and is never told directly.
    void copy(const QString& text) { state.recording().record(text); }
    TutorialModel& model() { return *controller.model(); }
    // The confirmation's 2.2 s are up.
    void elapse()
    {
        // A failed assertion leaves only this helper, not the calling test; the failure is still
        // recorded.
        ASSERT_TRUE(controller.confirmationTimer().isActive());
        // Emits the signal by name, and its handlers run before this returns. The timer's own
        // countdown is untouched, so a later check that it is inactive shows that the controller
        // stopped it.
        QMetaObject::invokeMethod(&controller.confirmationTimer(), "timeout");
    }
    // Switches every trigger with this action and hands the whole list back, as one change. It
    // relies on a fresh state already holding such a trigger, switched off; with none, the list
    // would go back as it was.
    void setTrackingTrigger(bool enabled)
    {
        std::vector<Trigger> triggers = state.triggers();
        for (Trigger& trigger : triggers) {
            if (trigger.actionNames.contains("remove-url-tracking"))
                trigger.enabled = enabled;
        }
        state.setTriggers(triggers);
    }
};

} // namespace

TEST_F(TutorialControllerTest, TheCardCountsCopiesThenConfirmsForItsTimeBeforeTheNextLesson)
{
    controller.start();
    ASSERT_TRUE(controller.isRunning());
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::copy));
    // Step number first, then the copies counted within the step.
    EXPECT_EQ(model().counter(), "1 of 6 · 0 of 3");
    copy("one");
    EXPECT_EQ(model().counter(), "1 of 6 · 1 of 3");
    // Copying the newest text again, or an older one, brings no new entry.
    copy("one");
    EXPECT_EQ(model().counter(), "1 of 6 · 1 of 3");
    copy("two");
    copy("one");
    // Five copies so far, but only "one" and "two" made new entries, hence 2.
    EXPECT_EQ(model().counter(), "1 of 6 · 2 of 3");
    copy("three");
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::copy));
    EXPECT_EQ(model().title(), "Copy a few things");
    // The run has already moved on to step 2 while the title still belongs to the step being
    // confirmed: only the card lags behind.
    EXPECT_EQ(model().counter(), "2 of 6");
    EXPECT_FALSE(model().showsSkip());
    EXPECT_EQ(controller.confirmationTimer().interval(), 2200);
    EXPECT_TRUE(controller.confirmationTimer().isSingleShot());

    elapse();
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::open));
    EXPECT_TRUE(model().body().startsWith("Press Ctrl+Alt+C. "));
    EXPECT_TRUE(model().showsSkip());
}

TEST_F(TutorialControllerTest, EventsDuringAConfirmationWaitAndAreReplayedWhenItEnds)
{
    controller.start();
    copy("a");
    copy("b");
    // Several new entries in one change count once.
    History history = state.history();
    // Both entries arrive in a single setHistory call, so the count goes from 2 to 3, not 4, and
    // the copy step is just completed.
    history.push_front(Entry{.versions = {EntryVersion{.value = "c"}}});
    history.push_front(Entry{.versions = {EntryVersion{.value = "d"}}});
    state.setHistory(history);
    ASSERT_EQ(model().face(), TutorialFace::confirming(TutorialStep::copy));

    overlay.show();
    overlay.type("ab");
    // Showing the overlay and typing are two events, held in order because the card is still
    // confirming the copy step.
    ASSERT_EQ(controller.pending().size(), 2u);
    // Replay stops at the first event that completes a step, since that starts a new confirmation.
    // The show event is used up and the search stays queued for the next round.
    elapse();
    // The open lesson came and went: its confirmation shows, the search waits again.
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::open));
    EXPECT_EQ(controller.pending().size(), 1u);
    elapse();
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::search));
    elapse();
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::command));
    // With the queue empty the replay leaves a plain lesson, and nothing is left to time.
    EXPECT_FALSE(controller.confirmationTimer().isActive());
}

TEST_F(TutorialControllerTest, SearchesCountFromTwoCharactersAndNeverAsAPipeline)
{
    controller.start();
    for (const char* text : {"a", "b", "c"})
        copy(text);
    elapse();
    overlay.show();
    elapse();
    ASSERT_EQ(model().face(), TutorialFace::lesson(TutorialStep::search));
    // "x" is one character, and so is "  y\t" once the blanks around it are trimmed. The other two
    // are long enough but contain a pipe, which makes them commands and not searches.
    for (const char* query : {"x", "  y\t", "$1 | upper", "| trim"}) {
        overlay.type(query);
        EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::search)) << query;
    }
    // Two characters remain after trimming, the smallest search that counts.
    overlay.type(" ab ");
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::search));
}

TEST_F(TutorialControllerTest, ACommandAndAVariableCompleteTheirStepsThenTheTriggerFinishes)
{
    controller.start();
    // The texts "0", "1" and "2" differ, so each makes a new entry and the copy step completes.
    for (int i = 0; i < 3; ++i)
        copy(QString::number(i));
    elapse();
    overlay.show();
    elapse();
    overlay.type("word");
    elapse();
    // The step hangs on the command being recorded, so no row has to be highlighted or run in the
    // overlay.
    state.recording().recordShellCommand("$1 | upper");
    elapse();
    ASSERT_EQ(model().face(), TutorialFace::lesson(TutorialStep::variable));

    state.variableEdits().setVariable("kept", "one");
    ASSERT_EQ(model().face(), TutorialFace::confirming(TutorialStep::variable));
    elapse();
    ASSERT_EQ(model().face(), TutorialFace::lesson(TutorialStep::trigger));
    EXPECT_TRUE(model().body().endsWith("switch on “Remove Tracking Parameters From URL”."));
    // Goes from off to on while its step is current, which is what completes the step.
    setTrackingTrigger(true);
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::trigger));
    // No step follows the last one, so the counter has no number to show and the end button
    // already reads as closing, although the confirmation is still up.
    EXPECT_EQ(model().counter(), "Done");
    EXPECT_EQ(model().endTitle(), "Close");
    elapse();
    EXPECT_EQ(model().face(), TutorialFace::finished());
    EXPECT_EQ(model().title(), "That is the tour");
}

TEST_F(TutorialControllerTest, ATutorialTakenAgainPassesTheFilterStepWithTheFilterRunTheFirstTime)
{
    // Three skips pass copy, open and search. The controller must be stopped before this is called
    // again, because start() leaves a running tutorial where it is.
    const auto toTheCommandStep = [&] {
        controller.start();
        for (int i = 0; i < 3; ++i)
            controller.skipStep();
        ASSERT_EQ(model().face(), TutorialFace::lesson(TutorialStep::command));
    };
    toTheCommandStep();
    state.recording().recordShellCommand("$1 | upper");
    ASSERT_EQ(model().face(), TutorialFace::confirming(TutorialStep::command));
    controller.stop();

    // The shell history keeps each command once: run again, the filter leaves it as it was.
    toTheCommandStep();
    // Kept to prove that the second run leaves the list identical: a controller that compared the
    // history before and after would miss it.
    const QStringList commands = state.shellHistory();
    state.recording().recordShellCommand("$1 | upper");
    ASSERT_EQ(state.shellHistory(), commands);
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::command));
    elapse();
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::variable));

    // An older command run again moves to the top, and a new one with the history full pushes
    // the oldest out: each is a run all the same.
    for (int i = 0; i < 120; ++i)
        state.recording().recordShellCommand(QStringLiteral("$%1 | upper").arg(i));
    // These commands were recorded at the variable step, where they do not count. Stopping here
    // lets the next start begin from the first step.
    controller.stop();
    for (const QString& command : {QStringLiteral("$50 | upper"), QStringLiteral("$1 | lower")}) {
        toTheCommandStep();
        // The length cannot reveal either run: moving a command to the top adds nothing, and a new
        // one in a full list adds one entry and drops another.
        const qsizetype count = state.shellHistory().size();
        state.recording().recordShellCommand(command);
        EXPECT_EQ(state.shellHistory().size(), count);
        EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::command)) << command.toStdString();
        controller.stop();
    }
}

TEST_F(TutorialControllerTest, ATriggerArmedBeforeItsStepMustBeSwitchedOffAndOnAgain)
{
    controller.start();
    // Arming it during the copy step neither counts ahead nor removes the trigger step: the list
    // of steps was settled at the start, when the trigger was off.
    setTrackingTrigger(true);
    controller.skipStep();
    controller.skipStep();
    controller.skipStep();
    controller.skipStep();
    controller.skipStep();
    ASSERT_EQ(model().face(), TutorialFace::lesson(TutorialStep::trigger));
    // Writes back the same list. The trigger is on before and after, so nothing was switched on
    // and the step keeps waiting.
    state.setTriggers(state.triggers());
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::trigger));
    // Only a change from off to on counts, so the trigger has to go off first.
    setTrackingTrigger(false);
    setTrackingTrigger(true);
    EXPECT_EQ(model().face(), TutorialFace::confirming(TutorialStep::trigger));
}

TEST_F(TutorialControllerTest, SkippingCancelsTheConfirmationAndTheLastSkipFinishesAtOnce)
{
    controller.start();
    for (const char* text : {"a", "b", "c"})
        copy(text);
    // Arrives during the confirmation and is queued; the skip below must throw it away, or it
    // would be replayed against a later step.
    overlay.show();
    ASSERT_TRUE(controller.confirmationTimer().isActive());
    controller.skipStep();
    EXPECT_FALSE(controller.confirmationTimer().isActive());
    EXPECT_TRUE(controller.pending().empty());
    // The copy step was already done: the skip passes over the open step.
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::search));
    // The third copy moved the run to step 2 and the skip moved it to step 3.
    EXPECT_EQ(model().counter(), "3 of 6");
    // Passes search, command, variable and trigger. A skipped step gets no confirmation, so the
    // last skip lands on the finished card directly.
    for (int i = 0; i < 4; ++i)
        controller.skipStep();
    EXPECT_EQ(model().face(), TutorialFace::finished());
    EXPECT_FALSE(controller.confirmationTimer().isActive());
    EXPECT_FALSE(model().showsSkip());
    // Past the end a further skip changes nothing.
    controller.skipStep();
    EXPECT_EQ(model().face(), TutorialFace::finished());
}

TEST_F(TutorialControllerTest, WithTheLinkCleanerOnTheTutorialCountsFiveSteps)
{
    // Switched on before the start, so the trigger step is left out of this run altogether.
    setTrackingTrigger(true);
    controller.start();
    EXPECT_EQ(model().counter(), "1 of 5 · 0 of 3");
    for (int i = 0; i < 4; ++i)
        controller.skipStep();
    // Four skips from step 1 reach the fifth and last. There is no second part to the counter
    // here, since this step needs a single event.
    EXPECT_EQ(model().counter(), "5 of 5");
}

TEST_F(TutorialControllerTest, TheCardFollowsTheChordAndTheTriggerNameAsTheyChange)
{
    controller.start();
    controller.skipStep();
    Settings settings = state.settings();
    // On the card, command and option read as Ctrl and Alt.
    settings.overlayShortcut = Shortcut::make(9, {Shortcut::Modifier::command, Shortcut::Modifier::option});
    state.setSettings(settings);
    // The open lesson is already showing when the setting changes, so the card has to rewrite its
    // text in place.
    EXPECT_TRUE(model().body().startsWith("Press Ctrl+Alt+V. "));

    // From the open step, four skips lead to the trigger step, whose text quotes the trigger's
    // name.
    for (int i = 0; i < 4; ++i)
        controller.skipStep();
    std::vector<Trigger> triggers = state.triggers();
    for (Trigger& trigger : triggers) {
        if (trigger.actionNames.contains("remove-url-tracking"))
            trigger.name = "Clean links";
    }
    // Only the name differs, so the card takes the new text without the step being completed.
    state.setTriggers(triggers);
    EXPECT_TRUE(model().body().endsWith("switch on “Clean links”."));
}

TEST_F(TutorialControllerTest, StoppingEndsEverythingAndAStartBeginsAgainAtTheFirstStep)
{
    controller.start();
    controller.skipStep();
    // Made at the open step, where a copy does not count; the restarted tutorial must not count it
    // either.
    copy("late");
    controller.stop();
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(controller.panel(), nullptr);
    // Events while nothing runs are dropped.
    overlay.show();
    controller.start();
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::copy));
    // Neither the earlier copy nor the overlay shown in between carries over into the new run.
    EXPECT_EQ(model().counter(), "1 of 6 · 0 of 3");
    // Starting again while it runs keeps the tutorial as it is.
    copy("first");
    // A restart here would put the count back to 0 of 3.
    controller.start();
    EXPECT_EQ(model().counter(), "1 of 6 · 1 of 3");
}

TEST_F(TutorialControllerTest, TheOfferIsMarkedAndItsContinuationRunsBeforeTheTutorialStarts)
{
    int continued = 0;
    answer = false;
    // Declining still marks the offer as made and still runs the continuation, so whatever the
    // caller does next does not depend on the answer.
    controller.offer([&] { ++continued; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(state.settings().hasOfferedTutorial);
    EXPECT_FALSE(controller.isRunning());

    answer = true;
    // Starts as true so that a continuation that is never called fails the check below, just as
    // one called too late would.
    bool runningWhenContinued = true;
    controller.offer([&] { runningWhenContinued = controller.isRunning(); });
    EXPECT_FALSE(runningWhenContinued);
    EXPECT_TRUE(controller.isRunning());
}

TEST_F(TutorialControllerTest, TheCardsButtonsSkipAndEnd)
{
    controller.start();
    // Goes through the model, the way the card's buttons do, and not through the controller.
    model().skipStep();
    EXPECT_EQ(model().face(), TutorialFace::lesson(TutorialStep::open));
    model().end();
    // The end may take effect only once the event loop turns, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !controller.isRunning(); }));
}

TEST(TutorialModelTest, AModelOfAFinishedRunOpensOnTheFinishedCard)
{
    // One step with the index at 1 means the run is already past its end, so the model has to open
    // on the finished card without any event.
    TutorialModel model({{TutorialStep::copy}, 1, 0}, {Settings{}, "x"});
    EXPECT_EQ(model.face(), TutorialFace::finished());
    EXPECT_EQ(model.counter(), "Done");
    EXPECT_EQ(model.endTitle(), "Close");
    EXPECT_FALSE(model.showsSkip());
    EXPECT_TRUE(model.body().contains("Quillbarrow Help in the tray menu has the rest"));
}

// The card stays off what it asks the user to click or read: the search bar with what is typed
// in it, and the Preferences window's tabs at the last step, where the window stands at the top
// of the screen under the card's home.
TEST_F(TutorialControllerTest, TheCardLeavesTheSearchBarAndThePreferencesTabsClear)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Declared before the controller whose callback refers to it, so that it outlives that
    // controller.
    PreferencesController preferences(state);
    // A bare widget stands in for the pane: only the window's frame and tabs matter here.
    preferences.setPane(PreferencesTab::triggers, [](AppState&) -> QWidget* { return new QWidget; });
    // A second controller on the same state and overlay. The fixture's own is never started in
    // this test, so only one card is on screen.
    TutorialController tutorial{state, {.overlay = &overlay,
                                        .ask = [] { return true; },
                                        .keepClear = [&] { return preferences.screenAreas(); }}};
    tutorial.start();
    ASSERT_NE(tutorial.panel(), nullptr);
    tutorial.skipStep();
    tutorial.skipStep();
    ASSERT_EQ(tutorial.model()->face(), TutorialFace::lesson(TutorialStep::search));
    // The overlay's search bar, across the top of the screen a little below the card's home.
    overlay.search = QRect(screen.center().x() - 320, screen.top() + 60, 640, 44);
    overlay.show();
    EXPECT_FALSE(tutorial.panel()->geometry().intersects(overlay.search))
        << "the card at " << tutorial.panel()->x() << "," << tutorial.panel()->y() << " covers the search bar";
    // Emptied so that only the Preferences window limits the card from here on.
    overlay.search = {};

    preferences.show(PreferencesTab::triggers);
    QMainWindow* window = preferences.window();
    window->resize(760, 520);
    // The frame's width includes the window's borders, which resize() leaves out, so the centring
    // uses the frame.
    window->move(screen.center().x() - window->frameGeometry().width() / 2, screen.top());
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible(); }));
    for (int i = 0; i < 3; ++i)
        tutorial.skipStep();
    ASSERT_EQ(tutorial.model()->face(), TutorialFace::lesson(TutorialStep::trigger));
    // Read after the last skip, because reaching the trigger step is what makes the card look for
    // a new place.
    const QRect card = tutorial.panel()->geometry();
    const QList<QToolButton*> tabs = preferences.toolbar()->findChildren<QToolButton*>();
    ASSERT_FALSE(tabs.isEmpty());
    for (const QToolButton* tab : tabs) {
        // A toolbar also owns a button for tabs that do not fit, normally hidden; a hidden button
        // has no place the card could cover.
        if (!tab->isVisible())
            continue;
        // A tab's own position is relative to its parent, while the card's geometry is in screen
        // coordinates.
        const QRect shown(tab->mapToGlobal(QPoint(0, 0)), tab->size());
        EXPECT_FALSE(card.intersects(shown)) << tab->text().toStdString() << " is under the card";
    }
    // Rules out a card that keeps clear of the tabs by leaving the screen.
    EXPECT_TRUE(screen.contains(card));
}

// Where the screen has no place for the card beside the Preferences window, every place covered
// part of it at the last step; the window steps down below the card's home instead.
TEST_F(TutorialControllerTest, PreferencesStepsOutFromUnderTheCardWhereTheScreenHasNoRoomBesideIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    PreferencesController preferences(state);
    preferences.setPane(PreferencesTab::triggers, [](AppState&) -> QWidget* { return new QWidget; });
    TutorialController tutorial{state, {.ask = [] { return true; },
                                        .keepClear = [&] { return preferences.screenAreas(); },
                                        .makeRoom = [&](const QRect& card) { return preferences.moveClearOf(card); }}};
    tutorial.start();
    ASSERT_NE(tutorial.panel(), nullptr);
    // Stops at the variable step, one short of the last, so that the window can be put in place
    // before the card needs room.
    for (int i = 0; i < 4; ++i)
        tutorial.skipStep();

    preferences.show(PreferencesTab::triggers);
    QMainWindow* window = preferences.window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible(); }));
    // Too wide for the card at either side and too tall for it above or below, but with room
    // under the card's home: centred, it meets the card wherever the card goes.
    window->setMinimumSize(0, 0);
    // Leaves 200 pixels in each direction, 100 on each side once centred. On a screen 1920 wide
    // the window's content is 1720 wide.
    window->resize(screen.width() - 2 * 100, screen.height() - 2 * 100);
    window->move(screen.center() - QPoint(window->frameGeometry().width() / 2, window->frameGeometry().height() / 2));
    const QSize card = tutorial.panel()->size();
    // These two check the setup and not the controller: beside the window there is no room for the
    // card, yet stacked with it both fit. On a screen where either fails, the rest would prove
    // nothing.
    ASSERT_GT(window->frameGeometry().width() + card.width() + 2 * TutorialController::topMargin, screen.width());
    ASSERT_LE(window->frameGeometry().height() + card.height() + 3 * TutorialController::topMargin, screen.height());

    tutorial.skipStep();
    ASSERT_EQ(tutorial.model()->face(), TutorialFace::lesson(TutorialStep::trigger));
    // Window moves can reach the frame geometry late, so the test waits for the two to part.
    EXPECT_TRUE(qbtest::spinUntil([&] { return !tutorial.panel()->geometry().intersects(window->frameGeometry()); }))
        << "the card at " << tutorial.panel()->x() << "," << tutorial.panel()->y() << " covers the window at "
        << window->frameGeometry().y();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    // The window may move down but not sideways; one pixel is allowed for the rounding when widths
    // are halved.
    EXPECT_NEAR(window->frameGeometry().center().x(), screen.center().x(), 1);
}

// A screen 768 pixels high: Preferences is too tall to stand whole under the card, and moving it
// alone left the card over its title bar or its foot off the screen. It is made shorter instead,
// and opens again at its own height.
TEST_F(TutorialControllerTest, PreferencesTooTallForTheRoomUnderTheCardIsMadeShorterToStandThereWhole)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    PreferencesController preferences(state);
    preferences.setPane(PreferencesTab::triggers, [](AppState&) -> QWidget* { return new QWidget; });
    TutorialController tutorial{state, {.ask = [] { return true; },
                                        .keepClear = [&] { return preferences.screenAreas(); },
                                        .makeRoom = [&](const QRect& card) { return preferences.moveClearOf(card); }}};
    tutorial.start();
    ASSERT_NE(tutorial.panel(), nullptr);
    for (int i = 0; i < 4; ++i)
        tutorial.skipStep();

    preferences.show(PreferencesTab::triggers);
    QMainWindow* window = preferences.window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible(); }));
    window->setMinimumSize(0, 0);
    // Leaves only 40 pixels of height: on a screen 768 high the content is 728, too much to share
    // with the card.
    window->resize(screen.width() - 2 * 100, screen.height() - 40);
    window->move(screen.center() - QPoint(window->frameGeometry().width() / 2, window->frameGeometry().height() / 2));
    // Taken before the last skip, which is what shrinks the window; both later comparisons need
    // the original size.
    const QSize own = window->size();
    const QSize card = tutorial.panel()->size();
    // No place of the card's is clear of it, and under the card's home it does not fit whole.
    ASSERT_GT(window->frameGeometry().width() + card.width() + 2 * TutorialController::topMargin, screen.width());
    // Even with just two margins the heights add up to more than the screen, so moving the window
    // cannot be enough.
    ASSERT_GT(window->frameGeometry().height() + card.height() + 2 * TutorialController::topMargin, screen.height());

    tutorial.skipStep();
    ASSERT_EQ(tutorial.model()->face(), TutorialFace::lesson(TutorialStep::trigger));
    EXPECT_TRUE(qbtest::spinUntil([&] { return !tutorial.panel()->geometry().intersects(window->frameGeometry()); }))
        << "the card at " << tutorial.panel()->y() << "+" << card.height() << " covers the window at "
        << window->frameGeometry().y();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window's foot at " << window->frameGeometry().bottom();
    // Only the height may give way; the width stays as it was set.
    EXPECT_LT(window->height(), own.height());
    EXPECT_EQ(window->width(), own.width());

    // The same pointer is used after closing, so close() must hide the window and not delete it.
    // The tutorial is still at its last step, yet the shortened height must not stick.
    window->close();
    preferences.show(PreferencesTab::triggers);
    EXPECT_EQ(window->size(), own) << "shown again, the window has its own height back";
}
