/*
 * Plays made-up key events into a double-copy watcher and checks when two presses of a copy chord
 * count as one gesture. Events go through an in-memory key watcher, while the clock and the
 * question whether a window of ours is active are answered from the fixture's members, so no test
 * waits for real time. The watcher must be started with the state before it hears anything, and
 * from then on it follows the setting that turn changes.
 */
#include "store/StateFixture.h"

#include "clipboard/KeyboardDoubleCopyWatcher.h"
#include "platform/memory/MemoryKeyWatcher.h"

using namespace qb;
using namespace qbtest;
using Event = KeyWatcher::Event;

namespace {

// Keys are X keysyms, in which a Latin letter has its character code. The tests can therefore pass
// 'c' directly, and 'C' for the same key with Shift held.
constexpr std::uint32_t ctrl = 0x100, shift = 0x200, alt = 0x800;
constexpr std::uint32_t controlL = 0xffe3, shiftL = 0xffe1, insert = 0xff63;

// Sets no time, so the watcher falls back on the fixture's clock for such an event. Tests of the
// server's time fill it in themselves.
Event press(std::uint32_t keysym, std::uint32_t modifiers, KeyWatcher::Origin origin = KeyWatcher::Origin::device)
{
    Event event;
    event.origin = origin;
    event.keysym = keysym;
    event.modifiers = modifiers;
    return event;
}

Event release(std::uint32_t keysym, std::uint32_t modifiers)
{
    Event event = press(keysym, modifiers);
    event.kind = Event::Kind::keyRelease;
    return event;
}

// Works on its own copy, so the event passed in can be used again as a plain press.
Event repeated(Event event)
{
    event.repeat = true;
    return event;
}

class DoubleCopyWatcherTest : public StateTest {
protected:
    DoubleCopyWatcherTest()
    {
        watcher.onDoubleCopy = [this] { ++calls; };
    }

    // Changes one field of the current settings and hands the whole back through the state, which
    // is how a started watcher learns of it.
    void turn(bool on)
    {
        Settings settings = state->settings();
        settings.appendOnDoubleCopy = on;
        state->setSettings(settings);
    }

    MemoryKeyWatcher keys;
    bool ownActive = false;
    qint64 now = 1000;
    // Both functions read the members at each call, so a test can change them between two events.
    // The members stand before the watcher, and so outlive it.
    KeyboardDoubleCopyWatcher watcher{keys, [this] { return ownActive; }, [this] { return now; }};
    int calls = 0;
};

} // namespace

