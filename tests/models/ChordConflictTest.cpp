/*
 * Checks how Settings resolves a pressed chord to an overlay command or a shortcut binding, and
 * how it decides whether a chord may be newly assigned. Each test starts from a default Settings,
 * whose built-in chords are part of the arrangement, and then fills shortcutBindings or shortcuts.
 * The lookup functions return the holder of a chord or nothing. The overloads of rejection return
 * nothing for an accepted chord and otherwise a complete sentence, so the expected texts also fix
 * which conflict is reported when several apply.
 */
#include "models/Settings.h"

#include <gtest/gtest.h>

using namespace qb;
using Scope = ShortcutBinding::Scope;
using Kind = ShortcutBinding::Kind;

namespace {

// Chords by their stored key codes and masks.
const Shortcut ctrlT{17, 0x100};
// The second number combines modifier bits. The messages below name 0x100 as Ctrl, 0x200 as Shift
// and 0x1000 as Super, and 0x900 as Ctrl+Alt, so 0x300 here is Ctrl with Shift.
const Shortcut ctrlShiftV{9, 0x300};
const Shortcut ctrlReturn{36, 0x100};
// No built-in command holds this chord, which is why the tests use it as a free one.
const Shortcut ctrlQ{12, 0x100};
const Shortcut ctrlK{40, 0x100};
const Shortcut ctrlP{35, 0x100};
const Shortcut ctrlF{3, 0x100};
// A default Settings already uses this chord to open the overlay, and ctrlAltA to start and stop
// gathering copies. The conflict tests depend on both defaults.
const Shortcut ctrlAltC{8, 0x900};
const Shortcut ctrlAltA{0, 0x900};
const Shortcut shiftTab{48, 0x200};
const Shortcut shiftReturn{36, 0x200};
const Shortcut shiftF5{96, 0x200};
const Shortcut superJ{38, 0x1000};
const Shortcut plainJ{38, 0};

// Builds a binding that can run unless the caller takes something away: the default keyword makes
// an action complete. A test of an unfinished binding has to pass an empty keyword or a blank
// command explicitly. The id is left as construction made it, and the Bindings test relies on it
// differing from one binding to the next.
ShortcutBinding binding(std::optional<Shortcut> chord, Scope scope, Kind kind = Kind::action,
                        const QString& keyword = QStringLiteral("upper"), const QString& command = {})
{
    ShortcutBinding b;
    b.shortcut = chord;
    b.scope = scope;
    b.kind = kind;
    b.keyword = keyword;
    b.command = command;
    return b;
}

// Gives a failing case readable output: the sentence that came back, or a marker that the chord
// was accepted.
std::string text(const std::optional<QString>& message)
{
    return message ? message->toStdString() : std::string("(accepted)");
}

} // namespace

TEST(ChordLookup, CommandsResolveByEffectiveChord)
{
    Settings s;
    EXPECT_EQ(s.command(ctrlT), OverlayCommand::pauseRecording);
    EXPECT_EQ(s.command(ctrlShiftV), OverlayCommand::pastePlain);
    EXPECT_EQ(s.command(ctrlReturn), OverlayCommand::appendToList);
    EXPECT_EQ(s.command(Shortcut{36, 0x1000}), OverlayCommand::showHistory);
    EXPECT_FALSE(s.command(ctrlQ));

    // An entry in shortcuts replaces the built-in chord instead of adding a second one, so Ctrl+P
    // stops resolving as soon as pin moves to Ctrl+K.
    s.shortcuts[QStringLiteral("pin")] = ctrlK;
    EXPECT_FALSE(s.command(ctrlP));
    EXPECT_EQ(s.command(ctrlK), OverlayCommand::pin);

    // A chord two commands share in stored data goes to the earlier command.
    s.shortcuts[QStringLiteral("pin")] = ctrlF;
    EXPECT_EQ(s.command(ctrlF), OverlayCommand::filterByKind);
}

