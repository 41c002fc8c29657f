/*
 * Runs clipboard commands from the tray menu and the gathering chord through ClipboardCommands
 * into a real ClipboardCoordinator, with in-memory classes in place of the desktop's services.
 * Entries are recorded in an AppState first, then commands are performed, and their effects are
 * read back from the pasteboard, the state, the recorded notices and a list of pastes. The steps
 * of the test build on each other, so their order matters.
 */
#include "app/ClipboardCommands.h"
#include "clipboard/ClipboardCoordinator.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/tray/StatusItemController.h"

#include "support/RecordingNotices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

using namespace qb;
using Shown = qbtest::RecordingNotices::Shown;
using Tone = Notices::Tone;
using statusMenu::Command;

namespace {

// Members are built in the order declared and destroyed in reverse, so each must stay below
// whatever it refers to: the state holds a plain pointer to the vault, the monitor uses the
// state's image store, and the tray points at the commands.
class ClipboardCommandsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.filePath("vault"), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    AppState state{AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()}};
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state.imageStore()};
    std::shared_ptr<qbtest::RecordingNotices> notices = std::make_shared<qbtest::RecordingNotices>();
    // Filled by the coordinator's paste callback, which captures this; no keystroke is sent
    // anywhere, and an entry is the application that would have received the paste.
    std::vector<std::optional<Workspace::Application>> pastes;
    ClipboardCoordinator coordinator{
        state, {.monitor = monitor,
                .notices = notices,
                .paste = [this](const std::optional<Workspace::Application>& into) { pastes.push_back(into); }}};
    MemoryWorkspace workspace;
    ClipboardCommands commands{coordinator, &workspace};
    StatusItemController tray{state, {.clipboard = &commands}};
};

TEST_F(ClipboardCommandsTest, TheTrayMenuAndTheGatheringChordReachTheCoordinator)
{
    // Recorded before "newest", so it is not at the front, and finding it there later shows that
    // using an item moves it up.
    const Entry older = state.recording().record("older");
    state.recording().record("newest");
    workspace.setActive(Workspace::Application{"org.example.Editor", "Editor", 42});

    for (const Command command : {Command::toggleRecording, Command::toggleCollecting, Command::useHistoryItem,
                                  Command::applyAction})
        EXPECT_TRUE(tray.handles(command));

    tray.perform(Command::useHistoryItem, older.id);
    EXPECT_EQ(pasteboard.text(), "older");
    EXPECT_EQ(state.history().front().id, older.id);
    ASSERT_EQ(pastes.size(), 1u);
    ASSERT_TRUE(pastes[0]);
    EXPECT_EQ(pastes[0]->identifier, "org.example.Editor") << "pasted where the user works";

    Action upper;
    upper.name = "upper";
    upper.kind = ActionKind::script;
    upper.script = "tr a-z A-Z";
    state.setActions({upper});
    tray.perform(Command::applyAction, upper.id);
    // The script's result arrives later, so the pasteboard is awaited. It still holds "older" from
    // the step before, which the script turns into "OLDER".
    ASSERT_TRUE(qbtest::spinUntil([&] { return pasteboard.text() == "OLDER"; }));

    // Called through the interface that GlobalChords is given, as a pressed chord would.
    static_cast<GlobalChords::Collector&>(commands).toggleCollecting();
    EXPECT_TRUE(state.collected());
    tray.perform(Command::toggleRecording);
    EXPECT_FALSE(state.isRecording());
    EXPECT_EQ(notices->shown.back(), (Shown{"Recording paused — copies are not being kept", Tone::warning, 2.5}));

    // The menu as it opens: nothing of the clipboard's is greyed out any more.
    tray.setVisible(true);
    // Rebuilt after recording was paused and gathering started, which is why the titles read
    // "Resume" and "Stop".
    tray.rebuildMenu();
    ASSERT_NE(tray.menu(), nullptr);
    QStringList enabled;
    // Qt menu texts may carry a shortcut after a tab; the part before it is the title.
    for (QAction* action : tray.menu()->actions())
        if (action->isEnabled())
            enabled.append(action->text().section('\t', 0, 0));
    for (const char* title : {"Resume Recording", "Stop Gathering", "Recent Items", "Apply Action"})
        EXPECT_TRUE(enabled.contains(title)) << title;
    // The variable is a path prefix: "/tmp/a" saves the picture as "/tmp/a-clipboard-menu.png".
    if (!qEnvironmentVariableIsEmpty("QB_TRAY_SHOT"))
        tray.menu()->grab().save(qEnvironmentVariable("QB_TRAY_SHOT") + "-clipboard-menu.png");
}

} // namespace
