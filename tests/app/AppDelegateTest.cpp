/*
 * Launches the application delegate over a real `AppState` in a temporary folder, with fakes
 * around it, and checks what the user is told, what is saved and when quitting is held back. Files
 * written before launch decide what the state finds, so each test prepares its folder first.
 * Several quit tests then replace the launched delegate with one that has alerts but the same
 * state, so that unsaved changes carry over. Write failures are brought on by a failing disk or by
 * links that lead round. Separate tests cover the hand-off to a running instance and the tray icon
 * with its tutorial offer.
 */
#include "app/AppDelegate.h"
#include "app/Application.h"
#include "platform/memory/MemoryInstanceBus.h"
#include "store/AppState.h"
#include "ui/onboarding/Onboarding.h"
#include "ui/preferences/Alerts.h"
#include "ui/tray/StatusItemController.h"
#include "ui/onboarding/TutorialController.h"
#include "update/UpdateChecker.h"

#include "AppFakes.h"
#include "support/FullDisk.h"
#include "support/PreferenceFakes.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace qb;
using Shown = qbtest::RecordingNotices::Shown;
using Tone = Notices::Tone;

// Fixture with fakes for hot keys, chord targets and notices. Members are destroyed in reverse
// order, so the delegate goes before the state, bus and hot keys it was given pointers or
// references to; keep that order when adding members.
class Delegate : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::optional<AppState> state;
    MemoryInstanceBus instances;
    qbtest::FakeHotKeys hotKeys;
    qbtest::FakeTargets targets;
    std::shared_ptr<qbtest::RecordingNotices> notices = std::make_shared<qbtest::RecordingNotices>();
    // Paths the delegate passed on for import, in order.
    QStringList imported;
    std::optional<AppDelegate> delegate;
    std::optional<UpdateChecker> updates;

    // Builds the state and delegate anew and launches. A null `config` writes no file, which
    // stands for a first start or keeps what a test put in the folder itself. The `ASSERT` inside
    // leaves this helper, not the calling test.
    void launch(const QByteArray& config = {}, bool withUpdates = false)
    {
        if (!config.isNull()) {
            ASSERT_TRUE(qbtest::writeFile(folder.filePath("config.json"), config));
        }
        // The config has to be on disk by now, as the tests expect its settings to be in force
        // once the launch is done.
        state.emplace(AppState::Environment{.dataFolder = folder.path()});
        // Nothing listens on port 1 of the loopback: the check fails at once, without a network.
        if (withUpdates)
            updates.emplace(UpdateChecker::Services{*state, notices, nullptr, nullptr,
                                                    QUrl("https://127.0.0.1:1/appcast.json"), std::nullopt, 0});
        // Comes after the update checker, whose address it takes; without one it gets a null
        // pointer.
        delegate.emplace(*state, AppDelegate::Services{
                                     .instances = &instances,
                                     .hotKeys = &hotKeys,
                                     .chordTargets = targets.targets(),
                                     .notices = notices,
                                     .updates = updates ? &*updates : nullptr,
                                     .importItems = [this](const QString& path) { imported.append(path); },
                                 });
        delegate->launch();
    }
};

TEST_F(Delegate, ALaterLaunchTurnsTheTrayIconBackOnAndOpensItsFirstFile)
{
    launch(R"({"settings": {"showMenuBarIcon": false}})");
    // Drops whatever the launch itself showed, so the comparison below covers the delivery alone.
    notices->shown.clear();
    // Plays a second launch handing over two files. Just the first is imported.
    instances.deliver({"/tmp/one.json", "/tmp/two.json"});
    EXPECT_TRUE(state->settings().showMenuBarIcon);
    EXPECT_EQ(notices->shown, (std::vector<Shown>{{"Tray icon re-enabled", Tone::plain, 2.5}}));
    EXPECT_EQ(imported, QStringList{"/tmp/one.json"});

    // The change is saved like any other.
    ASSERT_TRUE(qbtest::spinUntil([&] { return qbtest::readFile(folder.filePath("config.json")).contains("\"showMenuBarIcon\": true"); }));

    // The icon is on now: later launches, with a file or without, turn nothing back on and say
    // nothing of it.
    notices->shown.clear();
    // A delivery without files imports nothing, so the list gains one path from these two calls.
    instances.deliver({});
    instances.deliver({"/tmp/three.json"});
    EXPECT_EQ(imported, (QStringList{"/tmp/one.json", "/tmp/three.json"}));
    // The text after `<<` is evaluated when the expectation fails, and then the list has a first
    // element to read.
    EXPECT_TRUE(notices->shown.empty()) << notices->shown.front().text.toStdString();
    EXPECT_TRUE(state->settings().showMenuBarIcon);
}

