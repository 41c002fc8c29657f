#include "app/PlatformChoice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace qb;
using platformChoice::Choice;

namespace qb::platformChoice {
/// Lets GoogleTest show a choice as the platform taken and the line said.
void PrintTo(const Choice& choice, std::ostream* out)
{
    *out << "platform ";
    ::PrintTo(choice.platform, out);
    *out << ", line ";
    ::PrintTo(choice.line, out);
}
} // namespace qb::platformChoice

namespace {

const QString onScreenOnly = QStringLiteral("no X11 display, so nothing is shown on screen");
const QString stale = QStringLiteral("no X server answers on the display :99 that DISPLAY names, so nothing is shown on screen");

QString withoutDisplay(const char* asked, bool drawsNowhere = true)
{
    return QStringLiteral("QT_QPA_PLATFORM says %1, so Quillbarrow runs without an X display%2")
        .arg(QLatin1String(asked), drawsNowhere ? QStringLiteral(" and nothing is shown on screen") : QString());
}

QString throughX11(const char* asked)
{
    return QStringLiteral("QT_QPA_PLATFORM says %1, but Quillbarrow works through X11 only, so it runs on the X display :0")
        .arg(QLatin1String(asked));
}

} // namespace

// QT_QPA_PLATFORM as Qt 6.4 reads it (tried with its own programs): a ";" list whose empty parts
// are skipped, tried in order until one starts; "name:arguments"; the name in any case; nothing
// trimmed. Its X11 aborts when no server answers and nothing later in the list starts.
TEST(PlatformChoice, TheVariableIsReadAsQtReadsItAndX11IsTakenOnlyWhereAServerAnswers)
{
    struct Case {
        QByteArray asked;
        QByteArray display;
        Choice expected;
        bool triesDisplay;
    };
    // ":0" answers, ":99" does not.
    const std::vector<Case> cases = {
        {"", ":0", {"xcb", {}}, true},
        {"", ":99", {"offscreen", stale}, true},
        {"", "", {"offscreen", onScreenOnly}, false},
        {";", ":0", {"xcb", {}}, true},

        {"xcb", ":0", {"xcb", {}}, true},
        {"XCB", ":0", {"XCB", {}}, true},
        {"Xcb", ":0", {"Xcb", {}}, true},
        {"xcb:arg", ":0", {"xcb:arg", {}}, true},
        {";xcb", ":0", {"xcb", {}}, true},
        {"xcb", ":99", {"offscreen", stale}, true},
        {"XCB", ":99", {"offscreen", stale}, true},
        {"Xcb", ":99", {"offscreen", stale}, true},
        {"xcb:arg", ":99", {"offscreen", stale}, true},
        {"XCB", "", {"offscreen", onScreenOnly}, false},

        // Qt falls back along the list: X11 first stands where it starts, and the next is taken where it does not.
        {"xcb;offscreen", ":0", {"xcb", {}}, true},
        {"XCB;Offscreen", ":0", {"XCB", {}}, true},
        {"xcb;offscreen", ":99", {"offscreen", stale}, true},
        {"XCB;Offscreen", ":99", {"Offscreen", stale}, true},
        {"xcb;offscreen", "", {"offscreen", onScreenOnly}, false},
        {"offscreen;xcb", ":0", {"offscreen", withoutDisplay("offscreen;xcb")}, false},
        {"offscreen;xcb", ":99", {"offscreen", withoutDisplay("offscreen;xcb")}, false},
        {"offscreen;xcb", "", {"offscreen", onScreenOnly}, false},

        {"offscreen", ":0", {"offscreen", withoutDisplay("offscreen")}, false},
        {"OFFSCREEN", ":0", {"OFFSCREEN", withoutDisplay("OFFSCREEN")}, false},
        {"minimal", ":0", {"minimal", withoutDisplay("minimal")}, false},
        {"Minimal", ":99", {"Minimal", withoutDisplay("Minimal")}, false},
        {"offscreen", "", {"offscreen", onScreenOnly}, false},

        // A Wayland platform is taken as X11, wherever it stands in the list.
        {"wayland", ":0", {"xcb", throughX11("wayland")}, true},
        {"Wayland", ":0", {"xcb", throughX11("Wayland")}, true},
        {"wayland-egl", ":0", {"xcb", throughX11("wayland-egl")}, true},
        {"WAYLAND-EGL:arg", ":0", {"xcb", throughX11("WAYLAND-EGL:arg")}, true},
        {"wayland;xcb", ":0", {"xcb", throughX11("wayland;xcb")}, true},
        {"xcb;wayland-egl", ":0", {"xcb", {}}, true},
        {"wayland", ":99", {"offscreen", stale}, true},
        {"Wayland;xcb", ":99", {"offscreen", stale}, true},
        {"wayland;offscreen", ":99", {"offscreen", stale}, true},
        {"wayland", "", {"offscreen", onScreenOnly}, false},
        {"offscreen;wayland", ":0", {"offscreen", withoutDisplay("offscreen;wayland")}, false},
    };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("QT_QPA_PLATFORM=\"%1\" DISPLAY=\"%2\"")
                                 .arg(QString::fromLatin1(c.asked), QString::fromLatin1(c.display));
        std::vector<QByteArray> tried;
        const Choice choice = platformChoice::choose({.asked = c.asked,
                                                      .display = c.display,
                                                      .displayAnswers = [&](const QByteArray& display) {
                                                          tried.push_back(display);
                                                          return display == ":0";
                                                      }});
        EXPECT_EQ(choice.platform, c.expected.platform) << what.toStdString();
        EXPECT_EQ(choice.line, c.expected.line) << what.toStdString();
        EXPECT_TRUE(choice.onceStarted.empty()) << what.toStdString();
        // Tried once at most, and never for a platform named before X11, which may be slow to answer.
        EXPECT_EQ(tried.size(), c.triesDisplay ? 1u : 0u) << what.toStdString();
    }
}

