/*
 * Opens single preferences tabs on a real screen, with settings chosen to bring out their special
 * cases, and checks them by widget state and by screenshot. The fixture makes the state, the
 * secret store and the controller; a test changes the settings, shows a tab and waits until the
 * window is exposed before it measures or takes a picture. The Advanced, Appearance and Sounds
 * tests add their own panes, which use objects local to the test, so the controller is destroyed
 * before those objects. The last test works without the fixture and types keys into a shortcut
 * recorder.
 */
#include "api/APIFakes.h"
#include "api/APIServer.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ProgramRun.h"
#include "support/TestSupport.h"
#include "ui/preferences/advanced/AdvancedPreferencesView.h"
#include "ui/preferences/appearance/AppearancePreferencesView.h"
#include "ui/preferences/appearance/CustomThemeEditor.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"
#include "ui/preferences/appearance/ThemePreview.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QImage>
#include <QMainWindow>
#include <QScopeGuard>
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
        // The authenticator answers requests by itself with this reply, so that unlocking the
        // vault needs nobody at the keyboard. The vault shares the same object, which is why
        // setting it here still reaches it.
        authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
        state = std::make_unique<AppState>(AppState::Environment{
            .dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::general, [this](AppState& s) -> QWidget* {
            return new GeneralPreferencesView(s, {.secrets = vault.get()});
        });
        // The callback lets the pane send the user to the General tab. It reads controller when it
        // is called, not when the pane is registered.
        controller->setPane(PreferencesTab::shortcuts, [this](AppState& s) -> QWidget* {
            return new ShortcutsPreferencesView(s, [this] { controller->show(PreferencesTab::general); });
        });
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    // Takes folder, keychain and authenticator, so it is declared after them. The state holds its
    // bare pointer and the controller is made from the state; destruction in reverse order takes
    // down the controller, then the state, then the vault.
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(
        SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_F(PreferencesOnScreenTest, GeneralWithAWarningAPositionAndOpenSecrets)
{
    bool unlocked = false;
    // The callback ignores the result it is given: the wait below is for an answer of whatever
    // kind, and autoReply makes that answer a successful one.
    vault->unlock(QStringLiteral("test"), std::chrono::minutes(5), [&](const auto&) { unlocked = true; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return unlocked; }));
    // The warning needs only a path to name; the test writes no file there.
    state->setLoadWarning(AppState::LoadWarning{QStringLiteral("Could not read the triggers."),
                                                QUrl::fromLocalFile(folder.filePath("config-damaged-2026-12-14T14-00-00Z.json"))});
    // A copy is changed and handed back as a whole; changing the copy alone would leave the state
    // as it was.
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
    // The pane is taller than one picture can show. The scroll bar's maximum comes from the
    // layout, so it is read only now that the window is on the screen.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GT(colours(shot(window, QStringLiteral("general-bottom"))), 20);
}

TEST_F(PreferencesOnScreenTest, ShortcutsWithAnOverrideAndThreeNotes)
{
    Settings settings = state->settings();
    settings.shortcuts[QStringLiteral("pauseRecording")] = Shortcut::make(17, {M::command, M::option});
    // Three bindings in different states of completeness: one as it is constructed, one with
    // nothing but a shortcut, and one with a command whose shortcut has Shift as its only
    // modifier.
    ShortcutBinding none;
    ShortcutBinding waiting;
    // Key code 38 is the one the recorder test below gets for a typed j, with Ctrl recorded as
    // command and Alt as option.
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
    // The size check above makes index 2 valid. The scroll leaves 40 pixels above or below the
    // third row's note, so that it does not sit on the very edge of the picture.
    scroll->ensureWidgetVisible(view->bindingRows()[2].second.note, 0, 40);
    EXPECT_GT(colours(shot(window, QStringLiteral("shortcuts-bindings"))), 20);
}

TEST_F(PreferencesOnScreenTest, AdvancedWithTheAPIOnAndTheKeyShown)
{
    // The key store uses the fixture's in-memory keychain, so the desktop's real one is not
    // touched.
    APIKeyStore keys(keychain);
    APIServer server(keys, [](quint16) { return qbtest::fakeServices(); }, nullptr);
    MemoryPasteboard pasteboard;
    // The pane asks the server and the pasteboard until it goes: it goes first, however the test ends.
    const auto paneFirst = qScopeGuard([&] { controller.reset(); });
    controller->setPane(PreferencesTab::advanced, [&](AppState& s) -> QWidget* {
        return new AdvancedPreferencesView(s, {.keys = &keys, .server = &server, .pasteboard = &pasteboard});
    });
    // A port no other program on the machine holds now.
    Settings settings = state->settings();
    settings.api.port = qbtest::freeLocalPort();
    state->setSettings(settings);
    // The port is in the state before the server starts from it. Switching the API on through the
    // pane's model, further down, is what the test then waits on.
    server.start(*state);

    controller->show(PreferencesTab::advanced);
    QMainWindow* window = controller->window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    auto* view = qobject_cast<AdvancedPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    view->model().setEnabled(true);
    ASSERT_TRUE(qbtest::spinUntil([&] { return server.isRunning(); }));
    view->model().toggleReveal();
    // Checked without a wait: the toggle has to take effect within the call.
    ASSERT_TRUE(view->model().isRevealed());
    // The port row shown on switching on is laid out on a later pass.
    auto* port = view->findChild<QLineEdit*>();
    ASSERT_TRUE(qbtest::spinUntil([&] { return port->isVisible() && port->height() >= port->sizeHint().height(); }));
    EXPECT_TRUE(view->model().showsTryIt());
    // The labels of the commands keep clear of the commands, which start with no margin of their own.
    for (const QString& title : {QStringLiteral("From a terminal"), QStringLiteral("From an assistant")}) {
        QLabel* label = nullptr;
        for (QLabel* candidate : view->findChildren<QLabel*>())
            if (candidate->text() == title)
                label = candidate;
        ASSERT_TRUE(label) << title.toStdString();
        // Works only while the label's parent has the form as its own top layout; a form nested in
        // another layout would fail the check below.
        auto* form = qobject_cast<QFormLayout*>(label->parentWidget()->layout());
        ASSERT_TRUE(form);
        int row = -1;
        QFormLayout::ItemRole role{};
        form->getWidgetPosition(label, &row, &role);
        const QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
        // Measures where the text ends, not the label, which may be wider than its text. It counts
        // from the label's left edge, so it assumes left-aligned text. With the label at 0, no
        // inner margin and a text 95 wide, a field at 110 leaves 15 and passes, while one at 100
        // leaves 5 and fails.
        const int textEnd = label->x() + label->contentsRect().left() + label->fontMetrics().horizontalAdvance(title);
        EXPECT_GE(field->x() - textEnd, 10) << title.toStdString() << " runs into its command";
    }
    // The status tick is green, not the text's colour: its symbol beside "Listening on …".
    QLabel* listening = nullptr;
    for (QLabel* candidate : view->findChildren<QLabel*>())
        if (candidate->isVisible() && candidate->text().startsWith(QStringLiteral("Listening on ")))
            listening = candidate;
    ASSERT_TRUE(listening);
    int green = 0;
    for (QLabel* candidate : listening->parentWidget()->findChildren<QLabel*>()) {
        const QImage tick = candidate->pixmap().toImage();
        // Labels with no pixmap give an empty image and add nothing. A pixel counts when it is
        // more than half opaque and its green stands clear of red and blue: (40, 180, 90) counts,
        // as 180 exceeds 100 and 130, while a grey such as (230, 230, 230) does not, its channels
        // being equal.
        for (int y = 0; y < tick.height(); ++y)
            for (int x = 0; x < tick.width(); ++x)
                if (const QColor c = tick.pixelColor(x, y); c.alpha() > 128 && c.green() > c.red() + 60 && c.green() > c.blue() + 40)
                    ++green;
    }
    EXPECT_GT(green, 20) << "the tick is not green";
    EXPECT_GT(colours(shot(window, QStringLiteral("advanced"))), 20);
    // The pane holds the key store and the server: the window goes first.
    controller.reset();
}

TEST_F(PreferencesOnScreenTest, AppearanceEditingACustomThemeAndGraphiteDark)
{
    // The pane keeps this object's address, so the controller is reset at the end of the test,
    // before the object goes.
    MemoryDesktopAppearance desktop;
    controller->setPane(PreferencesTab::appearance,
                        [&](AppState& s) -> QWidget* { return new AppearancePreferencesView(s, &desktop); });
    controller->show(PreferencesTab::appearance);
    QMainWindow* window = controller->window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    auto* view = qobject_cast<AppearancePreferencesView*>(controller->pane());
    ASSERT_TRUE(view);

    view->model().setBrowsing(ThemeSelection::shipped(ShippedTheme::graphite));
    EXPECT_EQ(view->model().previewScheme(), ThemeAppearance::dark);
    // The preview draws on its own pass: its middle turns dark, whatever the window's look.
    ASSERT_TRUE(qbtest::spinUntil([&] {
        const QImage drawn = view->preview()->grabFramebuffer();
        // Lightness runs from 0 to 255: a grey of 43 passes as dark, and white at 255 does not. A
        // null image means there is nothing to read yet, so the wait goes on.
        return !drawn.isNull() && drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).lightness() < 80;
    }));
    // Graphite's rows are smaller: the form is laid out again to the preview's new height.
    ASSERT_TRUE(qbtest::spinUntil([&] { return view->preview()->height() == view->preview()->minimumHeight(); }));
    EXPECT_GT(colours(shot(window, QStringLiteral("appearance-graphite"))), 20);

    view->model().duplicate(ThemeSelection::shipped(ShippedTheme::paper));
    CustomThemeEditor* editor = view->editor();
    ASSERT_TRUE(editor);
    editor->nameField()->setText(QStringLiteral("Sea Glass"));
    // setText does not emit textEdited, which Qt keeps for edits made by the user, so the test
    // emits it to have the name taken as typed.
    Q_EMIT editor->nameField()->textEdited(QStringLiteral("Sea Glass"));
    editor->accentRow()->row()->choose(QColor(0x1E, 0x8C, 0x7A));
    editor->tintRow()->row()->choose(QColor(0xD8, 0xF0, 0xEA));
    // The chosen accent must already be in the state's first theme, with no wait and no separate
    // save: 0x1E, 0x8C, 0x7A reads back as #1E8C7A.
    EXPECT_EQ(state->themes().front().accent->hex(), "#1E8C7A");
    // Sections added to a shown form are shown on a later pass of the event loop.
    ASSERT_TRUE(qbtest::spinUntil([&] { return editor->nameField()->isVisible(); }));
    // … and laid out on the pass after that.
    ASSERT_TRUE(qbtest::spinUntil([&] {
        // The tint row belongs above the accent row. Rows not yet laid out can overlap or be too
        // low, so both the order and the height are waited for.
        return editor->accentRow()->geometry().top() > editor->tintRow()->geometry().bottom() &&
               editor->tintRow()->height() >= editor->tintRow()->minimumSizeHint().height();
    }));
    EXPECT_GT(colours(shot(window, QStringLiteral("appearance-custom"))), 20);
    view->findChild<QScrollArea*>()->ensureWidgetVisible(editor->accentRow(), 0, 80);
    EXPECT_GT(colours(shot(window, QStringLiteral("appearance-custom-colours"))), 20);
    controller.reset();
}