TEST(ChordLookup, BindingsByChordKeywordAndScope)
{
    Settings s;
    // An action without a keyword has nothing to run. It shares Super+J with the next binding so
    // that the lookups can disagree about which of the two they return.
    const ShortcutBinding incomplete = binding(superJ, Scope::overlay, Kind::action, QString());
    const ShortcutBinding overlay = binding(superJ, Scope::overlay, Kind::action, QStringLiteral("lower"));
    const ShortcutBinding global = binding(ctrlQ, Scope::everywhere, Kind::action, QStringLiteral("upper"));
    const ShortcutBinding command = binding(ctrlK, Scope::everywhere, Kind::command, QStringLiteral("upper"),
                                            QStringLiteral("$1 | trim"));
    const ShortcutBinding shiftOnly = binding(shiftF5, Scope::everywhere, Kind::action, QStringLiteral("upper"));
    const ShortcutBinding noChord = binding(std::nullopt, Scope::everywhere);
    const ShortcutBinding noKeyword = binding(ctrlP, Scope::everywhere, Kind::action, QString());
    // A command made of blanks and a tab counts as unwritten, just like an empty one.
    const ShortcutBinding blankCommand = binding(ctrlF, Scope::everywhere, Kind::command, QString(),
                                                 QStringLiteral(" \t "));
    // The order matters: incomplete comes before overlay on the same chord, and the bindings that
    // cannot run system-wide come before global, so a lookup that fails to skip them returns the
    // wrong one.
    s.shortcutBindings = {incomplete, overlay, shiftOnly, noChord, noKeyword, blankCommand, global, command};

    // shortcutBinding returns the first holder of the chord whether or not it can run, while
    // overlayBinding passes over the incomplete one and finds the next.
    EXPECT_EQ(s.shortcutBinding(superJ), incomplete);
    EXPECT_EQ(s.overlayBinding(superJ), overlay);
    // A binding that works everywhere is not an overlay binding, even though its chord is held.
    EXPECT_FALSE(s.overlayBinding(ctrlQ));
    EXPECT_EQ(s.shortcutBinding(shiftF5), shiftOnly);
    EXPECT_FALSE(s.shortcutBinding(ctrlT));

    // Two earlier bindings also carry the keyword "upper", but one has a Shift-only chord in the
    // everywhere scope and the other has no chord, so both are skipped and global is found.
    EXPECT_EQ(s.binding(QStringLiteral("upper")), global);
    EXPECT_EQ(s.binding(QStringLiteral("lower")), overlay);
    EXPECT_FALSE(s.binding(QStringLiteral("Upper")));
    // An empty keyword finds nothing, although the list holds bindings whose keyword is empty.
    EXPECT_FALSE(s.binding(QString()));
    // The keyword is matched as actions are found by keyword: a precomposed letter equals the
    // same letter written with a combining mark.
    const ShortcutBinding accented = binding(superJ, Scope::everywhere, Kind::action, QStringLiteral("caf\u00E9"));
    s.shortcutBindings.push_back(accented);
    EXPECT_EQ(s.binding(QStringLiteral("cafe\u0301")), accented);
    EXPECT_FALSE(s.binding(QStringLiteral("CAF\u00C9")));
    // Takes the extra binding off again; it has everywhere scope and a usable chord, so it would
    // otherwise show up in the system-wide list below.
    s.shortcutBindings.pop_back();

    // What remains has everywhere scope, a chord with more than Shift, and something to run. List
    // order is kept.
    EXPECT_EQ(s.systemWideBindings(), (std::vector<ShortcutBinding>{global, command}));
}