// A platform the program knows nothing of may not start (no such plugin, or one that fails to
// load, as eglfs does without a screen of its own): Qt goes on along the list, and the line
// names what started.
TEST(PlatformChoice, AfterAnUnknownPlatformTheLineTellsOfTheOneQtStarted)
{
    struct Case {
        QByteArray asked;
        QByteArray display;
        QByteArray platform;
        bool triesDisplay;
        /// Qt's name of the platform that started, and the line it gives.
        std::vector<std::pair<QString, QString>> lines;
    };
    const QString nosuchThenX11 = QStringLiteral(
        "QT_QPA_PLATFORM says nosuch;xcb, and X11 is the first of them that started, so Quillbarrow runs on the X display :0");
    const std::vector<Case> cases = {
        {"nosuch;xcb", ":0", "nosuch;xcb", true, {{"xcb", nosuchThenX11}, {"nosuch", withoutDisplay("nosuch;xcb", false)}}},
        {"eglfs;xcb", ":0", "eglfs;xcb", true,
         {{"xcb", QStringLiteral("QT_QPA_PLATFORM says eglfs;xcb, and X11 is the first of them that started, so "
                                 "Quillbarrow runs on the X display :0")},
          {"eglfs", withoutDisplay("eglfs;xcb", false)}}},
        {"NoSuch:arg;Wayland", ":0", "NoSuch:arg;xcb", true,
         {{"xcb", QStringLiteral("QT_QPA_PLATFORM says NoSuch:arg;Wayland, and X11 is the first of them that started, "
                                 "so Quillbarrow runs on the X display :0")},
          {"nosuch", withoutDisplay("NoSuch:arg;Wayland", false)}}},
        // X11 without a server would abort where nothing after it starts: off screen instead.
        {"nosuch;xcb", ":99", "nosuch;offscreen", true, {{"offscreen", stale}, {"xcb", {}}}},
        {"nosuch;xcb", "", "nosuch;offscreen", false, {{"offscreen", onScreenOnly}}},
        {"nosuch;Offscreen", ":0", "nosuch;Offscreen", false,
         {{"offscreen", QStringLiteral("QT_QPA_PLATFORM says nosuch;Offscreen, and offscreen is the first of them that "
                                       "started, so Quillbarrow runs without an X display and nothing is shown on screen")}}},
        {"vnc", ":0", "vnc", false, {{"vnc", withoutDisplay("vnc", false)}}},
        {"vnc;xcb", ":99", "vnc;offscreen", true, {{"vnc", withoutDisplay("vnc;xcb", false)}, {"offscreen", stale}}},
        {"nosuch;vnc;xcb", ":0", "nosuch;vnc;xcb", true,
         {{"vnc", QStringLiteral("QT_QPA_PLATFORM says nosuch;vnc;xcb, and vnc is the first of them that started, so "
                                 "Quillbarrow runs without an X display")}}},
        {"vnc;Wayland;offscreen", ":0", "vnc;xcb;offscreen", true,
         {{"vnc", withoutDisplay("vnc;Wayland;offscreen", false)},
          {"xcb", QStringLiteral("QT_QPA_PLATFORM says vnc;Wayland;offscreen, and X11 is the first of them that started, "
                                 "so Quillbarrow runs on the X display :0")}}},
        // Qt trims nothing: " xcb" is no platform it has, so it stands as spelled, and fails.
        {" xcb", ":0", " xcb", false, {{" xcb", withoutDisplay(" xcb", false)}, {"xcb", {}}}},
    };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("QT_QPA_PLATFORM=\"%1\" DISPLAY=\"%2\"")
                                 .arg(QString::fromLatin1(c.asked), QString::fromLatin1(c.display));
        int tried = 0;
        const Choice choice = platformChoice::choose({.asked = c.asked,
                                                      .display = c.display,
                                                      .displayAnswers = [&](const QByteArray& display) {
                                                          ++tried;
                                                          return display == ":0";
                                                      }});
        EXPECT_EQ(choice.platform, c.platform) << what.toStdString();
        // Nothing is said before Qt has started one.
        EXPECT_EQ(choice.line, QString()) << what.toStdString();
        EXPECT_EQ(tried, c.triesDisplay ? 1 : 0) << what.toStdString();
        for (const auto& [started, line] : c.lines)
            EXPECT_EQ(platformChoice::lineOnceStarted(choice, started), line) << what.toStdString() << " started "
                                                                             << started.toStdString();
    }
    // Where the program decided, Qt starting what it was given adds nothing.
    const Choice decided = platformChoice::choose({.asked = "offscreen", .display = ":0"});
    EXPECT_EQ(platformChoice::lineOnceStarted(decided, QStringLiteral("offscreen")), QString());
}

TEST(PlatformChoice, InAWaylandSessionWithoutADisplayItSaysThatOnlyXWaylandServes)
{
    const Choice choice = platformChoice::choose({.asked = "wayland", .display = "", .waylandSession = true});
    EXPECT_EQ(choice, (Choice{"offscreen", "no X11 display, so nothing is shown on screen: in a Wayland session "
                                           "Quillbarrow works through XWayland only, and DISPLAY is unset"}));
}
