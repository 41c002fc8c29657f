// The program itself, on a home of its own, against another application's line edit: a double
// copy made there, and quits from the states a user leaves the program in (after a notice and a
// drag out, with a first-run question or an alert waiting for an answer, from the tray's menu).
// Each quit saves and ends with status 0; a crash on the way out ends the process by a signal.
#include "ProgramRun.h"
#include "ScreenText.h"
#include "X11Processes.h"

#include "store/AppState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>


#include <csignal>
#include <functional>
#include <memory>

using namespace qb;
using namespace qbtest;

namespace {

class ProgramEndToEndWithWindowManager : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        for (QProcess* helper : {&client, &tray}) {
            if (helper->state() == QProcess::NotRunning)
                continue;
            helper->kill();
            helper->waitForFinished(5000);
        }
    }

    /// A configuration as a user who has been through the first run leaves it; `change` alters it.
    void seed(const std::function<void(Settings&)>& change = {})
    {
        AppState seed(AppState::Environment{.dataFolder = dataFolder()});
        Settings settings = seed.settings();
        settings.hasFinishedOnboarding = true;
        settings.hasOfferedImport = true;
        settings.hasOfferedTutorial = true;
        // No retention notice at launch: the notices of these tests are the ones they show.
        settings.hasReviewedRetention = true;
        settings.api.enabled = true;
        settings.api.port = port;
        if (change)
            change(settings);
        seed.setSettings(settings);
        seed.files().saveConfig();
        ASSERT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/config.json")));
    }

    /// Another application's window with a line edit, which has the keyboard.
    void startClient()
    {
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-quit-client", "QuillbarrowQuitClient"});
        ASSERT_TRUE(spinUntil([&] { return read().contains(QStringLiteral("focused ")); }, 10000)) << output.toStdString();
        clientWindow = output.section(QStringLiteral("focused "), 1).section(u'\n', 0, 0);
    }

    void startProgram(const QProcessEnvironment& extra = {})
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        qbtest::startProgram(program, home, processes, extra);
    }
    /// Starts the program on a session bus with a keyring, through whose API `copyRecorded`
    /// sees a copy taken in before any save has written it.
    void startProgramWithKeyring(QProcessEnvironment extra = {})
    {
        keyring = std::make_unique<KeyringSession>(processes);
        extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring->address);
        startProgram(extra);
    }
    /// Copies the text and waits until the program has recorded it: the read runs on a queue of
    /// its own, and a quit does not wait for a read on its way.
    void copyRecorded(const QString& text)
    {
        copy(text);
        ASSERT_TRUE(spinUntil([&] { return keyring->newestEntryHolds(port, text.toUtf8()); })) << text.toStdString();
    }

    /// Asks the program to quit with SIGTERM and waits for it: it must end by itself, with status 0.
    void expectCleanQuit(const std::function<void()>& ask)
    {
        QElapsedTimer clock;
        clock.start();
        ask();
        // Far above the time a quit takes, so that only a quit that hangs fails here.
        ASSERT_TRUE(spinUntil([&] { return program.state() == QProcess::NotRunning; }, 15000))
            << "the program did not end";
        std::printf("[ quit    ] ended %lld ms after it was asked\n", static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed on its way out";
        EXPECT_EQ(program.exitCode(), 0);
    }
    void expectCleanQuitBySignal()
    {
        expectCleanQuit([&] { program.terminate(); });
    }

    [[nodiscard]] QString dataFolder() const { return programDataFolder(home); }
    [[nodiscard]] QByteArray history() const { return programHistory(home); }
    [[nodiscard]] QByteArray config() const { return readFile(dataFolder() + QStringLiteral("/config.json")); }

    QString read()
    {
        output += QString::fromUtf8(client.readAllStandardOutput());
        return output;
    }
    QString xdotool(const QStringList& arguments) { return runXdotool(processes, arguments); }
    /// The visible windows whose name matches the pattern.
    /// The visible windows of this program whose title matches the pattern. The title is read as
    /// window managers show it (_NET_WM_NAME): Qt leaves WM_NAME, which xdotool's --name
    /// searches, empty for a window with no title of its own, such as a message box.
    QString visibleWindow(const QString& pattern)
    {
        const QRegularExpression title(pattern);
        QStringList matching;
        for (const QString& window : xdotool({"search", "--onlyvisible", "--class", "^[Qq]uillbarrow$"}).split(u'\n', Qt::SkipEmptyParts))
            if (title.match(xdotool({"getwindowname", window})).hasMatch())
                matching.append(window);
        return matching.join(u'\n');
    }
    /// Every visible window with its title, for a failure to show what was there.
    std::string visibleWindows()
    {
        QString all;
        for (const QString& window : xdotool({"search", "--onlyvisible", "--name", ""}).split(u'\n', Qt::SkipEmptyParts))
            if (const QString title = xdotool({"getwindowname", window}); !title.isEmpty())
                all += QStringLiteral("\n  %1 \"%2\"").arg(window, title);
        return all.toStdString();
    }
    void copy(const QString& text) { copyWithXclip(processes, text); }

    QString openOverlay() { return qbtest::openOverlay(processes, clientWindow); }
    QPoint screenOrigin(const QString& window) { return screenGeometry(processes, window).topLeft(); }

    /// Drags the overlay's first row onto the client's line edit, as a hand would.
    void dragFirstRowOntoClient(const QString& panel)
    {
        // Below the search bar and the list's margin.
        const QPoint row = screenOrigin(panel) + QPoint(160, 85);
        const QPoint edit = screenOrigin(clientWindow) + QPoint(60, 22);
        xdotool({"mousemove", QString::number(row.x()), QString::number(row.y())});
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            xdotool({"mousemove", QString::number(row.x() + 3 * step), QString::number(row.y() + 3 * step)});
        for (int step = 1; step <= 10; ++step)
            xdotool({"mousemove", QString::number(row.x() + (edit.x() - row.x()) * step / 10),
                     QString::number(row.y() + (edit.y() - row.y()) * step / 10)});
        for (int wiggle = 0; wiggle < 4; ++wiggle)
            xdotool({"mousemove", QString::number(edit.x() + wiggle % 2), QString::number(edit.y())});
        xdotool({"mouseup", "1"});
    }

    /// Starts the tray of the tests' own; answers where the program's icon docks once it does.
    void startTray()
    {
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray.start(QStringLiteral(QB_TRAY_HOST), {});
        ASSERT_TRUE(spinUntil([&] { return trayLines().contains(QStringLiteral("ready ")); }, 10000));
    }
    QString trayLines()
    {
        trayOutput += QString::fromUtf8(tray.readAllStandardOutput());
        return trayOutput;
    }
    QPoint dockedIcon()
    {
        spinUntil([&] { return trayLines().contains(QStringLiteral("docked ")); }, 10000);
        const QStringList words = trayOutput.section(QStringLiteral("docked "), 1).section(u'\n', 0, 0).split(u' ');
        return words.size() == 3 ? QPoint(words[1].toInt() + 12, words[2].toInt() + 12) : QPoint();
    }
    /// Opens the tray icon's menu with a click.
    void openTrayMenu()
    {
        const QPoint icon = dockedIcon();
        ASSERT_FALSE(icon.isNull()) << trayOutput.toStdString();
        // No notice may come or go meanwhile: the menu is then the one window of ours that appears.
        ASSERT_TRUE(spinUntil([&] { return visibleWindow(QStringLiteral("^Quillbarrow notice$")).isEmpty(); }, 10000));
        const QString before = xdotool({"search", "--onlyvisible", "--class", "[Qq]uillbarrow"});
        xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"});
        ASSERT_TRUE(spinUntil([&] { return xdotool({"search", "--onlyvisible", "--class", "[Qq]uillbarrow"}) != before; }, 5000));
    }

    /// A user who has been through the first run, with another application in front, starts the
    /// tutorial from the tray; `card` is its card's window.
    void startTutorialFromTheTray(QString& card)
    {
        seed();
        startClient();
        startTray();
        startProgram();
        // "Tutorial" is the fourth item from the foot of the tray's menu.
        openTrayMenu();
        xdotool({"key", "Up", "Up", "Up", "Up", "Return"});
        ASSERT_TRUE(spinUntil([&] {
            card = visibleWindow(QStringLiteral("^Quillbarrow tutorial$"));
            return !card.isEmpty();
        }, 10000)) << visibleWindows();
    }

    /// Turns "Show tray icon" off in the open preferences, which asks first in an alert.
    void openHideIconAlert(const QString& preferences)
    {
        const QRect area = screenGeometry(processes, preferences);
        // Over the form's labels, where the wheel turns no combo box.
        const QPoint middle = area.topLeft() + QPoint(120, 300);
        std::optional<QPoint> toggle;
        // The switch may lie below the pane's fold: the wheel brings it up.
        for (int scrolls = 0; scrolls < 12 && !toggle; ++scrolls) {

            toggle = findOnScreen(QStringLiteral("Show tray icon"), area);
            if (!toggle)
                xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "5"});
        }
        ASSERT_TRUE(toggle) << "\"Show tray icon\" is nowhere on the screen";
        xdotool({"mousemove", QString::number(toggle->x()), QString::number(toggle->y()), "click", "1"});
    }

    QTemporaryDir home;
    X11Processes processes;
    const quint16 port = freeLocalPort();
    std::unique_ptr<KeyringSession> keyring;
    QProcess client;
    QString output;
    QString clientWindow;
    QProcess tray;
    QString trayOutput;
    QProcess program;
};

} // namespace