TEST_F(Delegate, ShowsTheRetentionNoticeThenWhatWasDamagedInOneNotice)
{
    // Two kinds of damage in one start: an unreadable shell history, reported through the launch
    // warnings, and `triggers` of the wrong type in the config, reported through the load warning.
    ASSERT_TRUE(qbtest::writeFile(folder.filePath("shell-history.json"), "garbage"));
    launch(R"({"settings": {"hasReviewedRetention": false}, "triggers": 7})");
    // Asserted, not expected, because the warning is dereferenced below.
    ASSERT_TRUE(state->loadWarning());
    ASSERT_EQ(state->files().launchWarnings().size(), 1);
    // The damage is told once, so it is what stays on screen.
    EXPECT_EQ(notices->shown,
              (std::vector<Shown>{
                  {"Quillbarrow now keeps text for 3 months and images for 7 days. Nothing has been dropped — choose in "
                   "Preferences → General.",
                   Tone::warning, 8.0},
                  {state->loadWarning()->summary + " A copy of the file was kept — see Preferences → General. "
                       + state->files().launchWarnings().front(),
                   Tone::failure, 8.0}}));
    EXPECT_TRUE(state->loadWarning()) << "the warning stays for the preferences";
}

TEST_F(Delegate, AfterAPartialReviewTheLaunchNoticeNamesThePeriodsInForceAndWhatWaits)
{
    // Text chosen at 7 days since the retention could not be read; images and file lists wait.
    launch(R"({"settings": {"hasReviewedRetention": false, "reviewedRetentionKinds": ["text"],
                            "retention": {"text": "week", "image": "week", "files": "quarter"}}})");
    // All three kinds have a period in the config, but just text is listed as reviewed. Its “week”
    // is in force and told as 7 days; the periods for images and files wait for the user's choice
    // and must not be announced as active.
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown.front(),
              (Shown{"Quillbarrow keeps text for 7 days. Images and file lists are kept whatever their age until you "
                     "choose how long — see Preferences → General.",
                     Tone::warning, 8.0}));
}

TEST_F(Delegate, AReviewedRetentionAndASoundFileShowNoNotice)
{
    // With the retention reviewed and the file sound, launch is silent. Other tests start from
    // this same config to have a clean list of notices.
    launch(R"({"settings": {"hasReviewedRetention": true, "retention": {}}})");
    EXPECT_TRUE(notices->shown.empty()) << (notices->shown.empty() ? "" : notices->shown.front().text.toStdString());
}

TEST_F(Delegate, RegistersTheChordsAndFollowsTheSettings)
{
    launch();
    EXPECT_EQ(hotKeys.registered, GlobalChords::table(state->settings()));
    // The fake press travels through the callback the delegate installed to the chord targets,
    // which note the calls in order.
    hotKeys.press(Shortcut::overlayDefault());
    hotKeys.press(Shortcut::collectDefault());
    EXPECT_EQ(targets.calls, (QStringList{"show", "toggle collecting"}));

    // Any setting re-applies the table; only a changed table registers anew.
    const int applied = hotKeys.applied, registrations = hotKeys.registrations;
    Settings settings = state->settings();
    // Flipped instead of set to a fixed value, so the setting changes whatever its default. It has
    // no part in the chord table.
    settings.sounds.enabled = !settings.sounds.enabled;
    state->setSettings(settings);
    // `applied` rises with each settings change, `registrations` just when the table differs: here
    // +1 and +0, for the new shortcut below +1.
    EXPECT_EQ(hotKeys.applied, applied + 1);
    EXPECT_EQ(hotKeys.registrations, registrations);

    settings.collectShortcut = Shortcut::make(0, {Shortcut::Modifier::control});
    state->setSettings(settings);
    EXPECT_EQ(hotKeys.registrations, registrations + 1);
    // The old chord must be given back, or it would go on toggling collection beside the new one.
    EXPECT_EQ(hotKeys.registered.count(Shortcut::collectDefault()), 0u);
}

