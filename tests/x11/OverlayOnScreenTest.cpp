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

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/Xlib.h>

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