TEST_F(DoubleCopyWatcherTest, TwoPressesOfOneCopyChordWithinHalfASecondCallOnce)
{
    turn(true);
    watcher.start(*state);
    ASSERT_TRUE(watcher.isWatching());

    // Times are in milliseconds from the start of the case.
    struct Step {
        qint64 at;
        Event event;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int calls;
    };
    const Event ctrlC = press('c', ctrl);
    // The limit of 500 ms is included. With presses at 0, 600 and 900, the second is 600 ms late
    // and becomes a first press itself; the third follows it by 300 ms and completes the pair,
    // giving one call. A completed pair is used up, so three presses give one call and four give
    // two.
    const std::vector<Case> cases{
        {"0.4 s apart", {{0, ctrlC}, {400, ctrlC}}, 1},
        {"exactly 0.5 s apart", {{0, ctrlC}, {500, ctrlC}}, 1},
        {"0.6 s apart", {{0, ctrlC}, {600, ctrlC}}, 0},
        {"0.6 s, then 0.3 s: the late press begins anew", {{0, ctrlC}, {600, ctrlC}, {900, ctrlC}}, 1},
        {"Ctrl released between", {{0, ctrlC}, {100, release(controlL, ctrl)}, {200, ctrlC}}, 0},
        {"C released between", {{0, ctrlC}, {100, release('c', ctrl)}, {200, ctrlC}}, 1},
        {"Ctrl+X between", {{0, ctrlC}, {100, press('x', ctrl)}, {200, ctrlC}}, 0},
        {"Shift pressed between", {{0, ctrlC}, {100, press(shiftL, ctrl)}, {200, press('C', ctrl | shift)}}, 0},
        {"Shift pressed, then Ctrl+Shift+C twice", {{0, press(shiftL, ctrl)}, {50, press('C', ctrl | shift)},
                                                    {300, press('C', ctrl | shift)}}, 1},
        {"Ctrl+Insert twice", {{0, press(insert, ctrl)}, {300, press(insert, ctrl)}}, 1},
        {"Ctrl+Alt+C twice", {{0, press('c', ctrl | alt)}, {300, press('c', ctrl | alt)}}, 0},
        {"C alone twice", {{0, press('c', 0)}, {300, press('c', 0)}}, 0},
        {"auto-repeat neither counts nor resets", {{0, ctrlC}, {200, repeated(ctrlC)}, {300, repeated(ctrlC)}, {400, ctrlC}}, 1},
        {"three presses: the third begins a new gesture", {{0, ctrlC}, {100, ctrlC}, {200, ctrlC}}, 1},
        {"four presses: two double copies", {{0, ctrlC}, {100, ctrlC}, {200, ctrlC}, {300, ctrlC}}, 2},
        {"our own keys never count", {{0, ctrlC}, {100, press('c', ctrl, KeyWatcher::Origin::own)}}, 0},
        {"our own keys never reset", {{0, ctrlC}, {100, press('v', ctrl, KeyWatcher::Origin::own)}, {200, ctrlC}}, 1},
        {"another program's synthetic keys count", {{0, press('c', ctrl, KeyWatcher::Origin::synthetic)},
                                                    {200, press('c', ctrl, KeyWatcher::Origin::synthetic)}}, 1},
    };
    for (const Case& c : cases) {
        // Each case begins with Ctrl let go, which forgets any first press.
        keys.play(release(controlL, ctrl));
        // Moves the clock well past the half second too, so no press can pair with one from the
        // case before.
        now += 10'000;
        const qint64 start = now;
        calls = 0;
        for (const Step& step : c.steps) {
            now = start + step.at;
            keys.play(step.event);
        }
        EXPECT_EQ(calls, c.calls) << c.what;
    }

    // The server's time of each press decides when it is known, not when it was handled.
    keys.play(release(controlL, ctrl));
    calls = 0;
    // The fixture's clock stands still during this loop. Judged by it, the four presses would make
    // two pairs; only the times in the events give one.
    for (const std::uint32_t at : {4'294'967'000u, 200u, 10'000u, 10'600u}) {
        Event event = ctrlC;
        event.time = at;
        keys.play(event);
    }
    // 0xFFFFFD18 and 200 are 496 ms apart across the wrap; 10,000 and 10,600 are 600 ms apart.
    EXPECT_EQ(calls, 1);

    // While one of our windows is active, nothing counts.
    keys.play(release(controlL, ctrl));
    calls = 0;
    // Set after the watcher was started, so it has to ask at the time of the press.
    ownActive = true;
    keys.play(ctrlC);
    keys.play(ctrlC);
    EXPECT_EQ(calls, 0);
}

// The copy road holds the first press's copy back until it hears how the gesture ends: every
// first press is followed by a double copy or by its abandonment, never by both or neither.
TEST_F(DoubleCopyWatcherTest, EveryFirstPressEndsInADoubleCopyOrIsAbandoned)
{
    QStringList told;
    watcher.onDoubleCopy = [&] { told.append(QStringLiteral("double")); };
    watcher.onFirstPress = [&](std::uint32_t at) { told.append(QStringLiteral("first %1").arg(at)); };
    watcher.onAbandoned = [&] { told.append(QStringLiteral("abandoned")); };
    turn(true);
    watcher.start(*state);
    // Hides the constant of the outer test's kind with a press that carries a given time, which
    // the first-press callback reports back.
    const auto ctrlC = [](std::uint32_t at) {
        Event event = press('c', ctrl);
        event.time = at;
        return event;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        QStringList told;
    };
    // In the first case Ctrl is let go after the pair is complete, and nothing more is told. In
    // the late case the old press is abandoned before the new one is announced. The last case has
    // to stay last, because the check after the loop needs its unfinished gesture.
    const std::vector<Case> cases{
        {"a double copy", {ctrlC(100), ctrlC(300), release(controlL, 0)}, {"first 100", "double"}},
        {"Ctrl let go", {ctrlC(100), release('c', ctrl), release(controlL, 0)}, {"first 100", "abandoned"}},
        {"another key", {ctrlC(100), press('v', ctrl)}, {"first 100", "abandoned"}},
        {"too late", {ctrlC(100), ctrlC(700)}, {"first 100", "abandoned", "first 700"}},
        {"under way", {ctrlC(100), release('c', ctrl), repeated(ctrlC(150))}, {"first 100"}},
    };
    for (const Case& c : cases) {
        // Ends whatever the case before left open. The list is cleared after this, not before, so
        // that the abandonment it may cause is not counted for the next case.
        keys.play(release(controlL, 0));
        told.clear();
        for (const Event& event : c.events)
            keys.play(event);
        EXPECT_EQ(told, c.told) << c.what;
    }
    // Watching stops with the last case's gesture under way.
    told.clear();
    watcher.stopWatching();
    EXPECT_EQ(told, QStringList{"abandoned"});
}

// Watching is tried only while the setting is on. A refusal is logged and signalled once, and does
// not come up again for unrelated settings.
TEST_F(DoubleCopyWatcherTest, FollowsTheSettingAndReportsARefusedWatch)
{
    QStringList logged;
    // Qt takes a plain function pointer as message handler, so the lambda can capture nothing and
    // reaches the local list through this static pointer.
    static QStringList* log = nullptr;
    log = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (log)
            log->append(m);
    });
    int troubleChanges = 0;
    QObject::connect(&watcher, &DoubleCopyWatcher::troubleChanged, [&] { ++troubleChanges; });

    // Off: nothing watched, no trouble, even where the keyboard cannot be watched.
    keys.canWatch = false;
    watcher.start(*state);
    EXPECT_EQ(keys.users, 0);
    EXPECT_EQ(watcher.trouble(), std::nullopt);

    turn(true);
    EXPECT_EQ(watcher.trouble(), DoubleCopyWatcher::Trouble::tapRefused);
    EXPECT_EQ(logged, QStringList{QStringLiteral("Quillbarrow: could not watch the keyboard for Ctrl+C Ctrl+C")});
    // Another setting changing tries nothing again and says nothing again.
    Settings settings = state->settings();
    // Flipped rather than set, so that the settings really differ whatever the default is.
    settings.automaticallyPaste = !settings.automaticallyPaste;
    state->setSettings(settings);
    EXPECT_EQ(logged.size(), 1);
    EXPECT_EQ(troubleChanges, 1);

    // Retried once the keyboard can be watched: the trouble goes.
    keys.canWatch = true;
    watcher.stopWatching();
    watcher.startWatching();
    EXPECT_EQ(watcher.trouble(), std::nullopt);
    EXPECT_EQ(keys.users, 1);
    // Leaves a first press open on purpose. If it survived switching off and on, the single press
    // after that would complete a pair and the count would be 1 instead of 0.
    keys.play(press('c', ctrl));

    // Off: the keyboard let go and the first press forgotten.
    turn(false);
    EXPECT_EQ(keys.users, 0);
    EXPECT_FALSE(watcher.isWatching());
    turn(true);
    keys.play(press('c', ctrl));
    EXPECT_EQ(calls, 0);
    keys.play(press('c', ctrl));
    EXPECT_EQ(calls, 1);

    // The pointer is cleared before the local list goes out of scope, and the former handler is
    // put back for the tests that follow. The checks above are all EXPECT, which carry on after a
    // failure, so this point is still reached.
    log = nullptr;
    qInstallMessageHandler(previous);
}
