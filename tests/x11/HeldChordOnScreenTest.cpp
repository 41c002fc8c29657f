// A chord another X client grabbed first, as the real desktop refuses it: the Shortcuts pane's
// binding row and the General pane's overlay chord say that another program holds it, until
// that client lets it go and the chord is asked for again. And a chord's key the program counts
// held that the server has up: a release that never reached the program.
#include "LineEdit.h"
#include "X11Processes.h"

#include "hotkey/HotKeyRegistry.h"
#include "platform/linux/X11HotKeys.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;
using M = Shortcut::Modifier;
using Target = HotKeyManager::Target;

namespace {

/// A state whose one binding, "jira-link", is on Ctrl+Shift+L.
struct BoundState {
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    const Shortcut held = Shortcut::make(37, {M::command, M::shift});
    ShortcutBinding binding;

    BoundState()
    {
        binding.shortcut = held;
        binding.keyword = QStringLiteral("jira-link");
        Settings settings = state.settings();
        settings.shortcutBindings = {binding};
        state.setSettings(settings);
    }
};

} // namespace

TEST(HeldChordX11, AChordAnotherClientHoldsIsSaidWhereItIsSet)
{
    // Another client takes Ctrl+Shift+L and Ctrl+Alt+C first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    const KeyCode l = XKeysymToKeycode(other, XK_l), c = XKeysymToKeycode(other, XK_c);
    XGrabKey(other, l, ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
    XGrabKey(other, c, ControlMask | Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    BoundState bound;
    AppState& state = bound.state;
    const Shortcut& held = bound.held;
    const ShortcutBinding& binding = bound.binding;
    const Settings settings = state.settings();

    X11HotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);
    ShortcutsPreferencesView shortcuts(state, [] {}, &registry.refused());
    GeneralPreferencesView general(state, {.refusedChords = &registry.refused()});
    // The table the program registers: the overlay chord, the gathering chord, the binding.
    registry.apply({{settings.overlayShortcut, Target::overlay()},
                    {settings.collectShortcut, Target::collect()},
                    {held, Target::bindingWith(binding.id)}});
    EXPECT_EQ(registry.registrations().size(), 1u);

    const auto& row = shortcuts.bindingRows().at(0).second;
    EXPECT_FALSE(row.note->isHidden());
    EXPECT_EQ(row.note->text(), "Another program holds Ctrl+Shift+L, so it never reaches Quillbarrow — record another.");
    const QList<ShortcutRecorder*> recorders = general.findChildren<ShortcutRecorder*>();
    ASSERT_EQ(recorders.size(), 2);
    EXPECT_EQ(recorders[0]->warning(), "Another program holds Ctrl+Alt+C, so it never reaches Quillbarrow — record another.");
    EXPECT_TRUE(recorders[1]->warning().isEmpty());

    // The other program lets Ctrl+Shift+L go: showing the pane that tells of it takes it.
    std::vector<Target> fired;
    registry.onHotKey = [&](const Target& target) { fired.push_back(target); };
    XUngrabKey(other, l, ControlMask | ShiftMask, root);
    XSync(other, False);
    shortcuts.show();
    EXPECT_TRUE(spinUntil([&] { return row.note->isHidden(); }, 3000));
    EXPECT_EQ(registry.registrations().size(), 2u);
    EXPECT_FALSE(recorders[0]->warning().isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+l")});
    ASSERT_TRUE(spinUntil([&] { return !fired.empty(); }, 3000));
    EXPECT_EQ(fired, std::vector<Target>{Target::bindingWith(binding.id)});

    // And Ctrl+Alt+C, told in the General pane, when that pane is shown.
    XUngrabKey(other, c, ControlMask | Mod1Mask, root);
    XSync(other, False);
    general.show();
    EXPECT_TRUE(spinUntil([&] { return recorders[0]->warning().isEmpty(); }, 3000));
    EXPECT_EQ(registry.registrations().size(), 3u);

    registry.unregisterAll();
    XCloseDisplay(other);
}

TEST(HeldChordX11, AChordLetGoIsTakenByTheRetryWithNothingShown)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    const KeyCode l = XKeysymToKeycode(other, XK_l);
    XGrabKey(other, l, ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    BoundState bound;
    AppState& state = bound.state;
    const Shortcut& held = bound.held;
    const ShortcutBinding& binding = bound.binding;

    X11HotKeys hotKeys;
    // The half minute of the program, shortened.
    HotKeyRegistry registry(hotKeys, std::chrono::milliseconds(100));
    std::vector<Target> fired;
    registry.onHotKey = [&](const Target& target) { fired.push_back(target); };
    ShortcutsPreferencesView shortcuts(state, [] {}, &registry.refused());
    registry.apply({{held, Target::bindingWith(binding.id)}});
    const auto& row = shortcuts.bindingRows().at(0).second;
    ASSERT_FALSE(row.note->isHidden());

    // Held across several retries, it stays told.
    spinFor(300);
    EXPECT_FALSE(row.note->isHidden());
    EXPECT_TRUE(registry.registrations().empty());

    XUngrabKey(other, l, ControlMask | ShiftMask, root);
    XSync(other, False);
    ASSERT_TRUE(spinUntil([&] { return row.note->isHidden(); }, 5000));
    EXPECT_EQ(registry.registrations().size(), 1u);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+l")});
    ASSERT_TRUE(spinUntil([&] { return !fired.empty(); }, 3000));
    EXPECT_EQ(fired, std::vector<Target>{Target::bindingWith(binding.id)});

    registry.unregisterAll();
    XCloseDisplay(other);
}

// Under XWayland a chord's key let go while a Wayland window has the keyboard sends the grab no
// release: the program heard the press, and the server has the key up.
TEST(HeldChordX11, AReleaseNeverHeardIsFoundInTheServersKeymapAndTheNextPressFires)
{
    X11HotKeys hotKeys;
    ASSERT_EQ(hotKeys.registerChord(Shortcut::make(37, {M::command, M::shift}), 7), 0);
    std::vector<std::uint32_t> pressed;
    hotKeys.onPressed = [&](std::uint32_t id) { pressed.push_back(id); };

    // A key held on the server is held: nothing lost.
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+l")});
    ASSERT_TRUE(spinUntil([&] { return pressed.size() == 1; }, 3000));
    EXPECT_TRUE(hotKeys.isHeld());
    EXPECT_FALSE(hotKeys.findLostRelease());
    EXPECT_TRUE(hotKeys.isHeld());
    xdotool({QStringLiteral("keyup"), QStringLiteral("l")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")});
    ASSERT_TRUE(spinUntil([&] { return !hotKeys.isHeld(); }, 3000));

    // The grab's press comes, and its release never does: the key is up on the server.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = XKeysymToKeycode(display, XK_l);
    press.root = press.event = DefaultRootWindow(display);
    press.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    press.time = 1;
    XCloseDisplay(display);
    qintptr result = 0;
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &press, &result));
    ASSERT_EQ(pressed.size(), 2u);
    ASSERT_TRUE(hotKeys.isHeld());
    EXPECT_TRUE(hotKeys.findLostRelease());
    EXPECT_FALSE(hotKeys.isHeld());
    EXPECT_FALSE(hotKeys.findLostRelease());

    // Let go, the next press is a press of its own, not a repeat of the key held before.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+l")});
    EXPECT_TRUE(spinUntil([&] { return pressed.size() == 3; }, 3000));
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{7, 7, 7}));
    hotKeys.unregisterChord(7);
}
