/*
 * Drives the General preferences pane against in-memory fakes and checks both what it writes and
 * what it tells the user. Some tests call a GeneralPaneModel directly; others build a
 * GeneralPreferencesView over the same state and find its widgets by type and text. A change goes
 * through the model into the state, and saved() then writes the files and loads them into a new
 * state, so a value that changed in memory alone is caught. A test sets a fake's answer, refusal
 * or trouble before the call it affects, and reads the fake's counters or recordings afterwards.
 */
#include "hotkey/RefusedChords.h"
#include "platform/memory/MemoryFileManager.h"
#include "platform/memory/MemoryLoginItem.h"
#include "store/StateFixture.h"
#include "support/PreferenceFakes.h"
#include "support/RecordingNotices.h"
#include "ui/preferences/general/GeneralPaneModel.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/general/GeneralPreferencesView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace qb;

namespace {

// The fakes belong to the fixture and the model holds pointers to them through its services, so
// the fakes must outlive it.
class GeneralPaneTest : public qbtest::StateTest {
protected:
    GeneralPaneModel::Services services()
    {
        // The result is a fresh value holding addresses of the fixture's members. A test may add a
        // service to its own copy without touching the one the fixture's model was built with. The
        // two callbacks just count, so a test can tell whether the pane really passed the request
        // on.
        return {.loginItem = &loginItem,
                .doubleCopy = &doubleCopy,
                .updates = &updates,
                .fileManager = &files,
                .alerts = &alerts,
                .notices = &notices,
                .exportItems = [this](AppState&) { ++exports; },
                .importItems = [this](AppState&) { ++imports; }};
    }
    /// The settings as the configuration file has them after everything is written.
    Settings saved()
    {
        // Saving has to come first: makeState() builds a second state from the files, and without
        // the write it would see the old contents.
        state->files().saveAll();
        return makeState()->settings();
    }

