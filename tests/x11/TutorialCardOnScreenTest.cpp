/*
 * Puts the tutorial card on a live display and works it with clicks made by xdotool, so each press
 * passes through the X server as a user's does. Buttons are found by object name and their centres
 * turned into screen positions. The card has to be exposed and drawn before the first click, and
 * the second click waits for the lesson that the first one leads to.
 */
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/onboarding/TutorialController.h"
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>

using namespace qb;

namespace {

void clickAt(const QPointF& point)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"mousemove", QString::number(qRound(point.x())),
                                              QString::number(qRound(point.y())), "click", "1"});
    // A failed ASSERT leaves this function only; the test body carries on to its next wait.
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0);
}

QPointF centreOf(QQuickView* panel, const char* name)
{
    auto* item = panel->rootObject()->findChild<QQuickItem*>(name);
    if (!item)
        return {};
    return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

TEST(TutorialCardOnScreenTest, TheCardSitsAtTheTopAndItsButtonsActOnTheFirstClick)
{
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    TutorialController controller(state, {.ask = [] { return true; }});
    controller.start();
    QQuickView* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed(); }));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Measured from the area that docks leave free: with a 24 pixel bar at the top, the card is
    // expected at 40.
    EXPECT_EQ(panel->position().y(), area.y() + 16);
    EXPECT_FALSE(panel->isActive()) << "the card never takes the keyboard";

    // Drawn on the screen before it is kept or clicked.
    ASSERT_TRUE(qbtest::framesDrawn(panel));
    // QB_TRAY_SHOT=/tmp/tray keeps the screen for the eye.
    if (!qEnvironmentVariableIsEmpty("QB_TRAY_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_TRAY_SHOT") + "-card.png");

    clickAt(centreOf(panel, "skip"));
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller.model()->face() == TutorialFace::lesson(TutorialStep::open); }));
    EXPECT_FALSE(panel->isActive());

    // The centre is worked out again here, on the lesson's face, because the layout may differ
    // from the one clicked before.
    clickAt(centreOf(panel, "end"));
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller.isRunning(); }));
}
