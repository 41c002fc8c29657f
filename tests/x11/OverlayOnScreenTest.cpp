#include "X11Processes.h"

#include "hotkey/HotKeyRegistry.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11Workspace.h"
#include "store/AppState.h"
#include "store/CopyGathering.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/PanelContext.h"
#include "Screenshots.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace qb;
using namespace qbtest;
using Target = HotKeyManager::Target;

namespace {

/// The line-edit helper, another application's window with the keyboard.
class Client {
public:
    Client()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-test-client", "QuillbarrowTestClient"});
    }
    ~Client()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    /// Its window, once it has said it has the keyboard; 0 when it never did.
    quint64 window()
    {
        spinUntil([&] {
            lines += QString::fromUtf8(process.readAllStandardOutput());
            return lines.contains(QStringLiteral("focused "));
        }, 10000);
        const qsizetype at = lines.indexOf(QStringLiteral("focused "));
        return at < 0 ? 0 : lines.mid(at + 8).section(u'\n', 0, 0).toULongLong();
    }
    QProcess process;
    QString lines;
};

QString run(const QStringList& arguments)
{
    X11Processes processes;
    return QString::fromUtf8(processes.run(arguments.front(), arguments.mid(1))).trimmed();
}

/// The windows on the root, bottom to top.
std::vector<quint64> stacking()
{
    std::vector<quint64> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                out.push_back(children[i]);
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return out;
}

/// The overlay as the program has it: its chord grabbed on the root window and toggling it.
class OverlayX11Base : public ::testing::Test {
protected:
    OverlayX11Base()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
        Entry entry;
        entry.current().value = QStringLiteral("git log --oneline --since='1 week ago' | wc -l");
        Entry other;
        other.current().value = QStringLiteral("Nov 18 2026 2:30 PM EST");
        state->setHistory({entry, other});
        overlay = std::make_unique<OverlayController>(*state, OverlayController::Services{.workspace = &workspace});
        panelContext = std::make_unique<qbtest::PanelContext>(*overlay, *state);
        registry.onHotKey = [this](const Target& target) {
            if (target != Target::overlay())
                return;
            if (overlay->isVisible())
                overlay->hide(true);
            else
                overlay->show();
        };
        registry.apply({{Shortcut::overlayDefault(), Target::overlay()}});
    }
    ~OverlayX11Base() override { registry.unregisterAll(); }

    [[nodiscard]] QString focusedName() const
    {
        QQuickView* panel = overlay->panel();
        QQuickItem* item = panel && panel->isActive() ? panel->activeFocusItem() : nullptr;
        return item ? item->objectName() : QString();
    }

    /// The chord shows the panel on top with the search field focused, typing reaches it, and
    /// the chord again gives the client the keyboard back.
    void chordRoundTrip(bool windowManager)
    {
        Client client;
        const quint64 window = client.window();
        ASSERT_NE(window, 0u) << client.lines.toStdString();
        ASSERT_TRUE(spinUntil([&] {
            if (!windowManager)
                run({"xdotool", "windowfocus", QString::number(window)});
            return workspace.activeApplication().value_or(Workspace::Application{}).window == window;
        }));

        run({"xdotool", "key", "ctrl+alt+c"});
        ASSERT_TRUE(spinUntil([&] { return overlay->isVisible() && focusedName() == "searchField"; }))
            << focusedName().toStdString();
        const quint64 panel = overlay->panel()->winId();
        EXPECT_EQ(overlay->previousApp()->window, window);
        if (windowManager) {
            // The window manager says so after the panel has the keyboard.
            EXPECT_TRUE(spinUntil([&] { return run({"xdotool", "getactivewindow"}) == QString::number(panel); }, 3000));
            QString stack;
            EXPECT_TRUE(spinUntil([&] {
                stack = run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
                return stack.endsWith(QStringLiteral("0x%1").arg(panel, 0, 16));
            }, 3000)) << stack.toStdString();
            const QString properties = run({"xprop", "-id", QString::number(panel), "_NET_WM_STATE", "_NET_WM_DESKTOP"});
            // Openbox keeps "every desktop" in _NET_WM_DESKTOP alone, without the sticky state.
            for (const char* expected : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                         "_NET_WM_DESKTOP(CARDINAL) = 4294967295"})
                EXPECT_TRUE(properties.contains(QLatin1String(expected))) << properties.toStdString();
        } else {
            EXPECT_EQ(stacking().back(), panel);
        }
        // Showing it placed it; nothing was remembered.
        EXPECT_FALSE(state->settings().overlayPosition);
        run({"xdotool", "type", "--delay", "20", "log"});
        EXPECT_TRUE(spinUntil([&] { return overlay->model().query() == "log"; })) << overlay->model().query().toStdString();

        run({"xdotool", "key", "ctrl+alt+c"});
        ASSERT_TRUE(spinUntil([&] { return !overlay->isVisible(); }));
        EXPECT_TRUE(spinUntil([&] {
            return workspace.activeApplication().value_or(Workspace::Application{}).window == window;
        })) << workspace.activeApplication().value_or(Workspace::Application{}).identifier.toStdString();
        const QStringList asked = {"xdotool", windowManager ? "getactivewindow" : "getwindowfocus"};
        EXPECT_TRUE(spinUntil([&] { return run(asked) == QString::number(window); }, 3000)) << run(asked).toStdString();
        EXPECT_EQ(overlay->model().query(), "");
    }

    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = qbtest::memoryVault(folder.path());
    std::unique_ptr<AppState> state;
    X11Workspace workspace;
    X11HotKeys hotKeys;
    HotKeyRegistry registry{hotKeys};
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<qbtest::PanelContext> panelContext;
};