TEST_F(ProgramEndToEndWithWindowManager, AfterANoticeAndADragOutASignalSavesAndEndsWithStatusZero)
{
    seed();
    startClient();
    startProgramWithKeyring();
    copy(QStringLiteral("dragged out before the quit"));
    ASSERT_TRUE(spinUntil([&] { return history().contains("dragged out before the quit"); }, 10000));

    // A notice: the overlay's filter turned to text only says so.
    QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    xdotool({"key", "ctrl+f", "2"});
    EXPECT_TRUE(spinUntil([&] { return !visibleWindow(QStringLiteral("^Quillbarrow notice$")).isEmpty(); }, 5000));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(spinUntil([&] { return visibleWindow(QStringLiteral("^Quillbarrow$")).isEmpty(); }, 5000));

    // A row dragged out into the other application.
    xdotool({"windowactivate", "--sync", clientWindow});
    panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    dragFirstRowOntoClient(panel);
    EXPECT_TRUE(spinUntil([&] { return read().contains(QStringLiteral("text dragged out before the quit")); }, 5000))
        << output.toStdString();

    // A copy the debounced save has not written yet is written by the quit.
    copyRecorded(QStringLiteral("copied just before the quit"));
    expectCleanQuitBySignal();
    EXPECT_TRUE(history().contains("copied just before the quit"));
}