TEST_F(Delegate, QuittingSavesEverythingAndLetsTheChordsGo)
{
    launch();
    state->recording().recordShellCommand(QStringLiteral("$x | upper"));
    state->recording().record(QStringLiteral("copied just now"));
    // The files are read straight afterwards with no waiting, so the quit has to write them before
    // it returns.
    delegate->willTerminate();
    EXPECT_EQ(hotKeys.unregistrations, 1);
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_TRUE(qbtest::readFile(folder.filePath("history.json")).contains("copied just now"));
    EXPECT_TRUE(qbtest::readFile(folder.filePath("shell-history.json")).contains("$x | upper"));
    // No config was supplied to this launch, so the quit created the file.
    EXPECT_TRUE(qbtest::readFile(folder.filePath("config.json")).contains("\"settings\""));

    // Gone delegates leave no callback behind.
    delegate.reset();
    // The fake outlives the delegate here. A callback left in it would call into a destroyed
    // object on the next press.
    EXPECT_FALSE(hotKeys.onHotKey);
}

// Runs the start-up decision against each answer the bus can give in the table. A process that
// claims the name, or finds no bus, carries on; one that finds the name taken passes its files
// over and ends.
TEST(HandOff, TheBusDecidesBeforeAnythingIsRead)
{
    const struct {
        InstanceBus::Claim claim;
        std::optional<QString> failure;
        // Empty means carry on launching. Otherwise it is the exit code: 0 when the running
        // instance took the files, 1 when it did not answer.
        std::optional<int> status;
        std::string said;
        bool handsOver;
    } cases[] = {
        {InstanceBus::Claim::claimed, std::nullopt, std::nullopt, "", false},
        {InstanceBus::Claim::noBus, std::nullopt, std::nullopt,
         "Quillbarrow: no session bus, running as the only instance\n", false},
        {InstanceBus::Claim::taken, std::nullopt, 0, "", true},
        {InstanceBus::Claim::taken, QStringLiteral("no reply within 5 s"), 1,
         "Quillbarrow: the running instance did not answer (no reply within 5 s)\n", true},
    };
    for (const auto& c : cases) {
        MemoryInstanceBus instances;
        instances.claimAnswer = c.claim;
        instances.handOverFailure = c.failure;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(application::handOff(instances, {"/tmp/items.json"}), c.status);
        // Fetching the output also ends the capture, so each case starts with an empty one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        // The files count as handed over even in the case without an answer: the attempt was made,
        // then reported as failed.
        const std::vector<QStringList> handedOver = c.handsOver ? std::vector<QStringList>{{"/tmp/items.json"}} : std::vector<QStringList>{};
        EXPECT_EQ(instances.handedOver, handedOver);
    }
}

// Fixture with the real tray icon, tutorial and onboarding instead of fakes. They are declared in
// the order they depend on each other and so are destroyed the other way round.
class DelegateWithTray : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::optional<AppState> state;
    MemoryInstanceBus instances;
    std::optional<TutorialController> tutorial;
    std::optional<StatusItemController> statusItem;
    std::optional<OnboardingController> onboarding;
    std::optional<AppDelegate> delegate;
    // Set when the tutorial question is asked, to whether the icon was visible at that moment.
    // True therefore proves both that the question came and that the icon was there first.
    bool iconShownWhenAsked = false;

    void launch(const QByteArray& config = {})
    {
        if (!config.isNull()) {
            ASSERT_TRUE(qbtest::writeFile(folder.filePath("config.json"), config));
        }
        // A test may launch twice. What refers to the old state is torn down first, users before
        // the things they use, because `state.emplace` destroys that state.
        delegate.reset();
        onboarding.reset();
        statusItem.reset();
        tutorial.reset();
        state.emplace(AppState::Environment{.dataFolder = folder.path()});
        // Captures `this`, so `statusItem` is looked up when the question is asked, not now, when
        // it is not yet built. Returning false declines the tutorial.
        tutorial.emplace(*state, TutorialController::Services{.ask = [this] {
            iconShownWhenAsked = statusItem->isVisible();
            return false;
        }});
        statusItem.emplace(*state, StatusItemController::Services{.tutorial = &*tutorial});
        onboarding.emplace(*state, &*tutorial, nullptr);
        delegate.emplace(*state, AppDelegate::Services{
                                     .instances = &instances,
                                     .statusItem = &*statusItem,
                                     .onboarding = &*onboarding,
                                 });
        delegate->launch();
    }
};

