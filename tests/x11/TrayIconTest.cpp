#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/tray/StatusItemController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWindow>

using namespace qb;

namespace {

// The small tray of our own, with what it has printed so far.
class TrayHost {
public:
    TrayHost()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QB_TRAY_HOST), {});
    }
    ~TrayHost()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // Waits for a line starting with `prefix` and answers its words after the prefix.
    QStringList waitFor(const QString& prefix)
    {
        QStringList words;
        qbtest::spinUntil(
            [&] {
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                for (const QString& line : lines) {
                    if (line.startsWith(prefix)) {
                        words = line.mid(prefix.size()).split(u' ');
                        return true;
                    }
                }
                return false;
            },
            10000);
        return words;
    }

    // The words of the last line starting with `prefix` printed so far, none when none was.
    QStringList latest(const QString& prefix)
    {
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith(prefix))
                return line->mid(prefix.size()).split(u' ');
        return {};
    }

    QProcess process;
    QStringList lines;
};

// Puts what the menu chose on the clipboard, as the copy coordinator does.
class ClipboardWriter : public StatusItemController::Clipboard {
public:
    void toggleRecording() override {}
    void toggleCollecting() override {}
    void use(const Entry& entry) override
    {
        used.append(entry.value());
        QGuiApplication::clipboard()->setText(entry.value());
    }
    void run(const Action&, const QString&) override {}
    [[nodiscard]] std::optional<QString> text() const override { return std::nullopt; }

    QStringList used;
};

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0);
}

void click(const QPoint& point)
{
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// The window of ours that is the X window `id`, if any.
QWidget* widgetOf(WId id)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() == id)
            return widget;
    return nullptr;
}

// Waits until the widget's window is on the screen: exposed, and so painted.
bool onScreen(QWidget* widget)
{
    return widget && qbtest::spinUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); });
}

// The screen as the X server shows it; QB_TRAY_SHOT=/tmp/tray keeps it for the eye.
void keepScreen(const QString& name)
{
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_FALSE(screen.isNull());
    if (!qEnvironmentVariableIsEmpty("QB_TRAY_SHOT"))
        screen.save(qEnvironmentVariable("QB_TRAY_SHOT") + "-" + name + ".png");
}

// Asks another client for the clipboard while this process serves it.
QString clipboardSeenByXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    qbtest::spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

TEST(TrayIconTest, DocksOpensItsMenuOnAClickAndPutsTheChosenCopyOnTheClipboard)
{
    TrayHost host;
    ASSERT_FALSE(host.waitFor("ready ").isEmpty()) << host.lines.join('\n').toStdString();

    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    state.recording().record("an older copy");
    state.recording().record("Tom & Jerry, the newest copy");
    ClipboardWriter clipboard;
    StatusItemController controller(state, {.clipboard = &clipboard});
    controller.setVisible(true);
    ASSERT_NE(controller.trayIcon(), nullptr);
    EXPECT_EQ(controller.trayIcon()->toolTip(), "Quillbarrow");

    ASSERT_EQ(host.waitFor("docked ").size(), 3) << host.lines.join('\n').toStdString();
    // Clicked and kept once it is in the tray: the tray maps it, and Qt then has it exposed.
    // Qt may give the icon a new window while it settles (the tray says "gone", then "docked"
    // again), so the icon is the last window docked.
    QStringList docked;
    ASSERT_TRUE(qbtest::spinUntil([&] {
        docked = host.latest("docked ");
        QWidget* widget = docked.size() == 3 ? widgetOf(docked[0].toULongLong()) : nullptr;
        return widget && widget->windowHandle() && widget->windowHandle()->isExposed();
    })) << "the docked icon never showed: " << host.lines.join('\n').toStdString();
    const QPoint icon(docked[1].toInt() + 12, docked[2].toInt() + 12);
    keepScreen("docked");

    // On a loaded sanitizer build the first click can be lost (no menu 20 s later): while no
    // menu shows, the icon is clicked again.
    QMenu* menu = controller.menu();
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        click(icon);
        shown = qbtest::spinUntil([&] { return menu->isVisible(); }, 2000);
    }
    ASSERT_TRUE(shown);
    ASSERT_EQ(menu->actions().size(), 13);
    EXPECT_EQ(menu->actions()[0]->text(), "Show Overlay\tCtrl+Alt+C");
    ASSERT_TRUE(onScreen(menu));
    keepScreen("menu");

    QAction* recentItems = menu->actions()[4];
    click(menu->mapToGlobal(menu->actionGeometry(recentItems).center()));
    QMenu* recent = recentItems->menu();
    ASSERT_TRUE(qbtest::spinUntil([&] { return recent->isVisible(); }));
    EXPECT_EQ(recent->actions()[0]->text(), "Tom && Jerry, the newest copy");
    ASSERT_TRUE(onScreen(recent));
    keepScreen("recent");

    click(recent->mapToGlobal(recent->actionGeometry(recent->actions()[0]).center()));
    ASSERT_TRUE(qbtest::spinUntil([&] { return !clipboard.used.isEmpty(); }));
    EXPECT_EQ(clipboard.used, QStringList{"Tom & Jerry, the newest copy"});
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(clipboardSeenByXclip(), "Tom & Jerry, the newest copy");

    // With the menu open, Ctrl+2 chooses the second recent copy.
    click(icon);
    ASSERT_TRUE(qbtest::spinUntil([&] { return menu->isVisible(); }));
    xdotool({"key", "ctrl+2"});
    ASSERT_TRUE(qbtest::spinUntil([&] { return clipboard.used.size() == 2; }));
    EXPECT_EQ(clipboard.used.back(), "an older copy");
    EXPECT_FALSE(menu->isVisible());

    // Pausing greys the icon and says so.
    controller.showRecording(false);
    EXPECT_EQ(controller.trayIcon()->toolTip(), "Quillbarrow — recording paused");
    // Hiding takes the icon out of the tray.
    controller.setVisible(false);
    EXPECT_FALSE(host.waitFor("gone ").isEmpty());
}
