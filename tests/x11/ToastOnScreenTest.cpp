/*
 * Shows a notice over a helper program's window on a live X display and checks that the helper
 * keeps both the keyboard focus and the clicks. The helper reports what happens to it as lines on
 * its standard output, which gather in one growing list, while xdotool asks the server for the
 * focus and makes the click. The helper must hold the focus before the notice is shown, since
 * later focus answers are compared with its window id.
 */
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/notices/Toast.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPixmap>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// Runs a short command and answers what it printed, trimmed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start or runs past ten seconds gives an empty string, which then fails
    // the caller's comparison.
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The helper program, with what it has printed so far.
class Helper {
public:
    Helper()
    {
        // Errors go straight to the test's own error stream, so the lines read below are standard
        // output alone.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QB_LINE_EDIT_HELPER), {});
    }
    ~Helper()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // Waits for a line starting with `prefix`; answers the first such line since `from`.
    QString waitFor(const QString& prefix, qsizetype from = 0)
    {
        // Stays empty when the wait runs out. Lines already read count too, as each poll scans the
        // list again from `from`.
        QString found;
        qbtest::spinUntil(
            [&] {
                read();
                for (qsizetype i = from; i < lines.size(); ++i) {
                    if (lines[i].startsWith(prefix)) {
                        found = lines[i];
                        return true;
                    }
                }
                return false;
            },
            10000);
        return found;
    }

    void read()
    {
        // Takes whole lines only; a half-printed one stays buffered until its newline arrives.
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
    }

    QProcess process;
    QStringList lines;
};

TEST(ToastWithWindowManagerTest, NoticeTakesNeitherTheFocusNorTheClicksOfTheWindowBelow)
{
    Helper helper;
    const QString focused = helper.waitFor(QStringLiteral("focused "));
    ASSERT_FALSE(focused.isEmpty()) << helper.lines.join('\n').toStdString();
    // Everything after the first space: "focused 4194311" gives "4194311", the decimal form
    // xdotool prints.
    const QString helperWindow = focused.section(u' ', 1);
    ASSERT_EQ(run("xdotool", {"getwindowfocus"}), helperWindow);

    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    Toast toast(state);
    toast.show(QStringLiteral("Recording paused — copies are not being kept"), Notices::Tone::warning, 8);
    ASSERT_TRUE(qbtest::spinUntil([&] { return toast.panel() && toast.panel()->isExposed(); }, 10000));
    // Let the server handle the mapping before asking it about the focus.
    run("xdotool", {"getwindowgeometry", QString::number(toast.panel()->winId())});
    EXPECT_EQ(run("xdotool", {"getwindowfocus"}), helperWindow);
    EXPECT_NE(QGuiApplication::focusWindow(), toast.panel());
    // QB_TOAST_SHOT=/tmp/toast keeps a grab of the whole screen, to look at by eye.
    if (!qEnvironmentVariableIsEmpty("QB_TOAST_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_TOAST_SHOT") + "-xvfb.png");

    const QPoint middle = toast.panel()->geometry().center();
    // Counted before the click, so a press printed earlier cannot be taken for this one.
    const qsizetype before = helper.lines.size();
    run("xdotool", {"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y()), "click", "1"});
    const QString press = helper.waitFor(QStringLiteral("press "), before);
    EXPECT_EQ(press, QStringLiteral("press %1 %2").arg(middle.x()).arg(middle.y())) << "the click went to the window below";
    ASSERT_TRUE(toast.panel()->isVisible()) << "the notice was still showing when the click was made";

    // Takes in whatever was printed after the press line, so a focus loss caused by the click is
    // seen as well.
    helper.read();
    EXPECT_FALSE(helper.lines.contains(QStringLiteral("lost")));
    EXPECT_EQ(run("xdotool", {"getwindowfocus"}), helperWindow);
}

} // namespace