using OverlayX11 = OverlayX11Base;
using OverlayX11WithWindowManager = OverlayX11Base;

TEST_F(OverlayX11, WithoutAWindowManagerTheChordShowsAndHidesItReturningFocus)
{
    chordRoundTrip(false);
}

TEST_F(OverlayX11WithWindowManager, TheChordShowsItOnTopAndHidingReactivatesTheClient)
{
    chordRoundTrip(true);
}

TEST_F(OverlayX11WithWindowManager, AChordHeldPastTheKeyRepeatShowsItOnceAndItStaysShown)
{
    Client client;
    const quint64 window = client.window();
    ASSERT_NE(window, 0u) << client.lines.toStdString();
    ASSERT_TRUE(spinUntil([&] { return workspace.activeApplication().value_or(Workspace::Application{}).window == window; }));

    // A short repeat delay and a fast rate, so a held key repeats many times within the hold.
    // The keyboard is the display's, shared with the tests after this one: it is put back as found.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    unsigned delay = 0, interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval));
    const auto restore = qScopeGuard([&] {
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
        XCloseDisplay(display);
    });
    ASSERT_TRUE(XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 100, 20));
    XAutoRepeatOn(display);
    XSync(display, False);

    // The chord's key presses as they come to this program, the repeats among them.
    class Presses : public QAbstractNativeEventFilter {
    public:
        explicit Presses(quint8 key) : m_key(key) {}
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* event = static_cast<const xcb_key_press_event_t*>(message);
            if (type == "xcb_generic_event_t" && event->detail == m_key) {
                if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                    ++pressed;
                else if ((event->response_type & 0x7f) == XCB_KEY_RELEASE)
                    ++released;
            }
            return false;
        }
        int pressed = 0;
        int released = 0;

    private:
        quint8 m_key;
    } presses(quint8(XKeysymToKeycode(display, XK_c)));
    // Installed after the chords' filter, so it sees each press before that one takes it.
    QCoreApplication::instance()->installNativeEventFilter(&presses);
    const auto unfilter = qScopeGuard([&] { QCoreApplication::instance()->removeNativeEventFilter(&presses); });

    int fired = 0, shown = 0, hidden = 0;
    const auto toggle = registry.onHotKey;
    registry.onHotKey = [&](const Target& target) {
        ++fired;
        toggle(target);
    };
    QObject::connect(overlay.get(), &OverlayController::shown, [&] { ++shown; });
    QObject::connect(overlay.get(), &OverlayController::hidden, [&] { ++hidden; });

    // Held well past the time the panel may take to settle before a loss of focus hides it.
    run({"xdotool", "keydown", "ctrl+alt+c"});
    const bool repeated = spinUntil([&] { return presses.pressed >= 30; }, 5000);
    run({"xdotool", "keyup", "c", "keyup", "alt", "keyup", "ctrl"});
    ASSERT_TRUE(repeated) << presses.pressed << " presses";
    ASSERT_TRUE(spinUntil([&] { return presses.released >= presses.pressed; }, 3000));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 0);

    // Still shown and with the keyboard after the hold: typing reaches it, and the chord pressed
    // once more is the one that hides it.
    run({"xdotool", "type", "--delay", "20", "log"});
    EXPECT_TRUE(spinUntil([&] { return overlay->model().query() == "log"; }, 3000))
        << overlay->model().query().toStdString();
    EXPECT_EQ(hidden, 0);
    run({"xdotool", "key", "ctrl+alt+c"});
    EXPECT_TRUE(spinUntil([&] { return fired == 2; }, 3000));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