// Closing the terminal the program was started from sends it a hang-up: it saves and quits as
// for SIGTERM, the copy its debounced save has not written yet included. The copy is read on a
// queue of its own: the hang-up comes once the API shows it recorded.
TEST_F(ProgramEndToEndWithWindowManager, AHangUpSavesAndEndsWithStatusZero)
{
    seed();
    startProgramWithKeyring();
    copyRecorded(QStringLiteral("copied just before the hang-up"));
    expectCleanQuit([&] { ::kill(pid_t(program.processId()), SIGHUP); });
    EXPECT_TRUE(history().contains("copied just before the hang-up")) << history().toStdString();
}

// logind's word that the machine is going down ends the session: the program saves and quits
// before the processes are stopped. logind's stand-in owns its name on a system bus of the
// test's own.
TEST_F(ProgramEndToEndWithWindowManager, TheMachineGoingDownSavesAndEndsWithStatusZero)
{
    QProcess& bus = processes.start(QStringLiteral("dbus-daemon"),
                                    {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QByteArray address;
    ASSERT_TRUE(spinUntil([&] {
        address += bus.readAllStandardOutput();
        return address.contains('\n');
    }, 10000));
    const QString systemBus = QString::fromUtf8(address.trimmed());
    QDBusConnection logind = QDBusConnection::connectToBus(systemBus, QStringLiteral("logind-stand-in"));
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    seed();
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
    startProgramWithKeyring(extra);
    copyRecorded(QStringLiteral("copied just before the shutdown"));
    expectCleanQuit([&] {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForShutdown"));
        signal << true;
        logind.send(signal);
    });
    EXPECT_TRUE(history().contains("copied just before the shutdown")) << history().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("logind-stand-in"));
}

TEST_F(ProgramEndToEndWithWindowManager, TheFirstRunsTutorialOfferDoesNotHoldBackAQuit)
{
    seed([](Settings& settings) {
        settings.hasFinishedOnboarding = false;
        settings.hasOfferedTutorial = false;
    });
    startProgramWithKeyring();
    // The offer is up and waits for an answer; the program records copies meanwhile.
    const QRegularExpression offered(QStringLiteral("\"hasOfferedTutorial\"\\s*:\\s*true"));
    ASSERT_TRUE(spinUntil([&] { return offered.match(QString::fromUtf8(config())).hasMatch(); }, 10000))
        << config().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !visibleWindow(QStringLiteral("^Quillbarrow$")).isEmpty(); }, 10000))
        << visibleWindows();
    copyRecorded(QStringLiteral("copied while the offer waits"));
    expectCleanQuitBySignal();
    EXPECT_TRUE(history().contains("copied while the offer waits"));
}