TEST_F(PreferencesOnScreenTest, SoundsWithTwoCuesOn)
{
    QStringList played;
    controller->setPane(PreferencesTab::sounds, [&](AppState& s) -> QWidget* {
        // The pane gets a fixed list of sounds and a player that only notes names, so the test
        // neither depends on the machine's sounds nor makes a noise.
        return new SoundsPreferencesView(s, {.available = [] { return QStringList{"bell", "Blow", "Glass", "Pop", "Purr", "Tink"}; },
                                             .play = [&](const QString& name) { played.append(name); }});
    });
    Settings settings = state->settings();
    settings.sounds.enabled = true;
    // Three cues are switched off by name; the others keep their defaults. The trigger's sound is
    // one from the list above, so its picker has an entry to show.
    settings.sounds.paste.enabled = false;
    settings.sounds.action.enabled = false;
    settings.sounds.abbreviation.enabled = false;
    settings.sounds.trigger.sound = QStringLiteral("bell");
    state->setSettings(settings);

    controller->show(PreferencesTab::sounds);
    QMainWindow* window = controller->window();
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    auto* view = qobject_cast<SoundsPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    const QList<QComboBox*> pickers = view->findChildren<QComboBox*>();
    ASSERT_EQ(pickers.size(), 5);
    // findChildren follows the order of the object tree, so index 3 is the trigger's picker only
    // as long as the pane creates its rows in this order.
    EXPECT_EQ(pickers[3]->currentText(), "bell");
    EXPECT_GT(colours(shot(window, QStringLiteral("sounds"))), 20);
    controller.reset();
}

} // namespace

namespace {

// Keys typed through the X server reach the recorder while it holds the keyboard, whichever
// window has the focus.
TEST(ShortcutRecorderOnScreenTest, TakesChordsTypedOnTheServer)
{
    QWidget window;
    // The check returns a text to refuse a chord and nullopt to accept it. The recorder is a child
    // of the window, which deletes it.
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
    // execute blocks until xdotool has ended, without running this program's event loop; the key
    // is handled during the wait that follows. A status of 0 says that xdotool ran and succeeded.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("k")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorder->warning().isEmpty(); }));
    // A refused key sets the warning but does not end the recording, so the next chord is typed
    // without starting again.
    EXPECT_TRUE(recorder->isRecording());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.front(), Shortcut::make(38, {M::command, M::option}));
    EXPECT_EQ(recorder->button()->text(), "Ctrl+Alt+J");

    // Escape ends a second recording without a result: the signal count stays at 1 and the
    // shortcut recorded before is kept.
    recorder->startRecording();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorder->shortcut(), Shortcut::make(38, {M::command, M::option}));
}

} // namespace