TEST_F(OverlayX11WithWindowManager, ACtrlDragCarriesThePanelAndIsRememberedOnce)
{
    Client client;
    ASSERT_NE(client.window(), 0u);
    overlay->show();
    ASSERT_TRUE(spinUntil([&] { return focusedName() == "searchField"; }));
    int writes = 0;
    QObject::connect(state.get(), &AppState::settingsChanged, [&] { ++writes; });
    // Qt learns where the panel went from the server a moment after it asked; on a busy machine
    // the focus can come first. The carry starts from where the server has it.
    const QString serverPosition = QStringLiteral("Position: %1,%2");
    ASSERT_TRUE(spinUntil([&] {
        const QPoint at = overlay->panel()->position();
        return run({"xdotool", "getwindowgeometry", QString::number(overlay->panel()->winId())})
            .contains(serverPosition.arg(at.x()).arg(at.y()));
    }));
    const QPoint start = overlay->panel()->position();
    const QPoint grab = start + QPoint(400, 300);
    run({"xdotool", "mousemove", QString::number(grab.x()), QString::number(grab.y()), "keydown", "ctrl",
         "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        run({"xdotool", "mousemove", QString::number(grab.x() - 20 * step), QString::number(grab.y() - 10 * step)});
    EXPECT_TRUE(spinUntil([&] { return overlay->panel()->position() == start - QPoint(80, 40); }))
        << overlay->panel()->position().x() << "," << overlay->panel()->position().y();
    EXPECT_EQ(writes, 0);
    run({"xdotool", "mouseup", "1", "keyup", "ctrl"});
    ASSERT_TRUE(spinUntil([&] { return writes == 1; }));
    // The case itself: no second write follows within a while, which is waited out (scaled).
    spinFor(scaledTimeout(200));
    EXPECT_EQ(writes, 1);
    const QRectF primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(*state->settings().overlayPosition,
              overlayPlacement::stored(QRectF(QPointF(start - QPoint(80, 40)), QSizeF(overlay->panel()->size())), primary));
    overlay->hide(false);
}

TEST_F(OverlayX11WithWindowManager, BannersInBothShippedThemes)
{
    Client client;
    ASSERT_NE(client.window(), 0u);
    state->setRecording(false);
    state->setCollected(Gathering{{QStringLiteral("one"), QStringLiteral("two")}});
    for (const ShippedTheme theme : {ShippedTheme::paper, ShippedTheme::graphite}) {
        Settings settings = state->settings();
        settings.theme = ThemeSelection::shipped(theme);
        state->setSettings(settings);
        overlay->show();
        ASSERT_TRUE(spinUntil([&] { return focusedName() == "searchField"; }));
        // Two frames, so the banners and rows are drawn before the grab.
        ASSERT_TRUE(framesDrawn(overlay->panel(), 2));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QImage panel = shot.copy(overlay->panel()->geometry());
        // The panel is drawn: more than its ground and one text colour.
        QSet<QRgb> colours;
        for (int y = 0; y < panel.height(); y += 3)
            for (int x = 0; x < panel.width(); x += 3)
                colours.insert(panel.pixel(x, y));
        EXPECT_GT(colours.size(), 20);
        if (!qEnvironmentVariableIsEmpty("QB_OVERLAY_SHOT"))
            shot.save(qEnvironmentVariable("QB_OVERLAY_SHOT") + (theme == ShippedTheme::paper ? "-paper.png" : "-graphite.png"));
        overlay->hide(true);
    }
}

} // namespace
