#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/onboarding/TutorialController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace qb;

namespace {

void clickAt(const QPointF& point)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"mousemove", QString::number(qRound(point.x())),
                                              QString::number(qRound(point.y())), "click", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0);
}

/// Whether the X server shows the window, mapped and viewable, where Qt thinks it is: a resize
/// Qt has asked for may not have reached the server yet.
bool onScreenAsQtSeesIt(QQuickView* panel)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(panel->winId());
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &free);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr),
        &free);
    return geometry && origin && QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height) == panel->geometry();
}

/// Where a named item of the card is on the screen once the card is drawn as it stands: on
/// screen at the size Qt gave it, and laid out (the item in the same place over a new frame).
/// A click aimed before that can land where the item was, or outside the card.
std::optional<QPoint> settledCentre(QQuickView* panel, const char* name)
{
    auto* item = panel->rootObject()->findChild<QQuickItem*>(name);
    if (!item)
        return std::nullopt;
    int frames = 0;
    const QMetaObject::Connection counting = QObject::connect(panel, &QQuickWindow::frameSwapped, [&] { ++frames; });
    auto centre = [&] { return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    std::optional<QPoint> settled;
    qbtest::spinUntil([&] {
        const QPoint before = centre();
        const int seen = frames;
        panel->requestUpdate();
        if (!qbtest::spinUntil([&] { return frames > seen; }, 1000))
            return false;
        if (!item->isVisible() || centre() != before || !panel->geometry().contains(before) || !onScreenAsQtSeesIt(panel))
            return false;
        settled = before;
        return true;
    });
    QObject::disconnect(counting);
    return settled;
}

void clickOn(QQuickView* panel, const char* name)
{
    const std::optional<QPoint> centre = settledCentre(panel, name);
    ASSERT_TRUE(centre.has_value()) << name << " never settled on screen";
    clickAt(*centre);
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
    ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed() && onScreenAsQtSeesIt(panel); }));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->position().y(), area.y() + 16);
    EXPECT_FALSE(panel->isActive()) << "the card never takes the keyboard";

    qbtest::spinFor(150);
    // QB_TRAY_SHOT=/tmp/tray keeps the screen for the eye.
    if (!qEnvironmentVariableIsEmpty("QB_TRAY_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_TRAY_SHOT") + "-card.png");

    ASSERT_NO_FATAL_FAILURE(clickOn(panel, "skip"));
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller.model()->face() == TutorialFace::lesson(TutorialStep::open); }));
    EXPECT_FALSE(panel->isActive());

    // The new face changes the card's height, and the button moves with it.
    ASSERT_NO_FATAL_FAILURE(clickOn(panel, "end"));
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller.isRunning(); }));
}
