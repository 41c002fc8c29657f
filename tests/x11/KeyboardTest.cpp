#include "LineEdit.h"
#include "X11Processes.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/PasteQueue.h"
#include "clipboard/PasteWatcher.h"
#include "clipboard/Paster.h"
#include "hotkey/HotKeyRegistry.h"
#include "models/KeyCodes.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11KeyWatcher.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "support/RecordingNotices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace qb;
using namespace qbtest;
using M = Shortcut::Modifier;
using Target = HotKeyManager::Target;

namespace {

QStringList logged;

void keepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged.push_back(message);
}

const Shortcut ctrlAltC = Shortcut::make(8, {M::command, M::option});

} // namespace

TEST(HotKeysX11, ChordsFireWithEitherLockAndAChordHeldElsewhereIsLogged)
{
    // Another client takes Ctrl+Alt+B first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_b), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    X11HotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);
    std::vector<Target> fired;
    registry.onHotKey = [&](const Target& target) { fired.push_back(target); };
    const QUuid binding = QUuid::createUuid();
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    registry.apply({{ctrlAltC, Target::overlay()},
                    {Shortcut::make(11, {M::command, M::option}), Target::collect()},
                    {Shortcut::make(9, {M::command, M::option}), Target::bindingWith(binding)}});
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{QStringLiteral("Quillbarrow: could not register Ctrl+Alt+B (status 10)")});
    EXPECT_EQ(registry.registrations().size(), 2u);

    const auto press = [&](const QString& keys, std::size_t expected) {
        xdotool({"key", keys});
        return spinUntil([&] { return fired.size() >= expected; }, 3000);
    };
    ASSERT_TRUE(press("ctrl+alt+c", 1));
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        xdotool({"key", lock});
        EXPECT_TRUE(press("ctrl+alt+c", fired.size() + 1)) << lock;
        xdotool({"key", lock});
    }
    EXPECT_EQ(fired, std::vector<Target>(3, Target::overlay()));

    // Neither a chord with a modifier less nor one with a modifier more: the binding's chord,
    // pressed after them, is the next to fire.
    xdotool({"key", "ctrl+c"});
    xdotool({"key", "ctrl+alt+shift+c"});
    ASSERT_TRUE(press("ctrl+alt+v", 4));
    EXPECT_EQ(fired.back(), Target::bindingWith(binding));
    EXPECT_EQ(fired.size(), 4u);

    // Suspended while a chord is recorded: the chord reaches whatever is in front instead.
    registry.suspend();
    xdotool({"key", "ctrl+alt+c"});
    registry.resume();
    ASSERT_TRUE(press("ctrl+alt+v", 5));
    EXPECT_EQ(fired.back(), Target::bindingWith(binding));

    registry.unregisterAll();
    XCloseDisplay(other);
}

