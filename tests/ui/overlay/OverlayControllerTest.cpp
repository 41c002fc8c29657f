#include "models/OverlayCommand.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "platform/memory/MemoryHotKeys.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/AppState.h"
#include "store/CopyGathering.h"
#include "support/TestSupport.h"
#include "ui/onboarding/TutorialController.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayFrame.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/PanelContext.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

using namespace qb;
using overlayPlacement::ScreenLayout;
using overlayPlacement::Screen;

namespace {

const QRectF laptop(0, 0, 1440, 900);

ScreenLayout oneScreen(const QRectF& frame = laptop, QPointF cursor = {100, 100})
{
    return ScreenLayout{{Screen{frame, frame}}, 0, cursor};
}

// --- placing --------------------------------------------------------------------------

TEST(OverlayPlacementTest, FirstShowIsCentredAndLiftedByEightPercent)
{
    EXPECT_EQ(overlayPlacement::place(std::nullopt, oneScreen()), QRectF(340, 148, 760, 460));
    // A smaller area leaves 80 across and 120 down to its margins.
    EXPECT_EQ(overlayPlacement::place(std::nullopt, oneScreen(QRectF(0, 0, 700, 500)))->size(), QSizeF(620, 380));
}

TEST(OverlayPlacementTest, TheStoredOriginIsTheBottomLeftCornerMeasuredUpFromThePrimaryScreen)
{
    const QRectF frame(340, 148, 760, 460);
    const Settings::OverlayPosition stored = overlayPlacement::stored(frame, laptop);
    EXPECT_DOUBLE_EQ(stored.x, 340);
    EXPECT_DOUBLE_EQ(stored.y, 900 - 148 - 460);
    EXPECT_EQ(overlayPlacement::fromStored({stored.x, stored.y}, frame.size(), laptop), frame);
}

TEST(OverlayPlacementTest, RememberedOriginsAreKeptOnScreen)
{
    // A panel area below a top bar of 30: the visible frame is shorter than the screen.
    const ScreenLayout display{{Screen{laptop, QRectF(0, 30, 1440, 870)}}, 0, {100, 100}};
    struct Case {
        const char* what;
        Settings::OverlayPosition origin;
        std::optional<QRectF> expected;
    };
    const Case cases[] = {
        {"inside stays", {200, 100}, QRectF(200, 900 - 100 - 460, 760, 460)},
        {"half off the right edge meets it", {1440 - 380, 100}, QRectF(1440 - 760, 900 - 100 - 460, 760, 460)},
        {"under the bottom edge is lifted", {200, -200}, QRectF(200, 900 - 460, 760, 460)},
        {"above the top bar is lowered under it", {200, 800}, QRectF(200, 30, 760, 460)},
        {"off every screen is centred", {5000, 5000}, QRectF(340, 30 + (870 - 460) / 2.0 - 0.08 * 870, 760, 460)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlayPlacement::place(c.origin, display), c.expected) << c.what;
}

TEST(OverlayPlacementTest, CentresOnTheScreenUnderThePointerAndRemembersOnTheOneOverlappedMost)
{
    const QRectF right(1440, 0, 1920, 1080);
    ScreenLayout display{{Screen{laptop, laptop}, Screen{right, right}}, 0, {2000, 500}};
    EXPECT_EQ(overlayPlacement::place(std::nullopt, display), QRectF(1440 + 580, 1080 / 2.0 - 230 - 0.08 * 1080, 760, 460));
    display.cursor = {-50, -50};
    EXPECT_EQ(overlayPlacement::place(std::nullopt, display)->topLeft(), QPointF(340, 148));
    // Mostly on the right screen: kept there, at its stored place.
    EXPECT_EQ(overlayPlacement::place(Settings::OverlayPosition{1400, 300}, display)->x(), 1440);
    EXPECT_FALSE(overlayPlacement::place(std::nullopt, ScreenLayout{}));
}

// --- the frame ------------------------------------------------------------------------

TEST(OverlayFrameTest, MeasuresCharactersAndLines)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"", "0 characters"},
        {"a", "1 character"},
        {"ab\ncd", "5 characters, 2 lines"},
        {"a\n", "2 characters, 2 lines"},
        {"\n\n", "2 characters, 3 lines"},
        {"a\r\nb", "3 characters"},
        {"e\u0301", "1 character"},
        {"👍🏽👍🏽", "2 characters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayFrame::measure(c.text), c.expected) << c.text.toStdString();
}

TEST(OverlayFrameTest, BannerTexts)
{
    Settings settings;
    EXPECT_EQ(OverlayFrame::pausedMessage(), "Recording paused — copies are not being kept.");
    EXPECT_EQ(OverlayFrame::pausedHint(settings), "Ctrl+T to resume");
    EXPECT_EQ(OverlayFrame::gatheringHint(settings), "Ctrl+Alt+A to paste them back");
    settings.shortcuts[QStringLiteral("pauseRecording")] = Shortcut::make(35, {Shortcut::Modifier::option});
    EXPECT_EQ(OverlayFrame::pausedHint(settings), "Alt+P to resume");
    EXPECT_EQ(OverlayFrame::gatheringMessage(0), "Gathering — 0 copies so far.");
    EXPECT_EQ(OverlayFrame::gatheringMessage(1), "Gathering — 1 copy so far.");
    EXPECT_EQ(OverlayFrame::gatheringMessage(2), "Gathering — 2 copies so far.");
}

// --- the controller -------------------------------------------------------------------

const Workspace::Application editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, 77};
const Workspace::Application browser{QStringLiteral("org.example.Browser"), QStringLiteral("Browser"), 4343, 88};