TEST_F(ProgramEndToEndWithWindowManager, APreferencesAlertDoesNotHoldBackAQuit)
{
    seed();
    startTray();
    startProgram();
    // Preferences from the tray's menu, then the alert that hiding the tray icon asks first.
    openTrayMenu();
    xdotool({"key", "ctrl+comma"});
    QString preferences;
    ASSERT_TRUE(spinUntil([&] {
        preferences = visibleWindow(QStringLiteral("^General$"));
        return !preferences.isEmpty();
    }, 10000)) << visibleWindows();
    openHideIconAlert(preferences);
    ASSERT_TRUE(spinUntil([&] { return !visibleWindow(QStringLiteral("^Hide the tray icon\\?$")).isEmpty(); }, 10000));
    expectCleanQuitBySignal();
    // The quit answered the alert as cancelled: the icon stays on.
    const QRegularExpression hidden(QStringLiteral("\"showMenuBarIcon\"\\s*:\\s*false"));
    EXPECT_FALSE(hidden.match(QString::fromUtf8(config())).hasMatch());
}

TEST_F(ProgramEndToEndWithWindowManager, TheTraysQuitSavesAndEndsWithStatusZero)
{
    seed();
    startClient();
    startTray();
    startProgramWithKeyring();
    // A notice and an overlay panel first, as a day's use leaves them.
    QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    xdotool({"key", "ctrl+f", "2"});
    EXPECT_TRUE(spinUntil([&] { return !visibleWindow(QStringLiteral("^Quillbarrow notice$")).isEmpty(); }, 5000));
    xdotool({"key", "Escape"});
    copyRecorded(QStringLiteral("copied before the tray's quit"));

    openTrayMenu();
    // "Quit Quillbarrow" is the menu's last item.
    expectCleanQuit([&] { xdotool({"key", "Up", "Return"}); });
    EXPECT_TRUE(history().contains("copied before the tray's quit"));
}