    MemoryLoginItem loginItem;
    qbtest::FakeDoubleCopyWatcher doubleCopy;
    qbtest::FakeUpdateChecks updates;
    MemoryFileManager files;
    qbtest::ScriptedAlerts alerts;
    qbtest::RecordingNotices notices;
    int exports = 0;
    int imports = 0;
    // Must stay the last member. Its initialiser calls services(), which hands out the addresses
    // of the members above, and members are built in declaration order and destroyed in reverse,
    // so the model comes after the fakes and goes before them.
    std::unique_ptr<GeneralPaneModel> model = std::make_unique<GeneralPaneModel>(*state, services());
};

TEST_F(GeneralPaneTest, EveryControlWritesItsSetting)
{
    model->setAutomaticallyPaste(false);
    model->setShowShortcutHints(false);
    model->setStickyOverlay(true);
    model->setAppendOnDoubleCopy(true);
    model->setSecretUnlockWindow(Settings::UnlockWindow::day);
    model->setCheckForUpdatesAutomatically(false);
    const Shortcut overlay = Shortcut::make(38, {Shortcut::Modifier::command, Shortcut::Modifier::option});
    const Shortcut gather = Shortcut::make(5, {Shortcut::Modifier::control, Shortcut::Modifier::shift});
    // setChord() answers with the reason for a refusal, so a false result means the chord was
    // taken.
    EXPECT_FALSE(model->setChord(Settings::AppChord::overlay, overlay));
    EXPECT_FALSE(model->setChord(Settings::AppChord::collect, gather));

    // One save and reload covers the whole batch, which also shows that a later setter does not
    // undo an earlier one.
    const Settings settings = saved();
    EXPECT_FALSE(settings.automaticallyPaste);
    EXPECT_FALSE(settings.showShortcutHints);
    EXPECT_TRUE(settings.stickyOverlay);
    EXPECT_TRUE(settings.appendOnDoubleCopy);
    EXPECT_EQ(settings.secretUnlockWindow, Settings::UnlockWindow::day);
    EXPECT_FALSE(settings.checkForUpdatesAutomatically);
    EXPECT_EQ(settings.overlayShortcut, overlay);
    EXPECT_EQ(settings.collectShortcut, gather);
}

TEST_F(GeneralPaneTest, ARefusedChordKeepsTheOldOne)
{
    const Shortcut before = state->settings().overlayShortcut;
    // The overlay is offered the chord that gathering already uses. The refusal names that other
    // use, so the user knows where the clash is.
    EXPECT_EQ(model->setChord(Settings::AppChord::overlay, state->settings().collectShortcut),
              "Ctrl+Alt+A already starts and stops gathering copies.");
    // Shift alone does not count as a modifier here: a chord of Shift and a key is ordinary
    // typing, and taking it would take it from other programs too.
    EXPECT_EQ(model->setChord(Settings::AppChord::collect, Shortcut::make(0, {Shortcut::Modifier::shift})),
              "Use at least one of Ctrl, Alt or Super — this chord is taken from every app.");
    EXPECT_EQ(saved().overlayShortcut, before);
}

TEST_F(GeneralPaneTest, AnOverlayChordAnotherProgramHoldsIsSaidUnderIt)
{
    RefusedChords refused;
    // The refusals go into a local copy of the services, so this view alone is told of them and
    // the fixture's own model is not.
    GeneralPaneModel::Services withRefusals = services();
    withRefusals.refusedChords = &refused;
    GeneralPreferencesView view(*state, withRefusals);
    view.show();
    auto recorders = view.findChildren<ShortcutRecorder*>();
    // The lookup by type relies on the overlay's recorder being the first child found and the
    // gathering one the second. The count here and the shortcut compared below stop the test early
    // if the layout changes, before the wrong recorder is judged.
    ASSERT_EQ(recorders.size(), 2);
    ShortcutRecorder* overlay = recorders[0];
    ShortcutRecorder* gather = recorders[1];
    ASSERT_EQ(overlay->shortcut(), state->settings().overlayShortcut);
    EXPECT_TRUE(overlay->warning().isEmpty());

    // Nothing is refreshed by hand after this call, so the recorder has to pick up the change from
    // the refusals themselves.
    refused.set({{state->settings().overlayShortcut, 10}});
    EXPECT_EQ(overlay->warning(), "Another program holds Ctrl+Alt+C, so it never reaches Quillbarrow — record another.");
    EXPECT_TRUE(gather->warning().isEmpty());
    // The note wraps under the button and is given the height of every line it wraps to.
    view.resize(760, 520);
    // A resize leaves layout work posted to the event loop. Without this the label could still
    // have its old width and height when it is measured.
    QCoreApplication::processEvents();
    auto* note = overlay->findChild<QLabel*>();
    ASSERT_NE(note, nullptr);
    // Guards the next check: if the text fitted on one line, a label one line high would pass and
    // prove nothing about wrapping.
    EXPECT_GT(note->heightForWidth(note->width()), note->fontMetrics().height()) << "the note fits on one line";
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // While a new chord is recorded the note about the old one stands aside.
    overlay->startRecording();
    // The chord is still in the refused set at this point; recording hides the note without
    // forgetting it, which is why it is back after stopRecording().
    EXPECT_TRUE(overlay->warning().isEmpty());
    overlay->stopRecording();
    EXPECT_FALSE(overlay->warning().isEmpty());
    // Another chord, which the desktop gave: nothing to say.
    EXPECT_FALSE(view.model().setChord(Settings::AppChord::overlay,
                                       Shortcut::make(38, {Shortcut::Modifier::command, Shortcut::Modifier::option})));
    // The refused set still holds the old chord, so the warning must be matched against the chord
    // now set and not merely against the set being non-empty.
    EXPECT_TRUE(overlay->warning().isEmpty());
}

TEST_F(GeneralPaneTest, CentreAgainEmptiesTheStoredPosition)
{
    Settings settings = state->settings();
    // The position is optional: a value means the user moved the overlay, and no value means the
    // middle of the screen. Centring therefore clears it instead of storing computed coordinates.
    settings.overlayPosition = Settings::OverlayPosition{40, 60};
    state->setSettings(settings);
    EXPECT_EQ(model->positionText(), "Where you last put it");
    EXPECT_TRUE(model->canCentreAgain());
    model->centreAgain();
    EXPECT_EQ(model->positionText(), "The middle of the screen");
    EXPECT_FALSE(model->canCentreAgain());
    EXPECT_FALSE(saved().overlayPosition);
}

TEST_F(GeneralPaneTest, HidingTheTrayIconIsAskedFirst)
{
    // The answer is scripted before the call because the model asks while setShowMenuBarIcon() is
    // running.
    alerts.answer = false;
    model->setShowMenuBarIcon(false);
    // An assertion that ends the test, since the lines below index the first question and would
    // read past the end of an empty list.
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].message, "Hide the tray icon?");
    EXPECT_EQ(alerts.asked[0].confirm, "Hide Icon");
    EXPECT_EQ(alerts.asked[0].informative,
              "Quillbarrow keeps running in the background and Ctrl+Alt+C still opens the overlay.\n\nTo bring the icon "
              "back, start Quillbarrow again — starting it while it is already running shows the icon again.");
    EXPECT_TRUE(saved().showMenuBarIcon) << "Cancel keeps it";

    alerts.answer = true;
    model->setShowMenuBarIcon(false);
    EXPECT_FALSE(saved().showMenuBarIcon);
    model->setShowMenuBarIcon(true);
    // The count covers the whole test: one question for the cancelled hide and one for the
    // confirmed hide, so showing the icon added none.
    EXPECT_EQ(alerts.asked.size(), 2u) << "turning it on asks nothing";
    EXPECT_TRUE(saved().showMenuBarIcon);
}