TEST(ChordConflict, AppChords)
{
    using App = Settings::AppChord;
    Settings s;
    const ShortcutBinding overlayHolder = binding(superJ, Scope::overlay);
    // An unwritten command still occupies its chord. With no keyword or command text to quote, the
    // message describes it in words.
    const ShortcutBinding globalHolder = binding(ctrlQ, Scope::everywhere, Kind::command, QString(), QString());
    s.shortcutBindings = {overlayHolder, globalHolder};

    // An app chord needs Ctrl, Alt or Super, and that is tested first: Shift+Tab gets the modifier
    // message, not the one about moving the highlight. A chord is accepted for the function that
    // already has it, so Ctrl+Alt+C passes for overlay and fails for collect. Bindings of either
    // scope and overlay commands block it too.
    struct Case {
        Shortcut chord;
        App app;
        const char* message; // nullptr: accepted
    } cases[] = {
        {plainJ, App::overlay, "Use at least one of Ctrl, Alt or Super — this chord is taken from every app."},
        {shiftTab, App::collect, "Use at least one of Ctrl, Alt or Super — this chord is taken from every app."},
        {shiftTab, App::overlay, "Use at least one of Ctrl, Alt or Super — this chord is taken from every app."},
        {ctrlAltC, App::collect, "Ctrl+Alt+C already opens the overlay."},
        {ctrlAltC, App::overlay, nullptr},
        {ctrlAltA, App::overlay, "Ctrl+Alt+A already starts and stops gathering copies."},
        {ctrlAltA, App::collect, nullptr},
        {superJ, App::overlay, "Super+J already runs “upper” in the overlay."},
        {ctrlQ, App::collect, "Ctrl+Q already runs a command that has not been written while any app is in front."},
        {ctrlT, App::overlay, "Ctrl+T is “Pause or resume recording” in the overlay."},
        {Shortcut{36, 0x1000}, App::collect, "Super+Return is “Show the row's past values” in the overlay."},
        {ctrlK, App::overlay, nullptr},
    };
    for (const Case& c : cases) {
        // The second argument selects the rule set: an app chord here, an overlay command or a
        // binding's id and scope in the tests below.
        const auto got = s.rejection(c.chord, c.app);
        if (c.message)
            EXPECT_EQ(got, QString::fromUtf8(c.message)) << text(got);
        else
            EXPECT_FALSE(got) << text(got);
    }

    // The overlay chord being replaced is still refused when a binding also holds it.
    s.shortcutBindings.push_back(binding(ctrlAltC, Scope::everywhere, Kind::action, QStringLiteral("x")));
    EXPECT_EQ(s.rejection(ctrlAltC, App::overlay), QStringLiteral("Ctrl+Alt+C already runs “x” while any app is in front."));
}

TEST(ChordConflict, OverlayCommands)
{
    Settings s;
    // The second binding has no keyword, so its message has to quote the command text itself.
    s.shortcutBindings = {binding(superJ, Scope::everywhere, Kind::action, QStringLiteral("upper")),
                          binding(ctrlK, Scope::overlay, Kind::command, QString(), QStringLiteral("$1 > $x"))};
    // The modifier rule is looser inside the overlay: Shift alone will do if the key types
    // nothing. Shift+F5 therefore passes, while key 38 with Shift, the J key, is refused.
    // Shift+Tab meets that rule but is reserved for moving the highlight. A command may keep its
    // own chord, as Shift+Return does for assignVariable, but pin may not take it.
    struct Case {
        Shortcut chord;
        OverlayCommand command;
        const char* message;
    } cases[] = {
        {plainJ, OverlayCommand::pin, "Use at least one of Ctrl, Alt or Super — or Shift with a key that types nothing."},
        {Shortcut{38, 0x200}, OverlayCommand::pin,
         "Use at least one of Ctrl, Alt or Super — or Shift with a key that types nothing."},
        {shiftTab, OverlayCommand::pin, "Shift+Tab moves the highlight backwards."},
        {ctrlAltC, OverlayCommand::pin, "Ctrl+Alt+C already opens the overlay."},
        {ctrlAltA, OverlayCommand::edit, "Ctrl+Alt+A already starts and stops gathering copies."},
        {ctrlT, OverlayCommand::pauseRecording, nullptr},
        {ctrlT, OverlayCommand::pin, "Ctrl+T is already “Pause or resume recording”."},
        {shiftReturn, OverlayCommand::assignVariable, nullptr},
        {shiftReturn, OverlayCommand::pin, "Shift+Return is already “Store the row in a variable”."},
        {shiftF5, OverlayCommand::pin, nullptr},
        {superJ, OverlayCommand::pin, "Super+J runs “upper” while any app is in front."},
        {ctrlK, OverlayCommand::pin, "Ctrl+K runs “$1 > $x” in the overlay."},
        {ctrlQ, OverlayCommand::pin, nullptr},
    };
    for (const Case& c : cases) {
        const auto got = s.rejection(c.chord, c.command);
        if (c.message)
            EXPECT_EQ(got, QString::fromUtf8(c.message)) << text(got);
        else
            EXPECT_FALSE(got) << text(got);
    }

    // A command's own chord is refused once a binding holds it too.
    s.shortcutBindings.push_back(binding(ctrlT, Scope::overlay));
    EXPECT_EQ(s.rejection(ctrlT, OverlayCommand::pauseRecording), QStringLiteral("Ctrl+T runs “upper” in the overlay."));
}