class OverlayControllerTest : public ::testing::Test {
protected:
    OverlayControllerTest()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
        workspace.setActive(editor);
        controller = std::make_unique<OverlayController>(
            *state, OverlayController::Services{.workspace = &workspace,
                                                .appearance = &appearance,
                                                .display = [this] { return display; },
                                                .clock = [this] { return clock; },
                                                .hotKeys = &hotKeys});
        panelContext = std::make_unique<qbtest::PanelContext>(*controller, *state);
    }

    void showAndSettle()
    {
        controller->show();
        ASSERT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive() && focusedName() == "searchField"; }))
            << focusedName().toStdString();
    }

    /// Shows the panel with a chord's key down on the desktop and held as far as the program heard,
    /// `shownFor` ms ago.
    void showWithChordHeld(qint64 shownFor)
    {
        hotKeys.keyDown = true;
        showAndSettle();
        clock += shownFor;
        hotKeys.held = true;
    }
    /// Hands the keyboard to `other`; answers whether the panel lost it.
    bool loseKeyboardTo(QWindow& other)
    {
        other.show();
        other.requestActivate();
        return qbtest::spinUntil([&] { return !controller->panel()->isActive(); });
    }

    QString focusedName() const
    {
        QQuickView* panel = controller->panel();
        QQuickItem* item = panel ? panel->activeFocusItem() : nullptr;
        return item ? item->objectName() : QString();
    }

    // Pages are loaded into the scene, not the object tree: found by walking the items.
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (!item || item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* named(const char* name) const { return find(controller->panel()->contentItem(), QString::fromLatin1(name)); }

    void mouse(QEvent::Type type, QPointF local, Qt::KeyboardModifiers modifiers,
               Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QQuickView* panel = controller->panel();
        QMouseEvent event(type, local, panel->mapToGlobal(local), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(panel, &event);
    }

    void key(int code, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(controller->panel(), &press);
    }

    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = qbtest::memoryVault(folder.path());
    std::unique_ptr<AppState> state;
    MemoryWorkspace workspace;
    MemoryDesktopAppearance appearance;
    MemoryHotKeys hotKeys;
    ScreenLayout display = oneScreen();
    qint64 clock = 1000;
    std::unique_ptr<OverlayController> controller;
    std::unique_ptr<qbtest::PanelContext> panelContext;
};

TEST_F(OverlayControllerTest, ShowsPlacedAndFocusedOverTheApplicationInFront)
{
    int shown = 0;
    QObject::connect(controller.get(), &Overlay::shown, [&] { ++shown; });
    showAndSettle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller->panel()->geometry(), QRect(340, 148, 760, 460));
    EXPECT_EQ(controller->previousApp(), editor);
    EXPECT_TRUE(controller->panel()->flags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    EXPECT_EQ(workspace.dressed, QList<quintptr>{controller->panel()->winId()});
    // Placing it wrote nothing.
    EXPECT_FALSE(state->settings().overlayPosition);
}

TEST_F(OverlayControllerTest, WhileHiddenTheListHasNoRowsForViewsToMake)
{
    state->recording().record(QStringLiteral("first"));
    OverlayRowList& rows = *controller->model().rows();
    EXPECT_EQ(rows.rowCount(), 0) << "before the first show";
    showAndSettle();
    EXPECT_EQ(rows.rowCount(), rows.count());
    ASSERT_GT(rows.count(), 0);
    const QQuickItem* list = named("rows");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), rows.count());

    controller->hide(false);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(list->property("count").toInt(), 0) << "the hidden view holds no row";
    // A change of the history while hidden reaches the rows the program works with, not the view.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    state->recording().record(QStringLiteral("second"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(list->property("count").toInt(), 0);
    showAndSettle();
    EXPECT_EQ(list->property("count").toInt(), 2);
}