TEST_F(GeneralPaneTest, ARefusedLoginItemIsToldAndTheToggleShowsTheRealStatus)
{
    loginItem.refusal = QStringLiteral("the autostart folder is not writable");
    model->setLaunchAtLogin(true);
    // The toggle reads the login item and not the value just asked for. After a refusal it
    // therefore stays off, in step with what will happen at login.
    EXPECT_FALSE(model->launchAtLogin());
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0], (qbtest::RecordingNotices::Shown{
                                    "Quillbarrow could not be added to the programs started at login: the autostart "
                                    "folder is not writable",
                                    Notices::Tone::failure, 5.0}));

    loginItem.refusal.reset();
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_TRUE(loginItem.isEnabled());
    loginItem.refusal = QStringLiteral("no");
    model->setLaunchAtLogin(false);
    // The same rule in the other direction: a removal that was refused leaves the item enabled, so
    // the toggle must still read on.
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_EQ(notices.shown.back().text, "Quillbarrow could not be removed from the programs started at login: no");
}

TEST_F(GeneralPaneTest, CountsWhatTheUserWrote)
{
    // The actions are left as the state came with them, so the empty summary below shows that they
    // are told apart from the user's own.
    state->setTriggers({});
    EXPECT_EQ(model->itemSummary(), "Nothing written yet") << "the shipped actions do not count";
    EXPECT_FALSE(model->canExport());
    EXPECT_EQ(model->exportHelp(), "Nothing here yet but the standard library, which ships with the app");
    // Called although canExport() is false: the model itself holds the request back, so this does
    // not rest on a disabled button.
    model->exportItems();
    EXPECT_EQ(exports, 0);
    model->importItems();
    EXPECT_EQ(imports, 1) << "Import stays enabled";

    std::vector<Action> actions = state->actions();
    Action mine;
    mine.name = QStringLiteral("tidy-up");
    // The new action goes in front of the ones already there. The summary still says 1, so it
    // counts by what is the user's own and not by the length of the list.
    actions.insert(actions.begin(), mine);
    state->setActions(actions);
    state->setTriggers({Trigger{}, Trigger{}});
    // With the variables emptied, the summary has just the two kinds to name: one action in the
    // singular and two triggers in the plural.
    state->setVariables({});
    EXPECT_EQ(model->itemSummary(), "You have 1 action and 2 triggers");
    EXPECT_TRUE(model->canExport());
    EXPECT_EQ(model->exportHelp(), "Choose what to save to a file");
    model->exportItems();
    EXPECT_EQ(exports, 1);
}

TEST_F(GeneralPaneTest, DoubleCopyTroubleShowsOnlyWhileAppendingIsOn)
{
    doubleCopy.current = DoubleCopyWatcher::Trouble::tapRefused;
    // The watcher already reports trouble, but with the setting off there is nothing for the user
    // to miss, so it is kept quiet.
    EXPECT_FALSE(model->doubleCopyTrouble());
    model->setAppendOnDoubleCopy(true);
    EXPECT_EQ(model->doubleCopyTrouble(), "The X server would not let Quillbarrow watch the keyboard, so Ctrl+C Ctrl+C "
                                          "is two ordinary copies.");
    model->retryDoubleCopy();
    // The counters run from the start of the test, so one stop and one start are the totals for
    // turning the setting on and retrying together.
    EXPECT_EQ(doubleCopy.stops, 1);
    EXPECT_EQ(doubleCopy.starts, 1);
    EXPECT_FALSE(model->doubleCopyTrouble()) << "the watcher started this time";
    model->appeared();
    EXPECT_EQ(doubleCopy.rechecks, 1);
}