TEST(ChordConflict, Bindings)
{
    Settings s;
    // Two bindings hold the same chord, so the outcome depends on which comes first in the list.
    const ShortcutBinding first = binding(superJ, Scope::overlay, Kind::action, QStringLiteral("first"));
    const ShortcutBinding second = binding(superJ, Scope::everywhere, Kind::action, QStringLiteral("second"));
    // Plays the binding being edited. It has no chord yet, so a refusal given for its id must come
    // from some other holder or from the modifier rules.
    const ShortcutBinding editing = binding(std::nullopt, Scope::everywhere);
    s.shortcutBindings = {first, second, editing};

    // The requested scope picks the modifier rule: Shift+F5 is fine in the overlay but not
    // everywhere, and Shift+Tab is refused in both with different sentences. In the conflict
    // message, the place named is the holder's scope, not the requested one: asking for Super+J
    // everywhere still answers "in the overlay".
    struct Case {
        Shortcut chord;
        QUuid id;
        Scope scope;
        const char* message;
    } cases[] = {
        {shiftTab, editing.id, Scope::overlay, "Shift+Tab moves the highlight backwards."},
        {shiftTab, editing.id, Scope::everywhere, "Use at least one of Ctrl, Alt or Super — this chord is taken from every app."},
        {shiftF5, editing.id, Scope::everywhere, "Use at least one of Ctrl, Alt or Super — this chord is taken from every app."},
        {shiftF5, editing.id, Scope::overlay, nullptr},
        {Shortcut{0, 0x200}, editing.id, Scope::overlay,
         "Use at least one of Ctrl, Alt or Super — or Shift with a key that types nothing."},
        {ctrlAltC, editing.id, Scope::overlay, "Ctrl+Alt+C already opens the overlay."},
        {ctrlAltA, editing.id, Scope::everywhere, "Ctrl+Alt+A already starts and stops gathering copies."},
        {ctrlT, editing.id, Scope::everywhere, "Ctrl+T is “Pause or resume recording” in the overlay."},
        {shiftReturn, editing.id, Scope::overlay, "Shift+Return is “Store the row in a variable” in the overlay."},
        // Only the first holder counts: editing it is not refused for the second.
        {superJ, first.id, Scope::overlay, nullptr},
        {superJ, second.id, Scope::everywhere, "Super+J already runs “first” in the overlay."},
        {superJ, editing.id, Scope::everywhere, "Super+J already runs “first” in the overlay."},
        {ctrlQ, editing.id, Scope::everywhere, nullptr},
    };
    for (const Case& c : cases) {
        const auto got = s.rejection(c.chord, c.id, c.scope);
        if (c.message)
            EXPECT_EQ(got, QString::fromUtf8(c.message)) << text(got);
        else
            EXPECT_FALSE(got) << text(got);
    }
}