TEST_F(DelegateWithTray, TheTrayIconFollowsTheSettingAndALaterLaunchBringsItBack)
{
    launch(R"({"settings": {"showMenuBarIcon": false}})");
    EXPECT_FALSE(statusItem->isVisible());
    Settings settings = state->settings();
    settings.showMenuBarIcon = true;
    state->setSettings(settings);
    EXPECT_TRUE(statusItem->isVisible());
    settings.showMenuBarIcon = false;
    state->setSettings(settings);
    EXPECT_FALSE(statusItem->isVisible());
    // A later launch without files is enough to bring the icon back and to change the setting with
    // it.
    instances.deliver({});
    EXPECT_TRUE(statusItem->isVisible());
    EXPECT_TRUE(state->settings().showMenuBarIcon);
}

TEST_F(DelegateWithTray, AFreshStartOffersTheTutorialLastAndOnlyOnce)
{
    launch();
    EXPECT_TRUE(iconShownWhenAsked);
    // The offer is marked as made although the answer was no, which is what keeps it from coming
    // back.
    EXPECT_TRUE(state->settings().hasOfferedTutorial);
    EXPECT_TRUE(state->settings().hasFinishedOnboarding);

    iconShownWhenAsked = false;
    // The second launch builds its state from the folder, so the mark must be on disk first.
    // Calling `launch()` without a config leaves that file as saved.
    state->files().saveAll();
    launch();
    EXPECT_FALSE(iconShownWhenAsked) << "asked again";
}

TEST_F(Delegate, TheLaunchStartsTheScheduledUpdateChecks)
{
    launch(R"({"settings": {"hasReviewedRetention": true}})", true);
    // Launch just schedules the check. Nothing has run yet, since the event loop has not turned.
    EXPECT_EQ(updates->statusText(), "Not checked yet.");
    ASSERT_TRUE(qbtest::spinUntil([&] { return updates->statusText().startsWith("Check failed: "); }, 20000));
    // A failed check is recorded as a check too.
    EXPECT_TRUE(state->settings().lastUpdateCheck.has_value());
}

