#include "models/KeyCodes.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/actions/ActionEditor.h"
#include "ui/preferences/triggers/ActionPicker.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWindow>

#include "Screenshots.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using qbtest::colours;
using qbtest::shot;

/// The editor in a window of its own, as the Actions tab will hold it.
class ActionEditorOnScreenTest : public ::testing::Test {
protected:
    ActionEditorOnScreenTest()
    {
        // The owner check gets its answer in advance, so no test has to reply to a prompt.
        authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
        state = std::make_unique<AppState>(
            AppState::Environment{.dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        // This action has a folder, help text and a pipeline, and the triggers and the shortcut
        // below refer to it by name, which gives the editor plenty to show.
        Action tidy;
        tidy.name = "tidy-name";
        tidy.description = "Trim it and keep it as $name";
        tidy.kind = ActionKind::pipeline;
        tidy.folder = "Work/Text";
        tidy.pipeline = "| trim | shout > $name";
        tidy.help = "# Tidy a name\n\nTrims the copy and keeps it in `$name`.\n\n- runs **shout** first\n- then stores it";
        Action bold;
        bold.name = "bold";
        bold.description = "Make it bold";
        bold.kind = ActionKind::script;
        bold.scriptOutput = ScriptOutput::html;
        bold.script = "printf '<b>%s</b>' \"$1\"";
        std::vector<Action> actions{tidy, bold};
        // Two of these keywords contain "md" and one does not, which gives the search in the
        // picker something to leave out.
        for (const char* keyword : {"md-notes", "mdash", "memo"}) {
            Action other;
            other.name = keyword;
            other.folder = "Work";
            actions.push_back(other);
        }
        for (Action& shipped : Action::standardLibrary())
            actions.push_back(std::move(shipped));
        state->setActions(std::move(actions));
        // One trigger is on and one is off, and both run the same action, so both kinds of use are
        // present.
        Trigger trigger;
        trigger.name = "Tidy names on copy";
        trigger.actionNames = {"tidy-name"};
        Trigger off;
        off.name = "Old tidy";
        off.enabled = false;
        off.actionNames = {"tidy-name"};
        state->setTriggers({trigger, off});
        // The settings are changed on a copy and set back whole, which leaves the other settings
        // as they were.
        Settings settings = state->settings();
        ShortcutBinding binding;
        binding.shortcut = Shortcut::make(keyCodes::t, {Shortcut::Modifier::command, Shortcut::Modifier::option});
        binding.keyword = "tidy-name";
        settings.shortcutBindings.push_back(binding);
        state->setSettings(settings);
    }

    // Matches the keyword together with the built-in flag, since a user action and a shipped one
    // may carry the same keyword. An unknown keyword gives a null id.
    [[nodiscard]] QUuid idOf(const QString& keyword, bool shipped = false) const
    {
        for (const Action& action : state->actions())
            if (action.name == keyword && action.isBuiltIn == shipped)
                return action.id;
        return {};
    }

    // Puts the content into a new top-level window and returns that window once it is on the
    // screen. The layout makes the content a child of the window, so callers create it with new
    // and never delete it. A second call destroys the earlier window along with its content.
    QWidget* window(QWidget* content, QSize size)
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        m_window->resize(size);
        m_window->show();
        // Showing a window is only a request to the window system. Until the window is exposed
        // nothing is painted, and a picture would come out empty.
        EXPECT_TRUE(qbtest::spinUntil([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }));
        return m_window.get();
    }

    // Returns the first button with exactly this text. A missing one is recorded with ADD_FAILURE,
    // because the fatal assertions of GoogleTest work only in functions that return nothing.
    QPushButton* button(const QWidget& root, const QString& text)
    {
        for (QPushButton* button : root.findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    std::unique_ptr<SecretStore> vault =
        std::make_unique<SecretStore>(SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    // Declared after the vault, to which it was given a plain pointer: members are destroyed in
    // reverse order, so the vault outlives the state.
    std::unique_ptr<AppState> state;
    MemoryPasteboard pasteboard;
    // Declared last and so destroyed first, while the state and the pasteboard that its widgets
    // were given still exist.
    std::unique_ptr<QWidget> m_window;
};

TEST_F(ActionEditorOnScreenTest, AUserPipelineActionReadUsedAndTested)
{
    auto* editor = new ActionEditor(*state, idOf("tidy-name"), {.pasteboard = &pasteboard, .showShortcuts = [] {}});
    QWidget* shown = window(editor, QSize(640, 1150));
    // The sample must be in place before the click, which starts the run.
    editor->model().setSampleInput("  Ada Lovelace  ");
    button(*editor, "Run Test")->click();
    // The run goes on while the event loop turns, and is given ten seconds. A fatal check is used
    // because the results below mean nothing until it has ended.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !editor->model().testing(); }, 10000));
    // The result is shown: the window has painted since.
    ASSERT_TRUE(qbtest::painted(shown));
    EXPECT_FALSE(editor->model().editingHelp());
    EXPECT_EQ(editor->model().testErrors().size(), 1u);
    EXPECT_GT(colours(shot(shown, QStringLiteral("action-pipeline"))), 20);
}

TEST_F(ActionEditorOnScreenTest, AScriptTestWithFormatting)
{
    auto* editor = new ActionEditor(*state, idOf("bold"), {.pasteboard = &pasteboard, .showShortcuts = [] {}});
    QWidget* shown = window(editor, QSize(640, 1000));
    editor->model().setSampleInput("Hello");
    button(*editor, "Run Test")->click();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !editor->model().testing(); }, 10000));
    // The result is shown: the window has painted since.
    ASSERT_TRUE(qbtest::painted(shown));
    EXPECT_TRUE(editor->model().formattingNote().has_value());
    // The script wraps its input in bold tags and declares its output as HTML, so the result reads
    // "Hello" without tags, and the note reports the formatting.
    EXPECT_EQ(editor->model().testResult(), "Hello");
    EXPECT_GT(colours(shot(shown, QStringLiteral("action-script-test"))), 20);
}

TEST_F(ActionEditorOnScreenTest, AShippedActionWithItsBanner)
{
    // The second argument asks for the shipped action with this keyword, not one of the user's.
    auto* editor = new ActionEditor(*state, idOf("+", true), {.pasteboard = &pasteboard, .showShortcuts = [] {}});
    QWidget* shown = window(editor, QSize(640, 900));
    ASSERT_TRUE(qbtest::painted(shown));
    EXPECT_TRUE(editor->model().isBuiltIn());
    EXPECT_GT(colours(shot(shown, QStringLiteral("action-shipped"))), 20);
}

TEST_F(ActionEditorOnScreenTest, ThePickerOpenMidSearch)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    auto* picker = new ActionPicker(*state, "memo", holder);
    picker->setFixedWidth(280);
    layout->addWidget(picker);
    // The stretch takes up the spare height, so the picker stays at the top and leaves room below.
    layout->addStretch(1);
    QWidget* shown = window(holder, QSize(400, 420));
    // With its corner at 40, 40 the window of 400 by 420 ends near 440, 460, inside the square of
    // 520 that is cut from the screen below.
    shown->move(40, 40);
    picker->click();
    ActionPickerPopup* popup = picker->popup();
    // The popup is a window of its own and has to be exposed separately before keys are sent to
    // it.
    ASSERT_TRUE(qbtest::spinUntil([&] { return popup->isVisible() && popup->windowHandle()->isExposed(); }));
    EXPECT_TRUE(qbtest::spinUntil([&] { return popup->searchField()->hasFocus(); }));
    QTest::keyClicks(popup->searchField(), "md");
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    // On the screen as it now is, before the screen is grabbed.
    ASSERT_TRUE(qbtest::painted(popup));
    EXPECT_GT(popup->list()->model()->rowCount(), 3);
    // The whole screen is grabbed because the popup is a separate window, which a picture of the
    // main window would leave out.
    const QImage screen = shown->screen()->grabWindow(0).toImage().copy(QRect(0, 0, 520, 520));
    // The picture is written to disk only when the variable is set; its value is the start of the
    // file name.
    if (!qEnvironmentVariableIsEmpty("QB_PREFS_SHOT"))
        screen.save(qEnvironmentVariable("QB_PREFS_SHOT") + QStringLiteral("-action-picker.png"));
    EXPECT_GT(colours(screen), 20);
    popup->hide();
}

} // namespace
