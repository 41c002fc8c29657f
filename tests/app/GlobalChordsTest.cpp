/*
 * Checks which chords the settings register globally and what happens when one is pressed.
 * GlobalChords::table turns Settings into a map from chord to target, and perform turns a target
 * into a call on the overlay, the collector or the shortcut runner. The fakes record those calls
 * as strings and count registrations. A target for a binding carries the binding's id and not its
 * action, so the action is looked up in the state at the time of the press.
 */
#include "app/GlobalChords.h"
#include "store/AppState.h"

#include "AppFakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qb;
using Target = HotKeyManager::Target;
using Modifier = Shortcut::Modifier;

namespace {

const Shortcut overlayChord = Shortcut::overlayDefault();
const Shortcut collectChord = Shortcut::collectDefault();
const Shortcut chordB = Shortcut::make(11, {Modifier::command, Modifier::option});
const Shortcut chordX = Shortcut::make(7, {Modifier::control});
// Created anew on each run; the tests compare them with each other and never with a fixed value.
const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();

// Builds a binding that runs a keyword, valid by default, so a case names just what it changes.
// Passing nullopt leaves it without a chord.
ShortcutBinding binding(const QUuid& id, std::optional<Shortcut> chord, QString keyword = QStringLiteral("upper"),
                        ShortcutBinding::Scope scope = ShortcutBinding::Scope::everywhere)
{
    ShortcutBinding made;
    made.id = id;
    made.shortcut = chord;
    made.keyword = std::move(keyword);
    made.scope = scope;
    return made;
}

// The keyword is left empty, so what the binding runs can come from its command alone.
ShortcutBinding commandBinding(const QUuid& id, Shortcut chord, QString command)
{
    ShortcutBinding made = binding(id, chord, {});
    made.kind = ShortcutBinding::Kind::command;
    made.command = std::move(command);
    return made;
}

} // namespace

// Each case compares the whole table, so a chord registered by mistake fails as surely as a
// missing one. Precedence runs from the overlay to gathering to the bindings in list order.
TEST(GlobalChords, TheTableKeepsEachChordForTheEarliestTarget)
{
    const struct {
        const char* name;
        std::function<void(Settings&)> change;
        HotKeyManager::Table expected;
    } cases[] = {
        {"defaults: the overlay and gathering chords", [](Settings&) {},
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}}},
        {"gathering on the overlay's chord has none", [](Settings& s) { s.collectShortcut = overlayChord; },
         {{overlayChord, Target::overlay()}}},
        {"a binding on the overlay's or gathering's chord is not registered",
         [](Settings& s) { s.shortcutBindings = {binding(first, overlayChord), binding(second, collectChord)}; },
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}}},
        {"two bindings on one chord: the first in the list",
         [](Settings& s) { s.shortcutBindings = {binding(first, chordB), binding(second, chordB)}; },
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}, {chordB, Target::bindingWith(first)}}},
        {"a binding for the overlay only is no global chord",
         [](Settings& s) {
             // The chord itself is valid and free; the scope alone keeps it out.
             s.shortcutBindings = {binding(first, chordB, "upper", ShortcutBinding::Scope::overlay)};
         },
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}}},
        {"Shift alone, no modifier, no chord, no keyword, a blank command: none",
         [](Settings& s) {
             // Each binding is left out for its own reason: Shift as the sole modifier, no
             // modifiers, no chord, an empty keyword, and a command of nothing but spaces. The
             // repeated ids and chords do not matter, since none of them gets into the table.
             s.shortcutBindings = {binding(first, Shortcut::make(11, {Modifier::shift})), binding(first, Shortcut{11, 0}),
                                   binding(first, std::nullopt), binding(first, chordB, QString()),
                                   commandBinding(second, chordB, QStringLiteral("   "))};
         },
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}}},
        {"Super alone and a command binding are global chords",
         [](Settings& s) { s.shortcutBindings = {binding(first, chordX), commandBinding(second, chordB, "$x")}; },
         {{overlayChord, Target::overlay()}, {collectChord, Target::collect()}, {chordX, Target::bindingWith(first)},
          {chordB, Target::bindingWith(second)}}},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each case, so no change carries over to the next.
        Settings settings;
        c.change(settings);
        EXPECT_EQ(GlobalChords::table(settings), c.expected) << c.name;
    }
}

// GlobalChords on a real AppState with fake ends. It is declared last because it is built from the
// hot keys, the state and pointers into the targets, all of which must outlive it.
class ChordsOnState : public ::testing::Test {
protected:
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    qbtest::FakeHotKeys hotKeys;
    qbtest::FakeTargets targets;
    GlobalChords chords{hotKeys, state, targets.targets()};

    // Replaces the bindings in a copy of the current settings and stores it, so the other settings
    // stay as they were.
    void setBindings(std::vector<ShortcutBinding> bindings)
    {
        Settings settings = state.settings();
        settings.shortcutBindings = std::move(bindings);
        state.setSettings(settings);
    }
};

TEST_F(ChordsOnState, EachTargetDoesWhatItStandsFor)
{
    // One binding of each kind: the runner receives the whole binding, and the fake writes its
    // keyword and command together, giving "run upper" and "run $x".
    setBindings({binding(first, chordB, QStringLiteral("upper")), commandBinding(second, chordX, QStringLiteral("$x"))});
    const struct {
        Target target;
        bool overlayVisible;
        QStringList calls;
    } cases[] = {
        {Target::overlay(), false, {"show"}},
        {Target::overlay(), true, {"hide returning focus"}},
        {Target::collect(), false, {"toggle collecting"}},
        {Target::bindingWith(first), false, {"run upper"}},
        {Target::bindingWith(second), false, {"run $x"}},
        {Target::bindingWith(QUuid::createUuid()), false, {}},
    };
    for (const auto& c : cases) {
        // The targets are shared by all cases and performing changes them, so both the calls and
        // the visibility are set again each time. The overlay chord shows a hidden overlay and
        // hides a visible one, and an id that no binding has calls nothing.
        targets.calls.clear();
        targets.visible = c.overlayVisible;
        chords.perform(c.target);
        EXPECT_EQ(targets.calls, c.calls);
    }
}

TEST_F(ChordsOnState, ABindingIsLookedUpWhenItsChordIsPressed)
{
    setBindings({binding(first, chordB, QStringLiteral("upper"))});
    chords.apply(state.settings());
    // Taken after the first apply, so just the registrations made from here on are compared.
    const int registrations = hotKeys.registrations;

    // A new keyword leaves the registered chords alone; the next press runs the new action.
    setBindings({binding(first, chordB, QStringLiteral("lower"))});
    chords.apply(state.settings());
    // The table maps the chord to the same id as before, so it equals the registered one and the
    // fake does not register again.
    EXPECT_EQ(hotKeys.registrations, registrations);
    hotKeys.onHotKey = [this](const Target& target) { chords.perform(target); };
    // The press finds the target registered for the chord, hands it to perform, and so reaches the
    // keyword now in the settings.
    hotKeys.press(chordB);
    EXPECT_EQ(targets.calls, QStringList{"run lower"});

    // A binding deleted between the table and the press does nothing.
    setBindings({});
    targets.calls.clear();
    // Performed directly with the old id, as a press already on its way would be.
    chords.perform(Target::bindingWith(first));
    EXPECT_TRUE(targets.calls.isEmpty());
}