TEST_F(Delegate, TellsOfADamagedHistoryAtLaunchAndOfASaveThatFails)
{
    ASSERT_TRUE(qbtest::writeFile(folder.filePath("history.json"), "garbage"));
    launch(R"({"settings": {"hasReviewedRetention": true, "retention": {}}})");
    ASSERT_EQ(state->files().launchWarnings().size(), 1);
    EXPECT_EQ(notices->shown, (std::vector<Shown>{{state->files().launchWarnings().front(), Tone::failure, 6.0}}));

    // However many files fail to save, and however often, one notice.
    qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write});
    // These two changes touch different files, the config and the shell history, so that two saves
    // fail.
    state->variableEdits().setVariable("x", "kept in memory");
    state->recording().recordShellCommand("ls");
    // Waits until both have failed. Counting notices sooner could pass before the second failure
    // had its chance to add one.
    ASSERT_TRUE(qbtest::spinUntil([&] {
        return state->files().isFailing(StateFiles::Saved::config)
            && state->files().isFailing(StateFiles::Saved::shellHistory);
    }));
    // One for the damaged history at launch, one for all the failed saves together.
    ASSERT_EQ(notices->shown.size(), 2u);
    EXPECT_EQ(notices->shown.back().text,
              "Could not save config.json: " + QString::fromLocal8Bit(std::strerror(ENOSPC))
                  + ". The file is left as it was; your changes are kept and will be saved when Quillbarrow can "
                    "write again.");
    EXPECT_EQ(notices->shown.back().tone, Tone::failure);

    // A quit the user asks for while the disk is still full asks first; cancelled, nothing ends.
    qbtest::ScriptedAlerts alerts;
    // Replaces the delegate to give it alerts. The state stays, with its failed saves; the new
    // delegate is not launched, so it adds no launch notices.
    delegate.emplace(*state, AppDelegate::Services{.notices = notices, .alerts = &alerts});
    // The scripted answer is still the one that cancels; it is set to true further down to stand
    // for quitting anyway.
    EXPECT_FALSE(delegate->mayQuit());
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].confirm, "Quit Anyway");
    EXPECT_TRUE(alerts.asked[0].cancelIsDefault) << "Return must keep the program and its changes";
    EXPECT_TRUE(alerts.asked[0].informative.startsWith("Could not save config.json ("))
        << alerts.asked[0].informative.toStdString();
    alerts.answer = true;
    EXPECT_TRUE(delegate->mayQuit());

    // A quit while the disk is still full names what it could not save.
    ::testing::internal::CaptureStderr();
    // The final save takes in history.json as well, though nothing was recorded into it here, so
    // three files are named. The reason comes from `strerror`, which keeps the expected text right
    // in any locale.
    delegate->willTerminate();
    const QString enospc = QString::fromLocal8Bit(std::strerror(ENOSPC));
    EXPECT_EQ(QString::fromStdString(::testing::internal::GetCapturedStderr()),
              "Quillbarrow: quitting with changes unsaved: config.json (" + enospc + "), history.json (" + enospc
                  + ") and shell-history.json (" + enospc
                  + ") could not be written, so each holds what it held before the changes\n");

    // With room again, the quit saves and asks nothing.
    disk.stop();
    // Cleared so that the check for no question covers just the next call.
    alerts.asked.clear();
    // `mayQuit` saves before it decides. Now the writes succeed, nothing is left unsaved and there
    // is nothing to ask about.
    EXPECT_TRUE(delegate->mayQuit());
    EXPECT_TRUE(alerts.asked.empty());
    EXPECT_TRUE(state->files().unsaved().isEmpty());
}

TEST_F(Delegate, AQuitOnAFullDiskNamesOnlyTheFilesWhoseChangesWouldBeLost)
{
    launch(R"({"settings": {"hasReviewedRetention": true, "retention": {}}})");
    // Brings all files up to date while the disk still works. After that the history is the one
    // file with a change to lose, and the alert must not name others.
    state->files().saveAll();
    ASSERT_TRUE(state->files().unsaved().isEmpty());

    qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write});
    state->recording().record("copied on a full disk");
    qbtest::ScriptedAlerts alerts;
    delegate.emplace(*state, AppDelegate::Services{.notices = notices, .alerts = &alerts});
    // There is no waiting for a background save: `mayQuit` has to try the save itself to learn
    // that it fails.
    EXPECT_FALSE(delegate->mayQuit());
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].informative,
              "Could not save history.json (" + QString::fromLocal8Bit(std::strerror(ENOSPC))
                  + "). Quit now and the changes since the last save are lost; cancel and Quillbarrow keeps running, "
                    "and saves them as soon as it can write again.");
}