TEST(HotKeysX11, TheChordsAndThePasteKeyFollowTheKeyboardLayout)
{
    QB_NEEDS_TOOL(!QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty(),
                  "setxkbmap sets another layout");
    const auto setxkbmap = [](const QStringList& arguments) {
        X11Processes processes;
        return processes.run(QStringLiteral("setxkbmap"), arguments);
    };
    // The layout is the display's, shared with the tests after this one: it is put back as found.
    QStringList before{QStringLiteral("-option"), QString()};
    for (const QString& line : QString::fromUtf8(setxkbmap({QStringLiteral("-query")})).split(u'\n')) {
        const QString field = line.section(u':', 0, 0);
        const QString value = line.section(u':', 1).trimmed();
        if (field == QLatin1String("options"))
            before << QStringLiteral("-option") << value;
        else if (field == QLatin1String("model") || field == QLatin1String("layout") || field == QLatin1String("variant"))
            before << u'-' + field << value;
    }
    ASSERT_TRUE(before.contains(QStringLiteral("-layout"))) << before.join(' ').toStdString();
    const auto restore = qScopeGuard([&] { setxkbmap(before); });

    // Both made before the layout changes, as the running program's are.
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true)) << edit.lines.join('\n').toStdString();
    X11KeySynthesizer keys;
    ASSERT_TRUE(keys.available());
    X11HotKeys hotKeys;
    std::vector<std::uint32_t> fired;
    hotKeys.onPressed = [&](std::uint32_t id) { fired.push_back(id); };
    ASSERT_EQ(hotKeys.registerChord(Shortcut::make(*keyCodes::keyCode('z'), {M::command, M::option}), 7), 0);
    // The new map reaches this program as an event a moment after setxkbmap ends; until then a
    // press may still go to the old key, so the chord is pressed again until it arrives.
    const auto firesAgain = [&] {
        const std::size_t was = fired.size();
        return spinUntil(
            [&] {
                xdotool({"key", "ctrl+alt+z"});
                return spinUntil([&] { return fired.size() > was; }, 300);
            },
            5000);
    };

    // Dvorak moves every letter: Z to where a US layout has a slash, V to its full stop, and
    // puts a semicolon where Z was and K where V was.
    setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")});
    ASSERT_TRUE(firesAgain());
    // The key that typed Z before is no chord now: the press after it is the next to arrive.
    const std::size_t onZ = fired.size();
    xdotool({"key", "ctrl+alt+semicolon"});
    xdotool({"key", "ctrl+alt+z"});
    // Events arrive in the order pressed, so a chord on the old key would be here by now.
    ASSERT_TRUE(spinUntil([&] { return fired.size() > onZ; }, 3000));
    EXPECT_EQ(fired.size(), onZ + 1);
    // The paste chord is pressed on the key that types V now, not on the one that did.
    keys.pressPaste(KeySynthesizer::PasteChord::controlV);
    EXPECT_TRUE(edit.waitFor(QStringLiteral("key Ctrl+V"))) << edit.lines.join('\n').toStdString();
    EXPECT_FALSE(edit.lines.contains(QStringLiteral("key Ctrl+K"))) << edit.lines.join('\n').toStdString();

    setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QString()});
    EXPECT_TRUE(firesAgain());
    EXPECT_EQ(fired, std::vector<std::uint32_t>(fired.size(), 7u));
    hotKeys.unregisterChord(7);
}

TEST(TypingX11, ReplaceTypesAnyUnicodeAndTheWatcherTellsOurKeysFromOthers)
{
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true)) << edit.lines.join('\n').toStdString();

    X11KeySynthesizer keys;
    ASSERT_TRUE(keys.available());
    X11KeyWatcher watcher([&] { return keys.clientBase(); });
    ASSERT_TRUE(watcher.watch());
    std::vector<KeyWatcher::Event> presses;
    QObject::connect(&watcher, &KeyWatcher::keyEvent, [&](const KeyWatcher::Event& event) {
        if (event.kind == KeyWatcher::Event::Kind::keyPress)
            presses.push_back(event);
    });
    Paster paster({keys});

    int completions = 0;
    paster.replace(0, QStringLiteral("abc"), [&](const Paster::Replaced&) { ++completions; });
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text abc")));
    const QString replaced = QStringLiteral("héllo ✓ 日本");
    paster.replace(3, replaced, [&](const Paster::Replaced&) { ++completions; });
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text ") + replaced)) << edit.lines.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return completions == 2; }));
    EXPECT_EQ(edit.text(), replaced);

    // Every key typed so far was ours, and each typing key named its character.
    ASSERT_TRUE(spinUntil([&] { return presses.size() >= 3 + 3 + std::size_t(replaced.toUcs4().size()); })) << presses.size();
    QString typed;
    for (const KeyWatcher::Event& event : presses) {
        EXPECT_EQ(event.origin, KeyWatcher::Origin::own) << event.keycode;
        typed += event.text;
    }
    EXPECT_EQ(typed, QStringLiteral("abc") + replaced);

    // Nothing to erase or type: no key at all, and the completion still comes.
    const std::size_t before = presses.size();
    paster.replace(0, QString(), [&](const Paster::Replaced&) { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions == 3; }));

    xdotool({"type", "xy"});
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text ") + replaced + QStringLiteral("xy")));
    ASSERT_TRUE(spinUntil([&] { return presses.size() >= before + 2; }));
    ASSERT_EQ(presses.size(), before + 2);
    for (std::size_t i = before; i < presses.size(); ++i)
        EXPECT_EQ(presses[i].origin, KeyWatcher::Origin::synthetic);
    EXPECT_EQ(presses[before].text + presses[before + 1].text, QStringLiteral("xy"));
    watcher.unwatch();
}

