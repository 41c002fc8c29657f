#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/GeneralPreferencesView.h"
#include "ui/PreferencesController.h"
#include "ui/ShortcutRecorder.h"
#include "ui/ShortcutsPreferencesView.h"

#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QWindow>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include "Screenshots.h"

#include <gtest/gtest.h>

using namespace qb;
using M = Shortcut::Modifier;

namespace {

using qbtest::colours;
using qbtest::shot;

class PreferencesOnScreenTest : public ::testing::Test {
protected:
    PreferencesOnScreenTest()
    {
        authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
        state = std::make_unique<AppState>(AppState::Environment{
            .dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::general, [this](AppState& s) -> QWidget* {
            return new GeneralPreferencesView(s, {.secrets = vault.get()});
        });
        controller->setPane(PreferencesTab::shortcuts, [this](AppState& s) -> QWidget* {
            return new ShortcutsPreferencesView(s, [this] { controller->show(PreferencesTab::general); });
        });
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(
        SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_F(PreferencesOnScreenTest, GeneralWithAWarningAPositionAndOpenSecrets)
{
    bool unlocked = false;
    vault->unlock(QStringLiteral("test"), std::chrono::minutes(5), [&](const auto&) { unlocked = true; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return unlocked; }));
    state->setLoadWarning(AppState::LoadWarning{QStringLiteral("Could not read the triggers."),
                                                QUrl::fromLocalFile(folder.filePath("config-damaged-2026-12-14T14-00-00Z.json"))});
    Settings settings = state->settings();
    settings.overlayPosition = Settings::OverlayPosition{120, 80};
    state->setSettings(settings);

    controller->show();
    QMainWindow* window = controller->window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    EXPECT_EQ(window->windowTitle(), "General");
    EXPECT_GT(colours(shot(window, QStringLiteral("general-top"))), 20);
    auto* scroll = controller->pane()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GT(colours(shot(window, QStringLiteral("general-bottom"))), 20);
}

TEST_F(PreferencesOnScreenTest, ShortcutsWithAnOverrideAndThreeNotes)
{
    Settings settings = state->settings();
    settings.shortcuts[QStringLiteral("pauseRecording")] = Shortcut::make(17, {M::command, M::option});
    ShortcutBinding none;
    ShortcutBinding waiting;
    waiting.shortcut = Shortcut::make(38, {M::command, M::option});
    ShortcutBinding shifted;
    shifted.kind = ShortcutBinding::Kind::command;
    shifted.command = QStringLiteral("$1 | trim");
    shifted.shortcut = Shortcut::make(96, {M::shift});
    settings.shortcutBindings = {none, waiting, shifted};
    state->setSettings(settings);

    controller->show(PreferencesTab::shortcuts);
    QMainWindow* window = controller->window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    EXPECT_EQ(window->windowTitle(), "Shortcuts");
    EXPECT_GT(colours(shot(window, QStringLiteral("shortcuts-top"))), 20);
    auto* view = qobject_cast<ShortcutsPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->bindingRows().size(), 3u);
    auto* scroll = view->findChild<QScrollArea*>();
    scroll->ensureWidgetVisible(view->bindingRows()[2].second.note, 0, 40);
    EXPECT_GT(colours(shot(window, QStringLiteral("shortcuts-bindings"))), 20);
}

} // namespace

namespace {

// Keys typed through the X server reach the recorder while it holds the keyboard, whichever
// window has the focus.
TEST(ShortcutRecorderOnScreenTest, TakesChordsTypedOnTheServer)
{
    QWidget window;
    auto* recorder = new ShortcutRecorder(std::nullopt, [](const Shortcut& c) -> std::optional<QString> {
        if (!c.hasCommandOptionOrControl())
            return QStringLiteral("needs a modifier");
        return std::nullopt;
    }, &window);
    window.resize(300, 80);
    window.show();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    std::vector<Shortcut> recorded;
    QObject::connect(recorder, &ShortcutRecorder::recorded, [&](const Shortcut& c) { recorded.push_back(c); });

    recorder->startRecording();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("k")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorder->warning().isEmpty(); }));
    EXPECT_TRUE(recorder->isRecording());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.front(), Shortcut::make(38, {M::command, M::option}));
    EXPECT_EQ(recorder->button()->text(), "Ctrl+Alt+J");

    recorder->startRecording();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorder->shortcut(), Shortcut::make(38, {M::command, M::option}));
}

} // namespace