TEST_F(OverlayControllerTest, HidingReturnsTheKeyboardToThePreviousApplicationOnly)
{
    showAndSettle();
    controller->hide(true);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(workspace.activated, QList<Workspace::Application>{editor});

    // Without returning focus, or once the application has quit: nothing is activated.
    workspace.activated.clear();
    showAndSettle();
    controller->hide(false);
    showAndSettle();
    workspace.terminated << editor.identifier;
    controller->hide(true);
    EXPECT_TRUE(workspace.activated.isEmpty());
}

TEST_F(OverlayControllerTest, WithAnotherWindowOfOursShownHidingActivatesNothing)
{
    showAndSettle();
    QWindow preferences;
    preferences.resize(300, 200);
    preferences.show();
    controller->panel()->requestActivate();
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive(); }));
    controller->hide(true);
    EXPECT_TRUE(workspace.activated.isEmpty());
}

TEST_F(OverlayControllerTest, NeverTakesItsOwnProgramForThePreviousApplication)
{
    workspace.setActive(Workspace::Application{QStringLiteral("quillbarrow"), QStringLiteral("Quillbarrow"),
                                               QCoreApplication::applicationPid(), 5});
    showAndSettle();
    EXPECT_FALSE(controller->previousApp());
    controller->hide(true);
    workspace.setActive(editor);
    showAndSettle();
    workspace.setActive(Workspace::Application{QStringLiteral("quillbarrow"), QStringLiteral("Quillbarrow"),
                                               QCoreApplication::applicationPid(), 5});
    EXPECT_EQ(controller->previousApp(), editor);
}

TEST_F(OverlayControllerTest, LosingTheKeyboardHidesOnlyAfterTheGraceAndNotWhileDraggingOut)
{
    QWindow other;
    other.resize(100, 100);

    showAndSettle();
    clock += 250; // exactly the grace: kept
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_TRUE(controller->isVisible());

    controller->hide(false);
    showAndSettle();
    clock += 400;
    controller->setDraggingOut(true);
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_TRUE(controller->isVisible());

    controller->setDraggingOut(false);
    controller->panel()->requestActivate();
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive(); }));
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(workspace.activated.isEmpty());
}