TEST(TypingX11, AnApplicationThatReadsItsKeysLateStillGetsEveryCharacter)
{
    // A busy application reads its keys long after they were sent, and looks each key's symbol
    // up in the keyboard map as it is then: a character typed through a spare key must still
    // be on it. The field is stopped for the whole typing, the latest it can read.
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true)) << edit.lines.join('\n').toStdString();
    X11KeySynthesizer keys;
    ASSERT_TRUE(keys.available());
    Paster paster({keys});

    ::kill(pid_t(edit.process.processId()), SIGSTOP);
    bool done = false;
    const QString typed = QStringLiteral("日本 ✓ é");
    paster.replace(0, typed, [&](const Paster::Replaced&) { done = true; });
    const bool finished = spinUntil([&] { return done; });
    ::kill(pid_t(edit.process.processId()), SIGCONT);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text ") + typed)) << edit.lines.join('\n').toStdString();
}

namespace {

/// Presses or lets go a key on a keyboard of the display other than XTest's, as a person's
/// keyboard would: Xvfb's own, reached through XInput's device requests.
class DeviceKeyboard {
public:
    DeviceKeyboard()
    {
        if (!m_display)
            return;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
        for (int i = 0; i < count && !m_device; ++i)
            if (devices[i].use == XISlaveKeyboard && !QByteArray(devices[i].name).contains("XTEST"))
                m_device = XOpenDevice(m_display, XID(devices[i].deviceid));
        XIFreeDeviceInfo(devices);
    }
    ~DeviceKeyboard()
    {
        if (m_device)
            XCloseDevice(m_display, m_device);
        if (m_display)
            XCloseDisplay(m_display);
    }
    [[nodiscard]] bool available() const { return m_device != nullptr; }
    void key(KeySym keysym, bool down)
    {
        XTestFakeDeviceKeyEvent(m_display, m_device, XKeysymToKeycode(m_display, keysym), down, nullptr, 0, CurrentTime);
        XSync(m_display, False);
    }
    void setAutoRepeat(bool on)
    {
        XKeyboardControl control{};
        control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
        XChangeKeyboardControl(m_display, KBAutoRepeatMode, &control);
        XSync(m_display, False);
    }
    /// Whether the core keyboard holds the key down.
    [[nodiscard]] bool isDown(KeySym keysym)
    {
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        return keys[code / 8] & (1 << (code % 8));
    }

private:
    Display* m_display = XOpenDisplay(nullptr);
    XDevice* m_device = nullptr;
};

/// Ends the test program with a failure once `ms` pass before it is gone: a key sent while the
/// synthesizer holds the server would wait for it without end, and take the suite's time-out and
/// every test after it along.
class Watchdog {
public:
    Watchdog(int ms, std::string what)
        : m_thread([this, ms, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_gone; })) {
                  std::fprintf(stderr, "%s: not done within %d ms, the X server is held\n", what.c_str(), ms);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_gone = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_gone = false;
    std::thread m_thread;
};

} // namespace

