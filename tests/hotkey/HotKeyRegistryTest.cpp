/*
 * Drives a HotKeyRegistry against an in-memory set of hot keys, so that registering, refusal and
 * presses can be checked without a desktop. A test hands the registry a table of chords and
 * targets, then compares what the fake holds in `registered` with what the registry reports.
 * Chords put into `refused` play another program's, until the test clears them. Presses and timed
 * retries come through the event loop, so the tests spin it before they look. Warnings collect in
 * one shared list, which a test clears before it counts.
 */
#include "hotkey/HotKeyRegistry.h"
#include "platform/memory/MemoryHotKeys.h"
#include "support/TestSupport.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <set>

using namespace qb;
using M = Shortcut::Modifier;
using Target = HotKeyManager::Target;

namespace {

// Lives outside the tests because a Qt message handler is a plain function and cannot capture a
// local list.
QStringList logged;

// Keeps messages of every type, so a debug line printed while it is installed would count as well.
void keepWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged.push_back(message);
}

// The ids alone show whether chords were registered anew: a second registration of the same chord
// gets a new number.
std::set<std::uint32_t> ids(const MemoryHotKeys& hotKeys)
{
    std::set<std::uint32_t> out;
    for (const auto& [id, chord] : hotKeys.registered)
        out.insert(id);
    return out;
}

// Command is shown as Ctrl and option as Alt, so this chord reads "Ctrl+Alt+C" in the messages
// below.
const Shortcut ctrlAltC = Shortcut::make(8, {M::command, M::option});
const Shortcut ctrlAltA = Shortcut::make(0, {M::command, M::option});
const Shortcut ctrlAltV = Shortcut::make(9, {M::command, M::option});
const Shortcut ctrlAltB = Shortcut::make(11, {M::command, M::option});

// The random id is drawn once, when the program starts, so `three` equals itself wherever it is
// applied. A table built again with a new id would count as changed.
const HotKeyManager::Table three{{ctrlAltC, Target::overlay()},
                                 {ctrlAltA, Target::collect()},
                                 {ctrlAltV, Target::bindingWith(QUuid::createUuid())}};

} // namespace

TEST(HotKeyRegistry, RegistersATableOnceAndAChangedOneWithFreshIds)
{
    MemoryHotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);

    registry.apply(three);
    // Registering the same table again would have moved the ids on to 4, 5 and 6.
    registry.apply(three);
    EXPECT_EQ(ids(hotKeys), (std::set<std::uint32_t>{1, 2, 3}));

    HotKeyManager::Table changed = three;
    changed.erase(ctrlAltV);
    changed.emplace(ctrlAltB, Target::bindingWith(QUuid::createUuid()));
    registry.apply(changed);
    // One chord of three was swapped, yet the two that stayed get new ids too: the whole table is
    // registered again.
    EXPECT_EQ(ids(hotKeys), (std::set<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(registry.applied(), changed);

    registry.apply({});
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_TRUE(registry.registrations().empty());
}

TEST(HotKeyRegistry, ATableAppliedWhileSuspendedWaitsForTheSuspensionToEnd)
{
    MemoryHotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);
    registry.apply(three);

    registry.suspend();
    // Suspensions are not counted: the single `resume` below ends both.
    registry.suspend();
    EXPECT_TRUE(registry.isSuspended());
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_FALSE(hotKeys.press(ctrlAltC));

    const HotKeyManager::Table one{{ctrlAltB, Target::overlay()}};
    // The table is kept but not registered; `resume` has to bring this one and not the three
    // chords from before.
    registry.apply(one);
    EXPECT_TRUE(hotKeys.registered.empty());

    registry.resume();
    EXPECT_FALSE(registry.isSuspended());
    ASSERT_EQ(hotKeys.registered.size(), 1u);
    EXPECT_EQ(hotKeys.registered.begin()->second, ctrlAltB);

    // Recording without any change brings the same chords back, under new ids.
    registry.suspend();
    registry.resume();
    // The three chords took 1 to 3 and the table applied while suspended took 4, so the same chord
    // comes back as 5.
    EXPECT_EQ(ids(hotKeys), (std::set<std::uint32_t>{5}));
}

TEST(HotKeyRegistry, ARefusedChordIsLoggedAndTheOthersStillWork)
{
    MemoryHotKeys hotKeys;
    hotKeys.refused.insert(ctrlAltC);
    HotKeyRegistry registry(hotKeys);
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    registry.apply(three);
    // The handler holds for the whole process, so it is put back before the checks print anything.
    qInstallMessageHandler(previous);

    // Comparing the whole list also shows that the two accepted chords log nothing.
    EXPECT_EQ(logged, QStringList{QStringLiteral("Quillbarrow: could not register Ctrl+Alt+C (status 10)")});
    EXPECT_EQ(hotKeys.registered.size(), 2u);
    EXPECT_EQ(registry.registrations().size(), 2u);
}

TEST(HotKeyRegistry, ARefusedChordIsToldUntilARegistrationTakesIt)
{
    MemoryHotKeys hotKeys;
    hotKeys.refused.insert(ctrlAltC);
    HotKeyRegistry registry(hotKeys);
    int changes = 0;
    QObject::connect(&registry.refused(), &RefusedChords::changed, [&] { ++changes; });
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    registry.apply(three);
    EXPECT_EQ(registry.refused().status(ctrlAltC), HotKeys::statusTaken);
    EXPECT_EQ(registry.refused().message(ctrlAltC),
              "Another program holds Ctrl+Alt+C, so it never reaches Quillbarrow — record another.");
    EXPECT_FALSE(registry.refused().message(ctrlAltA));
    EXPECT_EQ(changes, 1);

    // Recording a chord lets every chord go: what the desktop said stays meanwhile.
    registry.suspend();
    EXPECT_EQ(registry.refused().status(ctrlAltC), HotKeys::statusTaken);
    // The other program let it go; the registration that follows the recording takes it.
    hotKeys.refused.clear();
    registry.resume();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(registry.refused().status(ctrlAltC));
    // Suspending kept the refusal and so announced nothing; the one further signal comes from the
    // resume that cleared it.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hotKeys.registered.size(), 3u);
}