TEST_F(OverlayControllerTest, LosingTheKeyboardWhileAChordIsHeldKeepsItAndTakesTheKeyboardBackOnceLetGo)
{
    QWindow other;
    other.resize(100, 100);
    showWithChordHeld(400);
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_TRUE(controller->isVisible());

    // A repeat's release is followed by its press: the key is still down, the focus stays where it went.
    hotKeys.onReleased();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->panel()->isActive());

    hotKeys.release();
    EXPECT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive(); }));
    EXPECT_TRUE(controller->isVisible());

    // Once the key is up, a loss of the keyboard is the user's again.
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_FALSE(controller->isVisible());
}

// Under XWayland a chord's key let go while a Wayland window has the keyboard sends no release:
// the server has the key up while the program still counts it held.
TEST_F(OverlayControllerTest, ALostReleaseLetsTheOverlayHideWhenItLosesTheKeyboard)
{
    QWindow other;
    other.resize(100, 100);

    // The keyboard goes while the key is up on the server: hidden at once, and nothing is
    // activated for it.
    showWithChordHeld(400);
    hotKeys.loseRelease();
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(hotKeys.isHeld());
    EXPECT_TRUE(workspace.activated.isEmpty());

    // The grab handed the keyboard away while the key was down, and then the key went up where
    // no release came: found while the panel waits for the release, and it goes.
    showWithChordHeld(400);
    ASSERT_TRUE(loseKeyboardTo(other));
    qbtest::spinFor(qbtest::scaledTimeout(3 * OverlayController::releaseCheckMs));
    EXPECT_TRUE(controller->isVisible()) << "hidden while the key is still down";
    hotKeys.loseRelease();
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller->isVisible(); }, 5000));
    EXPECT_TRUE(workspace.activated.isEmpty());

    // The same within the grace after showing: the loss itself is forgiven, the lost release is not.
    showWithChordHeld(0);
    ASSERT_TRUE(loseKeyboardTo(other));
    clock += 400;
    hotKeys.loseRelease();
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller->isVisible(); }, 5000)) << "kept after the grace";
    EXPECT_TRUE(workspace.activated.isEmpty());

    // Within the grace, the key already up when the keyboard goes: hidden once the grace is over.
    showWithChordHeld(0);
    hotKeys.loseRelease();
    ASSERT_TRUE(loseKeyboardTo(other));
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller->isVisible(); }, 5000)) << "kept after the grace";
    EXPECT_FALSE(hotKeys.isHeld());

    // A release the server had before the panel asked, still on its way: it takes the keyboard back.
    showWithChordHeld(400);
    ASSERT_TRUE(loseKeyboardTo(other));
    hotKeys.releaseOnItsWay = true;
    hotKeys.loseRelease();
    EXPECT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive(); }, 5000));
    qbtest::spinFor(qbtest::scaledTimeout(2 * OverlayController::lateReleaseMs));
    EXPECT_TRUE(controller->isVisible());
}