// The first press of Ctrl+C Ctrl+C copies the selection too: that copy is the one joined to the
// copy before, and the history the program leaves holds the joined entry alone.
TEST_F(ProgramEndToEndWithWindowManager, ADoubleCopyInAQtLineEditAppendsToTheCopyBefore)
{
    seed([](Settings& settings) { settings.appendOnDoubleCopy = true; });
    startClient();
    startProgram();
    xdotool({"windowactivate", "--sync", clientWindow});
    const auto typeAndSelect = [&](const QString& text) {
        xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "20", text});
        ASSERT_TRUE(spinUntil([&] { return read().endsWith(QStringLiteral("text ") + text + u'\n'); }, 5000))
            << output.toStdString();
        xdotool({"key", "--clearmodifiers", "ctrl+a"});
    };

    // An ordinary copy first, made in the line edit.
    typeAndSelect(QStringLiteral("alpha 31"));
    xdotool({"key", "--clearmodifiers", "ctrl+c"});
    ASSERT_TRUE(spinUntil([&] { return history().contains("alpha 31"); }, 10000));

    // Ctrl held, C twice, 50, 150 and 300 ms apart: the application copies at each press, and
    // the selection is joined to the copy before, once.
    for (const char* apart : {"0.05", "0.15", "0.3"}) {
        const QString selected = QStringLiteral("beta %1").arg(QString::fromLatin1(apart));
        typeAndSelect(selected);
        xdotool({"keydown", "ctrl", "key", "c", "sleep", apart, "key", "c", "keyup", "ctrl"});
        EXPECT_TRUE(spinUntil([&] { return history().contains("\\n" + selected.toUtf8() + '"'); }, 10000))
            << apart << ": " << history().toStdString();
        EXPECT_TRUE(spinUntil([&] { return !visibleWindow(QStringLiteral("^Quillbarrow notice$")).isEmpty(); }, 5000));
    }
    EXPECT_TRUE(spinUntil([&] { return processes.paste() == "alpha 31\nbeta 0.05\nbeta 0.15\nbeta 0.3"; }, 5000))
        << processes.paste().toStdString();
    expectCleanQuitBySignal();

    // The history read as the program left it: one entry holds the copies, the joined one, each
    // step a version of it (beside it only the copies that told the program was ready).
    AppState left(AppState::Environment{.dataFolder = dataFolder()});
    left.files().load();
    QStringList values;
    std::vector<const Entry*> made;
    for (const Entry& entry : left.history()) {
        values.append(entry.value());
        if (!entry.value().startsWith(QStringLiteral("ready ")))
            made.push_back(&entry);
    }
    ASSERT_EQ(made.size(), 1u) << values.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(made.front()->value(), QStringLiteral("alpha 31\nbeta 0.05\nbeta 0.15\nbeta 0.3"));
    EXPECT_EQ(made.front()->versions.size(), 4);
}

// Many Wayland desktops set QT_QPA_PLATFORM=wayland for every Qt program; beside an X display
// the program still runs on X11, where its chord, clipboard and windows are, and says so once.
TEST_F(ProgramEndToEndWithWindowManager, ASessionWideWaylandPlatformBesideAnXDisplayStillRunsItOnX11)
{
    seed();
    startClient();
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // No compositor answers there: as a Wayland client the program would not start at all.
    extra.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-qb-none"));
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    qbtest::startProgram(program, home, processes, extra);
    ASSERT_FALSE(openOverlay().isEmpty()) << visibleWindows();
    xdotool({"key", "Escape"});
    expectCleanQuitBySignal();
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("Quillbarrow: QT_QPA_PLATFORM says wayland, but Quillbarrow works through X11 "
                                        "only, so it runs on the X display ")),
              1)
        << said.toStdString();
}