TEST(HotKeyRegistry, ARefusedChordIsAskedForAgainWhenItsPlaceIsShownUntilTaken)
{
    MemoryHotKeys hotKeys;
    hotKeys.refused.insert(ctrlAltC);
    // The timer is the default's half a minute: only being asked brings the chord here.
    HotKeyRegistry registry(hotKeys);
    std::vector<Target> fired;
    registry.onHotKey = [&](const Target& target) { fired.push_back(target); };
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    // A failed ASSERT returns from the test early, and without the guard the handler would stay
    // installed for the tests after it.
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });
    registry.apply(three);
    ASSERT_EQ(logged.size(), 1);

    // Still held: told as before, and not logged at every asking.
    registry.refused().askAgain();
    EXPECT_EQ(registry.refused().status(ctrlAltC), HotKeys::statusTaken);
    EXPECT_EQ(registry.registrations().size(), 2u);
    EXPECT_EQ(logged.size(), 1);

    // Asking while a chord is recorded takes nothing: every chord is let go meanwhile.
    hotKeys.refused.clear();
    registry.suspend();
    registry.refused().askAgain();
    EXPECT_TRUE(hotKeys.registered.empty());
    registry.resume();
    EXPECT_FALSE(registry.refused().status(ctrlAltC));

    // Held again by the other program, then let go: asking takes it, and it works.
    hotKeys.refused.insert(ctrlAltC);
    // The chord was already held by the registry, so it has to be let go and registered anew
    // before the refusal can show.
    registry.suspend();
    registry.resume();
    ASSERT_EQ(registry.refused().status(ctrlAltC), HotKeys::statusTaken);
    // Counted from here, so that the refusals and clearings above do not add to the number.
    int changes = 0;
    QObject::connect(&registry.refused(), &RefusedChords::changed, [&] { ++changes; });
    hotKeys.refused.clear();
    registry.refused().askAgain();
    EXPECT_FALSE(registry.refused().status(ctrlAltC));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(registry.registrations().size(), 3u);
    ASSERT_TRUE(hotKeys.press(ctrlAltC));
    ASSERT_TRUE(qbtest::spinUntil([&] { return !fired.empty(); }, 1000));
    EXPECT_EQ(fired, std::vector<Target>{Target::overlay()});
}

TEST(HotKeyRegistry, ARefusedChordIsAskedForAgainOnATimerUntilTaken)
{
    MemoryHotKeys hotKeys;
    hotKeys.refused.insert(ctrlAltC);
    // A retry every 20 ms instead of the default, so that the test can wait for several.
    HotKeyRegistry registry(hotKeys, std::chrono::milliseconds(20));
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });
    registry.apply(three);
    // Taken after the first registration, so the two further requests waited for can come only
    // from the timer.
    const int first = hotKeys.asked;
    ASSERT_TRUE(qbtest::spinUntil([&] { return hotKeys.asked >= first + 2; }, 3000));
    EXPECT_EQ(registry.refused().status(ctrlAltC), HotKeys::statusTaken);
    EXPECT_EQ(logged.size(), 1);

    hotKeys.refused.clear();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !registry.refused().status(ctrlAltC); }, 3000));
    EXPECT_EQ(hotKeys.registered.size(), 3u);
    EXPECT_EQ(registry.registrations().size(), 3u);

    // Letting every chord go (the program ends) forgets the refusals: nothing is asked for after.
    hotKeys.refused.insert(ctrlAltA);
    // Control, option and A were registered until now; only a new registration meets the refusal.
    registry.suspend();
    registry.resume();
    ASSERT_TRUE(registry.refused().status(ctrlAltA));
    registry.unregisterAll();
    EXPECT_FALSE(registry.refused().status(ctrlAltA));
    // The 100 ms that follow cover five intervals of 20 ms, so a timer still running would raise
    // the count.
    const int atTheEnd = hotKeys.asked;
    qbtest::spinFor(100);
    EXPECT_EQ(hotKeys.asked, atTheEnd);
    EXPECT_TRUE(hotKeys.registered.empty());
}

TEST(RefusedChords, AStatusOtherThanTakenIsToldWithItsNumber)
{
    RefusedChords refused;
    refused.set({{ctrlAltB, 2}});
    EXPECT_EQ(refused.message(ctrlAltB),
              "The desktop would not give Ctrl+Alt+B to Quillbarrow (status 2), so it does nothing — record another.");
}

TEST(HotKeyRegistry, APressReachesTheTargetOnALaterTurnUnlessTheChordWentMeanwhile)
{
    MemoryHotKeys hotKeys;
    HotKeyRegistry registry(hotKeys);
    std::vector<Target> fired;
    registry.onHotKey = [&](const Target& target) { fired.push_back(target); };
    registry.apply(three);

    ASSERT_TRUE(hotKeys.press(ctrlAltA));
    // The press is only queued at this point; calling the target from inside `press` would fail
    // here.
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(qbtest::spinUntil([&] { return !fired.empty(); }, 1000));
    EXPECT_EQ(fired, std::vector<Target>{Target::collect()});

    ASSERT_TRUE(hotKeys.press(ctrlAltC));
    // The press is already on its way when its chord goes, so the target has to be looked up on
    // delivery. The count stays at the one from the first press.
    registry.unregisterAll();
    qbtest::spinFor(50);
    EXPECT_EQ(fired.size(), 1u);
}