// A key already down when the typing takes the keyboards and let go while they are held: its
// release came to the typing, not to the core keyboard, which would hold the key down for good
// and make the next paste wait for it. Through a person's keyboard and through XTest alike.
TEST(TypingX11, AKeyLetGoWhileTheKeyboardsAreHeldIsUpAfterTheTyping)
{
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true)) << edit.lines.join('\n').toStdString();
    X11KeySynthesizer keys;
    ASSERT_TRUE(keys.available());
    DeviceKeyboard keyboard;
    ASSERT_TRUE(keyboard.available());
    // Held for as long as the field takes to answer, the key would repeat.
    keyboard.setAutoRepeat(false);
    const auto repeatAgain = qScopeGuard([&] { keyboard.setAutoRepeat(true); });

    QString expected;
    struct Case {
        const char* what;
        std::function<void(bool)> key;
    };
    const std::vector<Case> cases{
        {"a person's keyboard", [&](bool down) { keyboard.key(XK_x, down); }},
        {"another program's keys", [&](bool down) { xdotool({down ? "keydown" : "keyup", "x"}); }},
    };
    for (const Case& c : cases) {
        c.key(true);
        expected += u'x';
        ASSERT_TRUE(edit.waitFor(QStringLiteral("text ") + expected)) << c.what;
        const Watchdog watchdog(scaledTimeout(20000), c.what);
        keys.beginTyping();
        keys.markHeld();
        c.key(false);
        keys.typeCharacter(U'a');
        keys.finishTyping();
        expected += u'a';
        EXPECT_TRUE(edit.waitFor(QStringLiteral("text ") + expected)) << c.what << ": " << edit.text().toStdString();
        EXPECT_FALSE(keyboard.isDown(XK_x)) << c.what;
        EXPECT_FALSE(keys.isKeyHeld()) << c.what;
    }
    // Nothing typed twice.
    EXPECT_EQ(edit.text(), expected);
}

TEST(PasteWatcherX11WithWindowManager, CtrlVInAnotherApplicationIsAPasteOursToo)
{
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true));
    X11KeySynthesizer keys;
    X11KeyWatcher watcher([&] { return keys.clientBase(); });
    PasteWatcher pastes(watcher);
    int seen = 0;
    ASSERT_TRUE(pastes.arm([&] { ++seen; }));

    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(spinUntil([&] { return seen == 1; }));
    // Super held is no paste; Shift is; so the next paste is the second.
    xdotool({"key", "ctrl+super+v"});
    xdotool({"key", "ctrl+shift+v"});
    ASSERT_TRUE(spinUntil([&] { return seen == 2; }));
    keys.pressPaste(KeySynthesizer::PasteChord::controlV);
    ASSERT_TRUE(spinUntil([&] { return seen == 3; }));
    ASSERT_TRUE(edit.waitFor(QStringLiteral("key Ctrl+V")));

    // In one of our own windows Ctrl+V is no paste into another application.
    QLineEdit ours;
    ours.show();
    ours.activateWindow();
    ASSERT_TRUE(spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    ours.setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("ours"));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(spinUntil([&] { return ours.text() == QStringLiteral("ours"); }));
    // The case itself: no paste is counted within a while, which is waited out (scaled).
    spinFor(scaledTimeout(100));
    EXPECT_EQ(seen, 3);

    pastes.disarm();
    EXPECT_FALSE(pastes.isArmed());
    // No later program waits on this one for the clipboard.
    QGuiApplication::clipboard()->clear();
}