// During the tutorial F6 in the overlay lends the keyboard to its card and F6 (or Escape) on the
// card gives it back: the overlay stays up with what was typed in its search, the keyboard in
// the search field. Taken from the card by the user elsewhere, the keyboard is not coming back,
// and the overlay goes as after any loss.
TEST_F(OverlayControllerTest, F6TwiceDuringTheTutorialLeavesTheOverlayShownWithItsSearch)
{
    TutorialController tutorial(*state, {.overlay = controller.get(), .ask = [] { return true; }});
    tutorial.start();
    QQuickView* card = tutorial.panel();
    ASSERT_NE(card, nullptr);
    showAndSettle();
    clock += 400; // past the grace: a loss of the keyboard counts
    for (const char letter : {'t', 'h', 'r'})
        QTest::keyClick(controller->panel(), letter);
    QString typed = QStringLiteral("thr");
    ASSERT_EQ(controller->query(), typed);

    for (const Qt::Key back : {Qt::Key_F6, Qt::Key_Escape}) {
        QTest::keyClick(controller->panel(), Qt::Key_F6);
        ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == card; })) << "F6 did not reach the card";
        qbtest::spinFor(qbtest::scaledTimeout(50));
        EXPECT_TRUE(controller->isVisible()) << "the overlay went as its card took the keyboard";
        QTest::keyClick(card, back);
        ASSERT_TRUE(qbtest::spinUntil([&] { return controller->panel()->isActive() && focusedName() == "searchField"; }))
            << "the keyboard did not come back to the search field";
        EXPECT_TRUE(controller->isVisible());
        EXPECT_EQ(controller->query(), typed) << "what was typed in the search is gone";
        QTest::keyClick(controller->panel(), 'e');
        typed += u'e';
        EXPECT_EQ(controller->query(), typed) << "the search field does not take typing";
    }

    QTest::keyClick(controller->panel(), Qt::Key_F6);
    ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == card; }));
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller->isVisible(); }, OverlayController::refocusWaitMs * 4))
        << "the overlay stayed up without the keyboard";
    EXPECT_TRUE(card->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(OverlayControllerTest, AStickyOverlayStaysAndFollowsTheApplicationInFront)
{
    Settings settings = state->settings();
    settings.stickyOverlay = true;
    state->setSettings(settings);
    showAndSettle();
    clock += 5000;
    QWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !controller->panel()->isActive(); }));
    workspace.setActive(browser);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->previousApp(), browser);
    // Once hidden, activations no longer retarget it.
    controller->hide(false);
    workspace.setActive(editor);
    EXPECT_EQ(controller->previousApp(), browser);
}

