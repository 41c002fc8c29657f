#include "app/PlatformChoice.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qb;
using platformChoice::Choice;

namespace {

const QString onScreenOnly = QStringLiteral("no X11 display, so nothing is shown on screen");

} // namespace

TEST(PlatformChoice, ANamedPlatformStandsButAWaylandOneAndADisplayNoServerAnswersRunOffScreen)
{
    struct Case {
        const char* what;
        QByteArray asked;
        QByteArray display;
        Choice expected;
    };
    // ":0" answers, ":99" does not.
    const std::vector<Case> cases = {
        {"nothing named, a live display", "", ":0", {"xcb", {}}},
        {"xcb named, a live display", "xcb", ":0", {"xcb", {}}},
        {"nothing named, no display", "", "", {"offscreen", onScreenOnly}},
        {"xcb named, no display", "xcb", "", {"offscreen", onScreenOnly}},
        {"offscreen beside a live display",
         "offscreen",
         ":0",
         {"offscreen",
          "QT_QPA_PLATFORM says offscreen, so Quillbarrow runs without an X display and nothing is shown on screen"}},
        {"minimal beside a live display",
         "minimal",
         ":0",
         {"minimal",
          "QT_QPA_PLATFORM says minimal, so Quillbarrow runs without an X display and nothing is shown on screen"}},
        {"vnc shows its windows where it draws them",
         "vnc",
         ":0",
         {"vnc", "QT_QPA_PLATFORM says vnc, so Quillbarrow runs without an X display"}},
        {"offscreen beside a stale display",
         "offscreen",
         ":99",
         {"offscreen",
          "QT_QPA_PLATFORM says offscreen, so Quillbarrow runs without an X display and nothing is shown on screen"}},
        {"wayland beside a live display",
         "wayland",
         ":0",
         {"xcb", "QT_QPA_PLATFORM says wayland, but Quillbarrow works through X11 only, so it runs on the X display :0"}},
        {"a list that falls back to Wayland",
         "xcb;wayland-egl",
         ":0",
         {"xcb", "QT_QPA_PLATFORM says xcb;wayland-egl, but Quillbarrow works through X11 only, so it runs on the X "
                 "display :0"}},
        {"wayland with no display", "wayland", "", {"offscreen", onScreenOnly}},
        {"offscreen with no display", "offscreen", "", {"offscreen", onScreenOnly}},
        {"a stale display",
         "",
         ":99",
         {"offscreen", "no X server answers on the display :99 that DISPLAY names, so nothing is shown on screen"}},
        {"wayland beside a stale display",
         "wayland",
         ":99",
         {"offscreen", "no X server answers on the display :99 that DISPLAY names, so nothing is shown on screen"}},
        {"xcb named beside a stale display",
         "xcb",
         ":99",
         {"offscreen", "no X server answers on the display :99 that DISPLAY names, so nothing is shown on screen"}},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> asked;
        const Choice choice = platformChoice::choose({.asked = c.asked,
                                                      .display = c.display,
                                                      .displayAnswers = [&](const QByteArray& display) {
                                                          asked.push_back(display);
                                                          return display == ":0";
                                                      }});
        EXPECT_EQ(choice.platform, c.expected.platform) << c.what;
        EXPECT_EQ(choice.line, c.expected.line) << c.what;
        // A platform the user named is taken without trying the display, which may be slow to answer.
        const bool namedAnother = !c.asked.isEmpty() && c.asked != "xcb" && !c.asked.contains("wayland");
        EXPECT_EQ(asked.empty(), namedAnother || c.display.isEmpty()) << c.what;
    }
}

TEST(PlatformChoice, InAWaylandSessionWithoutADisplayItSaysThatOnlyXWaylandServes)
{
    const Choice choice = platformChoice::choose({.asked = "wayland", .display = "", .waylandSession = true});
    EXPECT_EQ(choice, (Choice{"offscreen", "no X11 display, so nothing is shown on screen: in a Wayland session "
                                           "Quillbarrow works through XWayland only, and DISPLAY is unset"}));
}