TEST(PasterX11WithWindowManager, PasteActivatesTheApplicationAndPressesItsPasteChord)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    // The terminal is named by its window class where no desktop file claims it, and by the
    // desktop file's id where one does, as Konsole's own does: a terminal either way.
    QTemporaryDir apps;
    ASSERT_TRUE(writeFile(apps.filePath(QStringLiteral("org.kde.konsole.desktop")),
                          "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\nStartupWMClass=konsole\n"));
    X11Workspace byClass(std::make_unique<DesktopEntries>(QStringList{}));
    X11Workspace byDesktopFile(std::make_unique<DesktopEntries>(QStringList{apps.path()}));
    X11KeySynthesizer keys;
    int sounds = 0;
    Paster pasterByClass({keys, &byClass, [&] { ++sounds; }});
    Paster pasterByDesktopFile({keys, &byDesktopFile, [&] { ++sounds; }});

    LineEdit editor({"--class", "quillbarrow-test-editor", "QuillbarrowTestEditor"});
    ASSERT_TRUE(editor.waitFor(QStringLiteral("focused "), true));
    ASSERT_TRUE(spinUntil([&] { return byClass.activeApplication().has_value(); }));
    const Workspace::Application editorApp = *byClass.activeApplication();

    // A terminal comes to the front; the paste goes back to the editor, with Ctrl+V.
    LineEdit terminal({"--class", "konsole", "konsole"});
    ASSERT_TRUE(terminal.waitFor(QStringLiteral("focused "), true));
    // Each asked once: the active window may change between two questions.
    const auto activeIs = [](const X11Workspace& workspace, const QString& identifier) {
        std::optional<Workspace::Application> active;
        EXPECT_TRUE(spinUntil([&] {
            active = workspace.activeApplication();
            return active && active->identifier == identifier;
        })) << (active ? active->identifier.toStdString() : std::string("none active"));
        return active.value_or(Workspace::Application{});
    };
    const Workspace::Application terminalByClass = activeIs(byClass, QStringLiteral("konsole"));
    const Workspace::Application terminalByDesktopFile = activeIs(byDesktopFile, QStringLiteral("org.kde.konsole"));
    ASSERT_FALSE(HasFailure());

    pasterByClass.paste(editorApp);
    EXPECT_EQ(sounds, 1);
    ASSERT_TRUE(editor.waitFor(QStringLiteral("text hello"))) << editor.lines.join('\n').toStdString();
    EXPECT_TRUE(editor.waitFor(QStringLiteral("key Ctrl+V")));

    const auto shiftPastes = [&] {
        terminal.read();
        return terminal.lines.count(QStringLiteral("key Ctrl+Shift+V"));
    };
    pasterByClass.paste(terminalByClass);
    EXPECT_TRUE(spinUntil([&] { return shiftPastes() == 1; }, 10000)) << terminal.lines.join('\n').toStdString();
    pasterByDesktopFile.paste(terminalByDesktopFile);
    EXPECT_TRUE(spinUntil([&] { return shiftPastes() == 2; }, 10000)) << terminal.lines.join('\n').toStdString();
    EXPECT_FALSE(terminal.lines.contains(QStringLiteral("key Ctrl+V"))) << terminal.lines.join('\n').toStdString();
    QGuiApplication::clipboard()->clear();
}

TEST(PasterX11WithWindowManager, AStockXtermGetsTheChosenTextThroughThePrimarySelection)
{
    // xterm binds no key to the clipboard: Ctrl+Shift+V reaches its program as a ^V.
    X11Pasteboard pasteboard;
    X11Workspace workspace(std::make_unique<DesktopEntries>(QStringList{}));
    X11KeySynthesizer keys;
    Paster paster({keys, &workspace, nullptr, &pasteboard});
    // What the terminal's program reads, byte for byte, as soon as it comes.
    QTemporaryDir folder;
    const QString received = folder.filePath(QStringLiteral("received"));
    X11Processes processes;
    processes.start(QStringLiteral("env"), {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("xterm"), QStringLiteral("-fa"),
                                            QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-e"), QStringLiteral("sh"),
                                            QStringLiteral("-c"),
                                            QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(received)});
    // Something the user selected there before: the paste must not bring it back.
    QGuiApplication::clipboard()->setText(QStringLiteral("selected earlier"), QClipboard::Selection);
    std::optional<Workspace::Application> terminal;
    ASSERT_TRUE(spinUntil([&] {
        terminal = workspace.activeApplication();
        return terminal && terminal->identifier == QStringLiteral("XTerm") && QFile::exists(received);
    })) << (terminal ? terminal->identifier.toStdString() : std::string("none active"));

    const QString chosen = QStringLiteral("échoué | 日本 $HOME");
    ASSERT_TRUE(pasteboard.writeText(chosen));
    paster.paste(terminal);
    EXPECT_TRUE(spinUntil([&] { return readFile(received) == chosen.toUtf8(); }, 10000)) << readFile(received).toStdString();
    // The clipboard still holds the choice, for the next paste anywhere.
    EXPECT_EQ(pasteboard.text(), chosen);
    leaveClipboardEmpty(pasteboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
}

TEST(HotKeysX11WithWindowManager, WhileAChordIsRecordedItReachesTheRecorderAndFiresNothing)
{
    X11HotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);
    int fired = 0;
    registry.onHotKey = [&](const Target&) { ++fired; };
    registry.apply({{ctrlAltC, Target::overlay()}});
    ShortcutRecorder::setSuspension(&registry);

    ShortcutRecorder recorder(std::nullopt, nullptr);
    std::optional<Shortcut> recorded;
    QObject::connect(&recorder, &ShortcutRecorder::recorded, [&](const Shortcut& chord) { recorded = chord; });
    recorder.show();
    recorder.activateWindow();
    ASSERT_TRUE(spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    // With one of our own windows in front the chord fires all the same.
    xdotool({"key", "ctrl+alt+c"});
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));
    recorder.startRecording();
    EXPECT_TRUE(registry.isSuspended());

    xdotool({"key", "ctrl+alt+c"});
    ASSERT_TRUE(spinUntil([&] { return recorded.has_value(); }));
    EXPECT_EQ(*recorded, ctrlAltC);
    EXPECT_FALSE(registry.isSuspended());
    // The case itself: the recorded chord fires nothing within a while, which is waited out (scaled).
    spinFor(scaledTimeout(100));
    EXPECT_EQ(fired, 1);

    // Recording over, the chord fires again.
    recorder.hide();
    xdotool({"key", "ctrl+alt+c"});
    EXPECT_TRUE(spinUntil([&] { return fired == 2; }));
    ShortcutRecorder::setSuspension(nullptr);
}