TEST_F(OverlayControllerTest, ACtrlDragWritesThePositionOnceAndAClickNever)
{
    showAndSettle();
    int writes = 0;
    QObject::connect(state.get(), &AppState::settingsChanged, [&] { ++writes; });

    // A plain click and a Ctrl-click that does not move: nothing written.
    mouse(QEvent::MouseButtonPress, {50, 50}, Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::NoModifier, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {50, 50}, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::ControlModifier, Qt::NoButton);
    qbtest::spinFor(qbtest::scaledTimeout(20));
    EXPECT_EQ(writes, 0);

    mouse(QEvent::MouseButtonPress, {50, 50}, Qt::ControlModifier);
    for (int step = 1; step <= 5; ++step) {
        // Where the pointer is now, against the panel as it has been carried so far.
        const QPoint global = QPoint(340 + 50 + step * 20, 148 + 50 + step * 10);
        QMouseEvent move(QEvent::MouseMove, QPointF(global - controller->panel()->position()), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(controller->panel(), &move);
        qbtest::spinFor(qbtest::scaledTimeout(5));
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(controller->panel()->position(), QPoint(440, 198));
    mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::ControlModifier, Qt::NoButton);
    EXPECT_TRUE(qbtest::spinUntil([&] { return writes == 1; }));
    qbtest::spinFor(qbtest::scaledTimeout(20));
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(state->settings().overlayPosition);
    EXPECT_EQ(*state->settings().overlayPosition, (Settings::OverlayPosition{440, 900 - 198 - 460}));

    // The next showing comes back where it was carried.
    controller->hide(false);
    showAndSettle();
    EXPECT_EQ(controller->panel()->position(), QPoint(440, 198));
}

TEST_F(OverlayControllerTest, KeysReachTheKeyHandlingAsStoredChords)
{
    std::vector<OverlayKeyPress> seen;
    controller->keyHandler = [&](const OverlayKeyPress& press) {
        seen.push_back(press);
        return press.chord.hasCommandOptionOrControl();
    };
    showAndSettle();
    key(Qt::Key_T, Qt::ControlModifier, QStringLiteral("\x14"));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    key(Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
    key(Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].chord, Shortcut::make(17, {Shortcut::Modifier::command}));
    EXPECT_EQ(seen[1].chord, (Shortcut{36, 0}));
    EXPECT_EQ(seen[2].chord, Shortcut::make(18, {Shortcut::Modifier::shift}));
    EXPECT_EQ(seen[2].text, "!");

    // The digit row is found by its place: on a French layout the key of 1 types "&", and one
    // that types "é" has no name of its own here.
    seen.clear();
    for (const auto& [code, qtKey, text] : {std::tuple{10u, int(Qt::Key_Ampersand), QStringLiteral("&")},
                                            std::tuple{11u, int(Qt::Key_Eacute), QStringLiteral("é")}}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::ControlModifier, code, 0, 0, text);
        QCoreApplication::sendEvent(controller->panel(), &press);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].chord, Shortcut::make(18, {Shortcut::Modifier::command}));
    EXPECT_EQ(seen[1].chord, Shortcut::make(19, {Shortcut::Modifier::command}));

    // What the handling passes on is typed into the search field; what it takes is not.
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key(Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
    EXPECT_EQ(controller->model().query(), "!a");

    // Hidden, the monitor is gone.
    controller->hide(false);
    key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(OverlayControllerTest, FocusFollowsThePage)
{
    showAndSettle();
    OverlayModel& model = controller->model();
    Entry entry;
    entry.current().value = QStringLiteral("text");
    for (const OverlayModel::Mode& mode : {OverlayModel::Mode::filtering(), OverlayModel::Mode::history(entry),
                                           OverlayModel::Mode::editing(entry), OverlayModel::Mode::previewing(OverlayRow::item(entry))}) {
        model.setMode(mode);
        qbtest::spinFor(qbtest::scaledTimeout(10));
        EXPECT_NE(focusedName(), "searchField") << controller->frame().page().toStdString();
        // A focus request on another page does nothing.
        model.requestFocus();
        qbtest::spinFor(qbtest::scaledTimeout(10));
        EXPECT_NE(focusedName(), "searchField") << controller->frame().page().toStdString();
        model.setMode(OverlayModel::Mode::browse());
        EXPECT_TRUE(qbtest::spinUntil([&] { return focusedName() == "searchField"; }));
    }
}

TEST_F(OverlayControllerTest, ACommandIsTypedWithTheCaretAfterIt)
{
    controller->showCommand(QStringLiteral("$1 | upper"));
    ASSERT_TRUE(qbtest::spinUntil([&] { return focusedName() == "searchField"; }));
    QQuickItem* field = named("searchField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "$1 | upper");
    EXPECT_TRUE(qbtest::spinUntil([&] { return field->property("cursorPosition").toInt() == 10; }));

    // While shown: the model is not reset (its filter stays); back to browsing, the query replaced.
    controller->model().setFilter(OverlayFilter::link);
    controller->model().setMode(OverlayModel::Mode::filtering());
    controller->showCommand(QStringLiteral("date"));
    EXPECT_EQ(controller->model().mode(), OverlayModel::Mode::browse());
    EXPECT_EQ(controller->model().query(), "date");
    EXPECT_EQ(controller->model().filter(), OverlayFilter::link);
    EXPECT_EQ(controller->previousApp(), editor);
}

TEST_F(OverlayControllerTest, DismissingForAChordHidesAndNamesThePreviousApplication)
{
    workspace.setActive(browser);
    EXPECT_EQ(controller->dismissForHotKey(), browser);
    workspace.setActive(editor);
    showAndSettle();
    // The overlay itself is in front now; the target is where it came from.
    workspace.setActive(Workspace::Application{QStringLiteral("quillbarrow"), QStringLiteral("Quillbarrow"),
                                               QCoreApplication::applicationPid(), 5});
    EXPECT_EQ(controller->dismissForHotKey(), editor);
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(OverlayControllerTest, BannersShowAboveThePagePausedFirst)
{
    showAndSettle();
    QQuickItem* paused = named("pausedBanner");
    QQuickItem* gathering = named("gatheringBanner");
    ASSERT_TRUE(paused && gathering);
    EXPECT_FALSE(paused->isVisible());
    EXPECT_FALSE(gathering->isVisible());

    state->setRecording(false);
    state->setCollected(Gathering{{QStringLiteral("one"), QStringLiteral("two")}});
    qbtest::spinFor(20);
    EXPECT_TRUE(paused->isVisible());
    EXPECT_TRUE(gathering->isVisible());
    EXPECT_LT(paused->y(), gathering->y());
    EXPECT_EQ(controller->frame().gatheringMessage(), "Gathering — 2 copies so far.");
    QQuickItem* page = named("browsePage");
    ASSERT_TRUE(page);
    EXPECT_GE(page->mapToScene({0, 0}).y(), gathering->y() + gathering->height());
}

// A page whose file is missing from the module would load as nothing: a blank overlay.
TEST_F(OverlayControllerTest, EveryPageOfTheFrameIsAComponentOfTheModuleThatLoads)
{
    showAndSettle();
    // The frame lays out one loader per page, named after it ("browse" -> "browsePage").
    QStringList pages;
    std::vector<QQuickItem*> loaders;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickLoader") && item->objectName().endsWith(QStringLiteral("Page"))) {
            pages << item->objectName().chopped(4);
            loaders.push_back(item);
        }
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(controller->panel()->contentItem());
    EXPECT_EQ(pages, (QStringList{"browse", "filtering", "history", "editing", "previewing"}));
    for (QQuickItem* loader : loaders) {
        auto* component = loader->property("sourceComponent").value<QQmlComponent*>();
        ASSERT_NE(component, nullptr) << loader->objectName().toStdString();
        EXPECT_TRUE(component->isReady()) << loader->objectName().toStdString() << ": "
                                          << component->errorString().toStdString();
        // Only the page shown is made.
        const bool shown = loader->objectName() == QStringLiteral("browsePage");
        EXPECT_EQ(loader->property("item").value<QObject*>() != nullptr, shown) << loader->objectName().toStdString();
    }
}

TEST_F(OverlayControllerTest, ADeliveredDragOutHidesOnTheNextTurnReturningFocus)
{
    showAndSettle();
    controller->setDraggingOut(true);
    controller->draggingOutEnded(false);
    EXPECT_FALSE(controller->isDraggingOut());
    qbtest::spinFor(20);
    EXPECT_TRUE(controller->isVisible());

    controller->setDraggingOut(true);
    controller->draggingOutEnded(true);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller->isVisible(); }));
    EXPECT_EQ(workspace.activated, QList<Workspace::Application>{editor});
}

