/*
 * Checks which key events a paste watcher counts and how it attaches to the keyboard. Events are
 * played through an in-memory key watcher, whose users count shows whether the watcher is
 * attached. Arming sets the callback that a paste runs, and disarming releases the keyboard.
 */
#include "clipboard/PasteWatcher.h"
#include "platform/memory/MemoryKeyWatcher.h"

#include <gtest/gtest.h>

using namespace qb;
using Event = KeyWatcher::Event;

namespace {

Event key(std::uint32_t keysym, std::uint32_t modifiers, KeyWatcher::Origin origin = KeyWatcher::Origin::device,
          Event::Kind kind = Event::Kind::keyPress)
{
    Event event;
    event.kind = kind;
    event.origin = origin;
    event.keysym = keysym;
    event.modifiers = modifiers;
    return event;
}

} // namespace

TEST(PasteWatcher, CountsCtrlVWithShiftOrAltOnlyOutsideOurWindows)
{
    MemoryKeyWatcher keys;
    bool ownActive = false;
    PasteWatcher watcher(keys, [&] { return ownActive; });
    int pastes = 0;
    ASSERT_TRUE(watcher.arm([&] { ++pastes; }));
    EXPECT_EQ(keys.users, 1);

    struct Case {
        Event event;
        bool paste;
    };
    const std::uint32_t ctrl = 0x100, shift = 0x200, alt = 0x800, super = 0x1000;
    // Ctrl+V counts with Shift or Alt added, and also when the event's origin is own. Super, a
    // missing Ctrl, another letter or a key release rules it out. That makes four pastes, the
    // total checked further down.
    for (const Case& c : {Case{key('v', ctrl), true}, Case{key('V', ctrl | shift), true},
                          Case{key('v', ctrl | alt), true}, Case{key('v', ctrl, KeyWatcher::Origin::own), true},
                          Case{key('v', ctrl | super), false}, Case{key('v', 0), false}, Case{key('c', ctrl), false},
                          Case{key('v', ctrl, KeyWatcher::Origin::device, Event::Kind::keyRelease), false}}) {
        const int before = pastes;
        keys.play(c.event);
        EXPECT_EQ(pastes - before, c.paste ? 1 : 0) << c.event.keysym << " " << c.event.modifiers;
    }

    ownActive = true;
    keys.play(key('v', ctrl));
    // Still four: the same chord is ignored while the predicate reports that one of our own
    // windows is active.
    EXPECT_EQ(pastes, 4);

    // Arming again replaces the callback and still watches once; disarming lets go.
    ownActive = false;
    int later = 0;
    ASSERT_TRUE(watcher.arm([&] { ++later; }));
    // Arming a second time must not attach twice, or one disarm would leave the keyboard watched.
    EXPECT_EQ(keys.users, 1);
    keys.play(key('v', ctrl));
    EXPECT_EQ(pastes, 4);
    EXPECT_EQ(later, 1);
    watcher.disarm();
    EXPECT_EQ(keys.users, 0);
    EXPECT_FALSE(watcher.isArmed());
}

TEST(PasteWatcher, AKeyboardThatCannotBeWatchedIsLoggedAndRefused)
{
    MemoryKeyWatcher keys;
    keys.canWatch = false;
    PasteWatcher watcher(keys);
    QStringList logged;
    // The message handler must be a lambda without captures to convert to a function pointer. It
    // can reach a static local without capturing it, so the list is passed through this pointer.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { sink->push_back(message); });
    EXPECT_FALSE(watcher.arm([] {}));
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{QStringLiteral("Quillbarrow: could not watch the keyboard for pastes")});
    EXPECT_FALSE(watcher.isArmed());
}