TEST(PasteQueueX11WithWindowManager, AnApplicationThatReadsItsPasteLateGetsTheElementItPasted)
{
    // The field is stopped when its paste key goes down, so it asks for the clipboard well
    // after the quarter of a second the next element otherwise waits.
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true));
    QTemporaryDir folder;
    ImageStore images(folder.path());
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor(pasteboard, images);
    X11KeyWatcher watcher([] { return 0u; });
    PasteWatcher pastes(watcher);
    PasteQueue queue(monitor, pastes, nullptr);

    ASSERT_TRUE(queue.begin(ListValue{{"one", "two"}}));
    ::kill(pid_t(edit.process.processId()), SIGSTOP);
    xdotool({"key", "ctrl+v"});
    const bool stepWaits = spinUntil([&] { return queue.isStepPending(); });
    // The case itself: the field stays stopped well past the step's delay (scaled, so the queue's
    // timer has fired by then on a slow build too).
    spinFor(scaledTimeout(4 * PasteQueue::stepDelayMs));
    ::kill(pid_t(edit.process.processId()), SIGCONT);
    ASSERT_TRUE(stepWaits);
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text one"))) << edit.lines.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return !queue.isStepPending(); }));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("two"));
    leaveClipboardEmpty(pasteboard);
}

TEST(PasteQueueX11WithWindowManager, AListOfThreeStepsWithTwoPastesIntoAnotherApplication)
{
    // A window of ours had the focus and closed as the user went back to work: Qt may go on
    // calling the program active, which must not keep the pastes from counting.
    {
        QLineEdit ours;
        ours.show();
        ours.activateWindow();
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true));
    QTemporaryDir folder;
    ImageStore images(folder.path());
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor(pasteboard, images);
    X11KeySynthesizer keys;
    X11KeyWatcher watcher([&] { return keys.clientBase(); });
    PasteWatcher pastes(watcher);
    auto notices = std::make_shared<RecordingNotices>();
    PasteQueue queue(monitor, pastes, notices);

    ASSERT_TRUE(queue.begin(ListValue{{"one", "two", "three"}}));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text one")));
    ASSERT_TRUE(spinUntil([&] { return notices->shown.size() == 1; }));
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Item 2 of 3 on the clipboard", Notices::Tone::plain, 1.2}));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text onetwo")));
    ASSERT_TRUE(spinUntil([&] { return notices->shown.size() == 2; })) << notices->shown.size();
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Item 3 of 3 — the last", Notices::Tone::plain, 1.2}));
    EXPECT_FALSE(pastes.isArmed());
    EXPECT_FALSE(queue.progress());
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(edit.waitFor(QStringLiteral("text onetwothree")));
    leaveClipboardEmpty(pasteboard);
}