TEST_F(OverlayControllerTest, TheAutomaticThemeFollowsTheDesktopWhileShown)
{
    showAndSettle();
    // The page's inks follow the frame's theme through the view and the page.
    const auto ink = [&] { return named("searchField")->property("color").value<QColor>(); };
    EXPECT_FALSE(controller->frame().theme().dark);
    EXPECT_EQ(ink(), QColor(Qt::black));
    appearance.setScheme(ThemeAppearance::dark);
    EXPECT_TRUE(controller->frame().theme().dark);
    EXPECT_EQ(ink(), QColor(Qt::white));
    // A forced theme keeps its own scheme.
    Settings settings = state->settings();
    settings.theme = ThemeSelection::shipped(ShippedTheme::paper);
    state->setSettings(settings);
    EXPECT_FALSE(controller->frame().theme().dark);
}

TEST_F(OverlayControllerTest, TheGroundIsOpaqueWithoutACompositor)
{
    Settings settings = state->settings();
    settings.theme = ThemeSelection::shipped(ShippedTheme::paper);
    state->setSettings(settings);
    const QColor translucent = controller->frame().theme().groundColor;
    workspace.compositing = false;
    controller->frame().refreshTheme();
    const QColor opaque = controller->frame().theme().groundColor;
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.rgb(), translucent.rgb());
}

} // namespace
