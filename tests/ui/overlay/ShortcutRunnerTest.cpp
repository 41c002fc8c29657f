/*
 * Shortcut bindings are run against a real overlay and state, while the effects that would leave
 * the program are recorded. The fixture wires the runner's callbacks so that commands and
 * dismissals reach the overlay, and action runs, sounds and notices are collected for the tests to
 * compare. Each test sets the history or the clipboard, calls run(), and then looks at what was
 * recorded and whether the overlay is visible. Which application the workspace has in front when
 * the overlay is shown or the shortcut runs decides the expected target, so the order of those
 * calls matters.
 */
#include "hotkey/ShortcutRunner.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/PanelContext.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace qb;

namespace {

// The two applications differ in each field, so a run recorded with the wrong target can't compare
// equal.
const Workspace::Application editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, 77};
const Workspace::Application terminal{QStringLiteral("org.example.Terminal"), QStringLiteral("Terminal"), 4343, 88};

Entry text(const QString& value)
{
    Entry e;
    e.current().value = value;
    return e;
}

// An action binding carries a keyword and any other kind a command. The conditional picks which
// field is assigned, and the other keeps its default.
ShortcutBinding binding(ShortcutBinding::Kind kind, const QString& keywordOrCommand)
{
    ShortcutBinding b;
    b.kind = kind;
    (kind == ShortcutBinding::Kind::action ? b.keyword : b.command) = keywordOrCommand;
    return b;
}

/// The runner over a real overlay, with the action runs, sounds and clipboard recorded.
class ShortcutRunnerTest : public ::testing::Test {
protected:
    // The state comes first because the overlay, the panel context and the runner are all built on
    // it. The editor is put in front before the overlay exists, so tests that don't change it
    // start from there. "bare" has no description on purpose: notices about it have to fall back
    // to its name.
    ShortcutRunnerTest()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
        Action upper;
        upper.name = QStringLiteral("upper");
        upper.description = QStringLiteral("Upper Case");
        Action bare;
        bare.name = QStringLiteral("bare");
        state->setActions({upper, bare});
        workspace.setActive(editor);
        overlay = std::make_unique<OverlayController>(*state, OverlayController::Services{.workspace = &workspace});
        panelContext = std::make_unique<qbtest::PanelContext>(*overlay, *state);
        runner = std::make_unique<ShortcutRunner>(
            *state, ShortcutRunner::Services{
                        .showCommand = [this](const QString& command) { overlay->showCommand(command); },
                        .dismissForHotKey = [this] { return overlay->dismissForHotKey(); },
                        .runAction =
                            [this](const Action& action, const QString& input, const std::optional<Workspace::Application>& into) {
                                // The run is noted and nothing is carried out, so tests see
                                // exactly the input and target the runner chose.
                                runs.push_back({action.name, input, into});
                            },
                        .clipboardText = [this] { return clipboard; },
                        .playActionSound = [this] { ++sounds; },
                        .notices = &notices});
    }

    struct Run {
        QString action;
        QString input;
        std::optional<Workspace::Application> into;
        bool operator==(const Run&) const = default;
    };

    // Members are built in this order and destroyed in reverse. The folder must precede the vault,
    // whose initialiser reads its path, and the runner goes before the overlay and state it works
    // with.
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = qbtest::memoryVault(folder.path());
    std::unique_ptr<AppState> state;
    MemoryWorkspace workspace;
    qbtest::RecordingNotices notices;
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<qbtest::PanelContext> panelContext;
    std::unique_ptr<ShortcutRunner> runner;
    std::vector<Run> runs;
    // No value stands for a clipboard that offers nothing, which differs from one holding an empty
    // text.
    std::optional<QString> clipboard;
    int sounds = 0;
};

TEST_F(ShortcutRunnerTest, RefusalsAreTold)
{
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("Gone-Action")));
    Entry image;
    image.current().image = StoredImage{.type = QStringLiteral("public.png"), .file = QStringLiteral("a.png")};
    // The image is first and a usable text sits behind it. The refusals below show that the newest
    // entry decides, with no search further back for text.
    state->setHistory({image, text(QStringLiteral("older text"))});
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("upper")));
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("bare")));
    using Shown = qbtest::RecordingNotices::Shown;
    // The whole list is compared, so the order, wording, tone and number of each notice count. The
    // missing action is named as the binding spelled it, capitals included.
    EXPECT_EQ(notices.shown,
              (std::vector<Shown>{
                  {"No action is called Gone-Action any more — the shortcut is in Preferences → Shortcuts.",
                   Notices::Tone::warning, 4.0},
                  {"The clipboard holds an image, and Upper Case reads text.", Notices::Tone::warning, 2.5},
                  {"The clipboard holds an image, and bare reads text.", Notices::Tone::warning, 2.5},
              }));
    // A refused shortcut neither runs an action nor plays the sound.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(sounds, 0);
}

TEST_F(ShortcutRunnerTest, AnActionWhileTheOverlayIsShownPastesWhereTheOverlayCameFrom)
{
    state->setHistory({text(QStringLiteral("newest")), text(QStringLiteral("older"))});
    overlay->show();
    // The panel becomes active some time after show() returns, so the test waits before it changes
    // the application in front.
    ASSERT_TRUE(qbtest::spinUntil([&] { return overlay->panel()->isActive(); }));
    // The overlay is in front now, so the application in front is this program.
    workspace.setActive(Workspace::Application{QStringLiteral("quillbarrow"), QStringLiteral("Quillbarrow"),
                                               QCoreApplication::applicationPid(), 5});
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("upper")));
    EXPECT_FALSE(overlay->isVisible());
    // The target is the editor that was in front when the overlay was shown, although the
    // workspace now names this program. The input is the first history entry.
    EXPECT_EQ(runs, (std::vector<Run>{{"upper", "newest", editor}}));
    EXPECT_EQ(sounds, 1);

    // Hidden: the application in front.
    workspace.setActive(terminal);
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("upper")));
    EXPECT_EQ(runs.back(), (Run{"upper", "newest", terminal}));
}

TEST_F(ShortcutRunnerTest, WithNoHistoryTheClipboardsTextIsTheInput)
{
    // This test sets no history, so the input has to come from the clipboard callback.
    clipboard = QStringLiteral("from the clipboard");
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("upper")));
    // Nothing the monitor would keep (paused, excluded, concealed): the empty text.
    clipboard = std::nullopt;
    runner->run(binding(ShortcutBinding::Kind::action, QStringLiteral("upper")));
    // Both shortcuts run, the second with an empty input: a clipboard that offers nothing is no
    // refusal, unlike an image. The count is asserted first because the lines below index into the
    // list.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].input, "from the clipboard");
    EXPECT_EQ(runs[1].input, "");
}

TEST_F(ShortcutRunnerTest, ACommandIsTypedIntoTheOverlayAndKeepsItOpen)
{
    runner->run(binding(ShortcutBinding::Kind::command, QStringLiteral("$1 | upper")));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->model().query(), "$1 | upper");
    // The second command comes while the overlay is open. It replaces the first query and leaves
    // the editor as the application to go back to.
    runner->run(binding(ShortcutBinding::Kind::command, QStringLiteral("date")));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->model().query(), "date");
    EXPECT_EQ(overlay->previousApp(), editor);
    EXPECT_TRUE(runs.empty());
}

} // namespace