// Links that lead round are told once at launch; a quit names both files, whose saves are tried
// until the links are mended, and a file left as it is for the run is named with what it costs.
TEST_F(Delegate, AQuitNamesTheFilesALinkLeavesUnsavedAndThoseLeftAsTheyAre)
{
    // `QFile::link` takes the target first and the link's name second, so config.json points to
    // history.json and, after the next line, back again. Opening either fails with `ELOOP`.
    ASSERT_TRUE(QFile::link(folder.filePath("history.json"), folder.filePath("config.json")));
    ASSERT_TRUE(QFile::link(folder.filePath("config.json"), folder.filePath("history.json")));
    // Launched without a config, since writing one would have to go through the links.
    launch();
    ASSERT_EQ(notices->shown.size(), 2u) << "the retention notice, then the links";
    EXPECT_EQ(notices->shown.back().text, state->files().launchWarnings().join(u' '));
    // The notice must not say the files are given up for this run, because their saves are tried
    // again and succeed once the links are mended.
    EXPECT_FALSE(notices->shown.back().text.contains("will not be saved")) << notices->shown.back().text.toStdString();

    qbtest::ScriptedAlerts alerts;
    delegate.emplace(*state, AppDelegate::Services{.notices = notices, .alerts = &alerts});
    state->recording().record("copied while the links lead round");
    EXPECT_FALSE(delegate->mayQuit());
    ASSERT_EQ(alerts.asked.size(), 1u);
    // The system's own text for too many links, as it appears in the alert.
    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));
    EXPECT_EQ(alerts.asked[0].message, "Quit without saving?");
    EXPECT_EQ(alerts.asked[0].informative,
              "Could not save config.json (" + loop + ") and history.json (" + loop
                  + "). Quit now and the changes since the last save are lost; cancel and Quillbarrow keeps running, "
                    "and saves them as soon as it can write again.");

    // The history's link mended to a file of the user's: that file is left alone, and the quit
    // says its changes are lost whatever the answer.
    for (const char* name : {"config.json", "history.json"})
        ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    // A link to itself is the shortest loop, so config.json goes on failing with the same error
    // while history.json now leads to a real file.
    ASSERT_TRUE(QFile::link(folder.filePath("config.json"), folder.filePath("config.json")));
    // Known content, compared at the end to prove that the user's file was not overwritten through
    // the link.
    ASSERT_TRUE(qbtest::writeFile(folder.filePath("the-users.json"), "[]"));
    ASSERT_TRUE(QFile::link(folder.filePath("the-users.json"), folder.filePath("history.json")));
    alerts.asked.clear();
    EXPECT_FALSE(delegate->mayQuit());
    ASSERT_EQ(alerts.asked.size(), 1u);
    // The two files now fall into different sentences: config.json may still be saved if the user
    // cancels, while for history.json cancelling does not help, as it is left alone for the whole
    // run.
    EXPECT_EQ(alerts.asked[0].informative,
              "Could not save config.json (" + loop
                  + "). Quit now and the changes since the last save are lost; cancel and Quillbarrow keeps running, "
                    "and saves them as soon as it can write again. history.json is left as it is in this run, so the "
                    "changes made to it are lost when Quillbarrow quits.");
    EXPECT_EQ(qbtest::readFile(folder.filePath("the-users.json")), "[]");
    ::testing::internal::CaptureStderr();
    delegate->willTerminate();
    // Searched with `contains`, so other lines in the captured output do not matter.
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains("Quillbarrow: quitting with changes unsaved: history.json is left as it is in this "
                              "run, so the changes made to it are lost when Quillbarrow quits.\n"))
        << said.toStdString();
}

// The other quit tests script the answer; this one opens the real message box and presses Return
// in it.
TEST_F(Delegate, TheQuitAlertOnScreenAnswersReturnWithCancel)
{
    launch(R"({"settings": {"hasReviewedRetention": true, "retention": {}}})");
    state->files().saveAll();
    qbtest::FailingWrites disk({qbtest::FailingWrites::Step::write});
    state->recording().record("copied on a full disk");
    DialogAlerts alerts(QMessageBox::Warning);
    delegate.emplace(*state, AppDelegate::Services{.notices = notices, .alerts = &alerts});

    // The dialog the user sees: its default button, and what Return does to it.
    QString defaultButton;
    bool closedByReturn = false;
    // `mayQuit` does not return while the dialog is open, so the test has to act from inside the
    // dialog's event loop. This timer fires there.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The dialog may not be up at the first ticks; the timer simply tries again 10 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before the key is sent, so no further tick can act on the dialog again.
        look.stop();
        // Button texts may carry an `&` for the keyboard shortcut: “&Cancel” becomes “Cancel”.
        // Having no default button gives an empty text, which fails the comparison below instead
        // of crashing.
        defaultButton = box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // `sendEvent` delivers at once, so the visibility read next already shows what Return did.
        QApplication::sendEvent(box, &press);
        closedByReturn = !box->isVisible();
        // Closes the box by hand if Return did not. Otherwise `mayQuit` would wait forever and the
        // test would hang instead of failing.
        if (!closedByReturn)
            box->reject();
    });
    // Must run before `mayQuit`, which blocks until the box is closed.
    look.start();
    EXPECT_FALSE(delegate->mayQuit()) << "Return must keep the program and its changes";
    EXPECT_EQ(defaultButton, "Cancel");
    EXPECT_TRUE(closedByReturn);
}