// A platform the user names stands: off screen beside a live display, nothing of the program
// comes on that display, neither the notice every launch shows before the retention is
// reviewed, nor the first run's questions, nor the overlay its chord would open.
TEST_F(ProgramEndToEndWithWindowManager, AnOffscreenPlatformBesideAnXDisplayShowsNothingOnIt)
{
    seed([](Settings& settings) {
        settings.hasReviewedRetention = false;
        settings.hasFinishedOnboarding = false;
        settings.hasOfferedTutorial = false;
    });
    startClient();
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The API answers once the launch has shown what it shows.
    ASSERT_TRUE(spinUntil([&] { return statusAnswerMs(port, 1000) >= 0; }, 30000));
    runXdotool(processes, {"key", "--clearmodifiers", "ctrl+alt+c"});
    EXPECT_FALSE(spinUntil([&] { return !visibleWindow(QStringLiteral(".*")).isEmpty(); }, 3000)) << visibleWindows();
    EXPECT_EQ(xdotool({"getactivewindow"}), clientWindow);
    expectCleanQuitBySignal();
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("Quillbarrow: QT_QPA_PLATFORM says offscreen, so Quillbarrow runs without an X "
                                        "display and nothing is shown on screen")),
              1)
        << said.toStdString();
}

// The tutorial's card tells the user what to do in the overlay, and its "Skip step" and "End
// tutorial" links sit at its foot: the overlay that comes up under it must not cover it.
TEST_F(ProgramEndToEndWithWindowManager, TheTutorialCardStaysAboveTheOverlay)
{
    QString card;
    ASSERT_NO_FATAL_FAILURE(startTutorialFromTheTray(card));
    const QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    // The card now steps aside from the search bar, so on this screen it may not overlap the
    // overlay at all; the window manager's stacking still says which would be drawn over the
    // other wherever they meet, on a smaller screen or with a larger font.

    // The window manager's stacking of its windows, bottom to top.
    const auto stacking = [&] {
        const QString listed = QString::fromUtf8(processes.run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"}));
        QList<qulonglong> windows;
        for (const QString& id : listed.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            windows.append(id.trimmed().toULongLong(nullptr, 16));
        return windows;
    };
    EXPECT_TRUE(spinUntil([&] {
        const QList<qulonglong> order = stacking();
        return order.indexOf(card.toULongLong()) > order.indexOf(panel.toULongLong());
    }, 5000)) << "the overlay is stacked over the card";
    EXPECT_EQ(xdotool({"getactivewindow"}), panel) << "the overlay keeps the keyboard";
    // QB_E2E_SHOT=/tmp/shot keeps the screen for the eye.
    if (!qEnvironmentVariableIsEmpty("QB_E2E_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_E2E_SHOT") + "-tutorial-over-overlay.png");
}

// This screen has no place for the tutorial's card beside, above or below the Preferences window
// where it is centred: every place of the card's covered part of it. The window steps down
// below the card instead, and the card covers none of it.
TEST_F(ProgramEndToEndWithWindowManager, TheTutorialCardCoversNoneOfThePreferencesWindow)
{
    QString card;
    ASSERT_NO_FATAL_FAILURE(startTutorialFromTheTray(card));
    // Preferences from the overlay, as the card's lesson has the user open the overlay anyway.
    ASSERT_FALSE(openOverlay().isEmpty()) << visibleWindows();
    xdotool({"key", "--clearmodifiers", "ctrl+comma"});
    QString preferences;
    ASSERT_TRUE(spinUntil([&] {
        preferences = visibleWindow(QStringLiteral("^General$"));
        return !preferences.isEmpty();
    }, 10000)) << visibleWindows();

    // The window with its title bar: xwininfo places the window inside the frame it names.
    const auto frameOf = [&](const QString& window) {
        const QString info = QString::fromUtf8(processes.run(QStringLiteral("xwininfo"), {"-id", window}));
        const auto value = [&](const char* key) {
            return info.section(QString::fromLatin1(key), 1).section(u'\n', 0, 0).trimmed().toInt();
        };
        const QRect inside = screenGeometry(processes, window);
        return inside.adjusted(-value("Relative upper-left X:"), -value("Relative upper-left Y:"), 0, 0);
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect shown;
    QRect window;
    EXPECT_TRUE(spinUntil([&] {
        shown = screenGeometry(processes, card);
        window = frameOf(preferences);
        return !shown.isEmpty() && !shown.intersects(window);
    }, 10000)) << "the card at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
                << " covers the window at " << window.x() << "," << window.y() << " " << window.width() << "x"
                << window.height();
    EXPECT_TRUE(screen.contains(window)) << "the window at " << window.y() << " leaves the screen";
    // Straight down from where it was centred: not wherever the desktop would have placed it.
    EXPECT_NEAR(window.center().x(), screen.center().x(), 2) << "the window went sideways, to " << window.x();
    if (!qEnvironmentVariableIsEmpty("QB_E2E_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_E2E_SHOT") + "-tutorial-beside-preferences.png");
}

// A user with no mouse: the first run's offer is answered with Return, F6 in the overlay lends
// the keyboard to the card and F6 gives it back to the overlay, still shown; Return on "Skip
// step" goes through every lesson to the last card, where the keyboard rests on the card, and
// Escape closes it.
TEST_F(ProgramEndToEndWithWindowManager, TheTutorialIsStartedWorkedAndEndedByTheKeyboardAlone)
{
    seed([](Settings& settings) {
        settings.hasFinishedOnboarding = false;
        settings.hasOfferedTutorial = false;
    });
    startClient();
    startProgram();
    QString offer;
    ASSERT_TRUE(spinUntil([&] {
        offer = visibleWindow(QStringLiteral("^Quillbarrow$"));
        return !offer.isEmpty() && xdotool({"getactivewindow"}) == offer;
    }, 10000)) << "the offer never had the keyboard:" << visibleWindows();
    xdotool({"key", "Return"});
    QString card;
    ASSERT_TRUE(spinUntil([&] {
        card = visibleWindow(QStringLiteral("^Quillbarrow tutorial$"));
        return !card.isEmpty();
    }, 10000)) << visibleWindows();
    EXPECT_NE(xdotool({"getactivewindow"}), card) << "the card took the keyboard as it came up";

    const QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty()) << visibleWindows();
    xdotool({"type", "--delay", "50", "thr"});
    // F6 lends the card the keyboard and F6 gives it back: the overlay stays up all along.
    xdotool({"key", "F6"});
    ASSERT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == card; }, 10000)) << "F6 did not reach the card";
    EXPECT_FALSE(visibleWindow(QStringLiteral("^Quillbarrow$")).isEmpty()) << "the overlay went as its card took the keyboard";
    xdotool({"key", "F6"});
    EXPECT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == panel; }, 10000))
        << "F6 on the card did not give the overlay the keyboard back";
    xdotool({"key", "F6"});
    ASSERT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == card; }, 10000)) << "F6 did not reach the card again";
    // Six lessons, each skipped from the keyboard; Escape on a lesson would only hand the
    // keyboard back, so the card goes only if the last card came.
    xdotool({"key", "--delay", "150", "Return", "Return", "Return", "Return", "Return", "Return"});
    if (!qEnvironmentVariableIsEmpty("QB_E2E_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QB_E2E_SHOT") + "-tutorial-by-keys.png");
    EXPECT_FALSE(visibleWindow(QStringLiteral("^Quillbarrow tutorial$")).isEmpty()) << "the last card went by itself";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(spinUntil([&] { return visibleWindow(QStringLiteral("^Quillbarrow tutorial$")).isEmpty(); }, 10000))
        << "Escape left the last card up";
    EXPECT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == panel; }, 10000))
        << "the keyboard did not go back to the overlay it was lent from";
}