TEST_F(GeneralPaneTest, TheLoadWarningSaysWhatWasKeptAndCanBeDismissed)
{
    // The warning carries an optional address of the damaged file's copy. The caption shows just
    // its file name, while revealCopy() hands the whole path to the file manager.
    state->setLoadWarning(AppState::LoadWarning{QStringLiteral("Could not read the actions."),
                                                QUrl::fromLocalFile(folder.filePath("config-damaged-x.json"))});
    EXPECT_EQ(model->loadWarningText(), "Could not read the actions. What could be read was kept.");
    EXPECT_EQ(model->backupCaption(), "The file as it was found is saved as config-damaged-x.json, so anything missing "
                                      "can still be recovered by hand.");
    model->revealCopy();
    EXPECT_EQ(files.revealed, QStringList{folder.filePath("config-damaged-x.json")});
    model->dismissLoadWarning();
    EXPECT_FALSE(model->loadWarningText());
    // No copy was kept this time, so there must be no caption promising one.
    state->setLoadWarning(AppState::LoadWarning{QStringLiteral("Could not read the settings."), std::nullopt});
    EXPECT_FALSE(model->backupCaption());
}

TEST_F(GeneralPaneTest, CheckForUpdatesWaitsWhileACheckRuns)
{
    EXPECT_TRUE(model->canCheckForUpdates());
    model->checkForUpdates();
    EXPECT_EQ(updates.userChecks, 1);
    // The fake keeps the check open until finish() is called, which makes the running state
    // visible here. The button stays off for that time, so a second check cannot be started over
    // the first.
    EXPECT_FALSE(model->canCheckForUpdates());
    EXPECT_EQ(model->updateStatus(), "Checking…");
    updates.finish(QStringLiteral("Quillbarrow is up to date."));
    EXPECT_TRUE(model->canCheckForUpdates());
}

TEST_F(GeneralPaneTest, TheViewFollowsTheModel)
{
    GeneralPreferencesView view(*state, services());
    view.show();
    // The lookup runs as a lambda so that the first match can return at once. The cast on the null
    // result is needed because both returns must have the same type for the lambda's return type
    // to be deduced.
    auto* centre = [&] {
        for (QPushButton* button : view.findChildren<QPushButton*>())
            if (button->text() == "Centre Again")
                return button;
        return static_cast<QPushButton*>(nullptr);
    }();
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->isEnabled());
    Settings settings = state->settings();
    settings.overlayPosition = Settings::OverlayPosition{1, 2};
    state->setSettings(settings);
    // No events are processed between the change and this check, so the button must have been
    // updated by the time setSettings() returns.
    EXPECT_TRUE(centre->isEnabled());
    centre->click();
    EXPECT_FALSE(state->settings().overlayPosition);
    EXPECT_FALSE(centre->isEnabled());
}

TEST_F(GeneralPaneTest, TheTrayIconToggleStaysOnWhileItsAlertIsUp)
{
    GeneralPreferencesView view(*state, services());
    view.show();
    QCheckBox* toggle = nullptr;
    for (QCheckBox* box : view.findChildren<QCheckBox*>())
        if (box->text() == "Show tray icon")
            toggle = box;
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(toggle->isChecked());
    std::vector<bool> shownWhileAsked;
    // Runs while the alert is being asked and notes what the box shows at that moment, which
    // cannot be seen once click() has returned.
    alerts.whileAsking = [&] { shownWhileAsked.push_back(toggle->isChecked()); };

    alerts.answer = false;
    toggle->click();
    EXPECT_TRUE(toggle->isChecked()) << "Cancel leaves it on";
    alerts.answer = true;
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "confirmed, it goes off";
    EXPECT_FALSE(state->settings().showMenuBarIcon);
    // A check box normally flips as it is clicked, so it has to be turned back on before the
    // question appears. Both the cancelled and the confirmed click must therefore have recorded
    // true, even though the second one ends with the box off.
    EXPECT_EQ(shownWhileAsked, (std::vector<bool>{true, true}));
}

} // namespace
