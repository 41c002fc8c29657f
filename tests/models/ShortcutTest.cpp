/*
 * Pins down three things about keyboard shortcuts: the exact JSON they are stored as, the rules
 * for when a binding can fire, and the wording shown to the user. A Shortcut is a key code plus a
 * modifier mask, and a ShortcutBinding wraps an optional one together with a scope, a kind and the
 * text to run. The two read JSON differently: a Shortcut throws on a wrong field, while a binding
 * replaces a wrong field with a default and throws only when the value is not an object. The last
 * test walks the overlay commands in enumeration order and checks each against a table, so adding,
 * removing or reordering a command means editing that table too.
 */
#include "models/OverlayCommand.h"
#include "models/Shortcut.h"
#include "models/ShortcutBinding.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qb;
using M = Shortcut::Modifier;
using Scope = ShortcutBinding::Scope;
using Kind = ShortcutBinding::Kind;

namespace {

json::Value parsed(std::string_view text)
{
    return json::parse(text);
}

// The default keyword makes an action binding complete as far as its text goes, so a test that
// passes only a chord and a scope varies nothing else. The id is left as the constructor made it,
// and a test that compares written output has to set its own.
ShortcutBinding bindingWith(std::optional<Shortcut> chord, Scope scope, Kind kind = Kind::action,
                            QString keyword = QStringLiteral("upper"), QString command = {})
{
    ShortcutBinding b;
    b.shortcut = chord;
    b.scope = scope;
    b.kind = kind;
    b.keyword = std::move(keyword);
    b.command = std::move(command);
    return b;
}

} // namespace

TEST(Shortcut, BuildsTheMaskFromModifiersInAnyOrder)
{
    // The mask is the bitwise or of the modifiers, so their order in the list cannot matter:
    // command is 0x100 and option 0x800, which together give the 0x900 expected on the next line.
    EXPECT_EQ(Shortcut::make(8, {M::option, M::command}), Shortcut::overlayDefault());
    EXPECT_EQ(Shortcut::make(8, {M::command, M::option}).carbonModifiers, 0x900u);
    EXPECT_EQ(Shortcut::make(0, {M::command, M::option}), Shortcut::collectDefault());
    EXPECT_EQ(Shortcut::make(5, {}).carbonModifiers, 0u);
    EXPECT_EQ(Shortcut::overlayDefault().displayString(), QStringLiteral("Ctrl+Alt+C"));
    EXPECT_EQ(Shortcut::collectDefault().displayString(), QStringLiteral("Ctrl+Alt+A"));

    // The reverse lookup takes exactly one known bit. 0x400 belongs to no listed modifier, and
    // 0x900 is two modifiers at once, so both yield nothing.
    EXPECT_EQ(Shortcut::modifier(0x800), M::option);
    EXPECT_EQ(Shortcut::modifier(0x1000), M::control);
    EXPECT_FALSE(Shortcut::modifier(0x400));
    EXPECT_FALSE(Shortcut::modifier(0x900));

    // Checks that hashing and equality agree. The repeated {8, 0x900} collapses, while a change in
    // either the mask or the key code keeps an entry apart, so four entries leave three.
    const QSet<Shortcut> set{{8, 0x900}, {8, 0x900}, {8, 0x100}, {9, 0x900}};
    EXPECT_EQ(set.size(), 3);
}

TEST(Shortcut, JsonIsStrictAndKeepsUnknownBits)
{
    // 0x20000 is no modifier here, yet it has to survive storage: 256 + 131072 = 131328 is written
    // and read back whole instead of being masked down to the known bits.
    const Shortcut odd{200, 0x100 | 0x20000};
    EXPECT_EQ(json::writeCompact(odd.toJson(), true), QByteArray(R"({"carbonModifiers":131328,"keyCode":200})"));
    EXPECT_EQ(Shortcut::fromJson(odd.toJson()), odd);
    // The largest unsigned 32-bit value is still accepted. One more, 4294967296, is in the list of
    // refused inputs below, so an overflow throws and does not wrap round to 0.
    EXPECT_EQ(Shortcut::fromJson(parsed(R"({"keyCode":4294967295,"carbonModifiers":0})")).keyCode, 4294967295u);
    // Each input breaks one rule: a missing key, a negative mask, a fraction, a key code past 32
    // bits, a number given as a string, and an array in place of an object.
    for (const char* bad : {R"({"keyCode":8})", R"({"keyCode":8,"carbonModifiers":-256})",
                            R"({"keyCode":8,"carbonModifiers":256.5})", R"({"keyCode":4294967296,"carbonModifiers":0})",
                            R"({"keyCode":"8","carbonModifiers":256})", R"([8,256])"})
        EXPECT_THROW((void)Shortcut::fromJson(parsed(bad)), JsonError) << bad;
}

TEST(ShortcutBinding, EmptyObjectReadsAsAFreshIncompleteAction)
{
    // The same text is read twice on purpose, because the only thing expected to differ between
    // the results is the generated id.
    const ShortcutBinding a = ShortcutBinding::fromJson(parsed("{}"));
    const ShortcutBinding b = ShortcutBinding::fromJson(parsed("{}"));
    EXPECT_FALSE(a.id.isNull());
    // A missing id is replaced by a new one on each read, so two bindings read from identical text
    // are distinct and must not be expected to compare equal.
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.shortcut);
    EXPECT_EQ(a.scope, Scope::everywhere);
    EXPECT_EQ(a.kind, Kind::action);
    EXPECT_TRUE(a.keyword.isEmpty());
    EXPECT_TRUE(a.command.isEmpty());
    EXPECT_FALSE(a.hasUsableChord());
    EXPECT_FALSE(a.isComplete());
    EXPECT_EQ(a.label(), QStringLiteral("an action that has not been chosen"));
    // Leniency applies to the keys inside the object. A value that is not an object is still an
    // error.
    EXPECT_THROW((void)ShortcutBinding::fromJson(parsed("[]")), JsonError);
}

TEST(ShortcutBinding, ReadsEachKeyLeniently)
{
    // Only the id and the command are usable here. The chord lacks its carbonModifiers, which
    // Shortcut::fromJson alone would throw on, "Overlay" fails on its capital letter, "macro" is
    // no kind, and 42 is not a string. Each falls back by itself without spoiling its neighbours.
    const ShortcutBinding b = ShortcutBinding::fromJson(parsed(
        R"({"id":"0a6f1f5c-3a4e-4c2b-9b1e-1d2c3b4a5f60","shortcut":{"keyCode":8},"scope":"Overlay",)"
        R"("kind":"macro","keyword":42,"command":"$1 | upper"})"));
    EXPECT_EQ(b.id, QUuid(QStringLiteral("0A6F1F5C-3A4E-4C2B-9B1E-1D2C3B4A5F60")));
    EXPECT_FALSE(b.shortcut);
    EXPECT_EQ(b.scope, Scope::everywhere);
    EXPECT_EQ(b.kind, Kind::action);
    EXPECT_EQ(b.keyword, QString());
    EXPECT_EQ(b.command, QStringLiteral("$1 | upper"));

    // An id that cannot be parsed is treated like a missing one and replaced, so a binding never
    // ends up with a null id.
    EXPECT_FALSE(ShortcutBinding::fromJson(parsed(R"({"id":"not-a-uuid"})")).id.isNull());
}

TEST(ShortcutBinding, WritesEveryKeyButAnAbsentChord)
{
    // Both keyword and command are filled although the kind is command, to show that the text not
    // in use is stored as well and is not lost when the user switches kinds.
    ShortcutBinding b = bindingWith(std::nullopt, Scope::overlay, Kind::command, QStringLiteral("k"),
                                    QStringLiteral("$1 > $x"));
    b.id = QUuid(QStringLiteral("{0a6f1f5c-3a4e-4c2b-9b1e-1d2c3b4a5f60}"));
    // An absent chord leaves its key out and is not written as null. The id is written in capitals
    // without braces, and the keys come out in alphabetical order.
    EXPECT_EQ(json::writeCompact(b.toJson(), true),
              QByteArray(R"({"command":"$1 > $x","id":"0A6F1F5C-3A4E-4C2B-9B1E-1D2C3B4A5F60","keyword":"k",)"
                         R"("kind":"command","scope":"overlay"})"));
    EXPECT_EQ(ShortcutBinding::fromJson(b.toJson()), b);
    b.shortcut = Shortcut{96, 0x200};
    EXPECT_EQ(ShortcutBinding::fromJson(b.toJson()), b);
}

TEST(ShortcutBinding, UsableChordsDependOnScope)
{
    // Each chord is tried under both scopes, with the expected answer for each. Command, option or
    // control makes a chord usable in both. Shift alone counts only in the overlay, and there only
    // with keys such as F5 or Return, not with a letter.
    struct Case {
        std::optional<Shortcut> chord;
        bool overlay;
        bool everywhere;
    } cases[] = {
        {Shortcut{96, 0x200}, true, false},   // Shift+F5
        {Shortcut{36, 0x200}, true, false},   // Shift+Return
        {Shortcut{0, 0x200}, false, false},   // Shift+A
        {Shortcut{96, 0}, false, false},      // F5
        {Shortcut{0, 0x1000}, true, true},    // Super+A
        {Shortcut{0, 0x800}, true, true},     // Alt+A
        {Shortcut{0, 0x100}, true, true},     // Ctrl+A
        {Shortcut{76, 0x200}, true, false},   // Shift+keypad Enter
        {Shortcut{0, 0x4000}, false, false},  // a bit that is no modifier
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bindingWith(c.chord, Scope::overlay).hasUsableChord(), c.overlay)
            << (c.chord ? c.chord->displayString().toStdString() : "none");
        EXPECT_EQ(bindingWith(c.chord, Scope::everywhere).hasUsableChord(), c.everywhere)
            << (c.chord ? c.chord->displayString().toStdString() : "none");
    }
}

TEST(ShortcutBinding, CompletenessAndLabels)
{
    // This chord is usable in every scope, so in all rows but the last the text alone decides
    // completeness. The last row has good text and an unusable chord, Shift+A, and is incomplete
    // for that reason.
    const Shortcut chord{0, 0x1000};
    // An action's keyword only has to be non-empty, so a single space passes. A command must hold
    // more than blanks: spaces, a tab or a no-break space do not count, but a newline does.
    const QString spaces = QStringLiteral("   ");
    struct Case {
        ShortcutBinding binding;
        bool complete;
        QString label;
    } cases[] = {
        {bindingWith(chord, Scope::everywhere, Kind::action, QStringLiteral(" ")), true,
         QStringLiteral("“ ”")},
        {bindingWith(chord, Scope::everywhere, Kind::action, QStringLiteral("upper")), true,
         QStringLiteral("“upper”")},
        {bindingWith(chord, Scope::everywhere, Kind::action, QString(), QStringLiteral("$1")), false,
         QStringLiteral("an action that has not been chosen")},
        {bindingWith(chord, Scope::everywhere, Kind::command, QStringLiteral("upper"), spaces), false,
         QStringLiteral("“   ”")},
        {bindingWith(chord, Scope::everywhere, Kind::command, QStringLiteral("upper"), QStringLiteral("\t\u00A0")),
         false, QStringLiteral("“\t\u00A0”")},
        {bindingWith(chord, Scope::everywhere, Kind::command, QStringLiteral("upper"), QString()), false,
         QStringLiteral("a command that has not been written")},
        {bindingWith(chord, Scope::everywhere, Kind::command, QString(), QStringLiteral(" $1 ")), true,
         QStringLiteral("“ $1 ”")},
        {bindingWith(chord, Scope::everywhere, Kind::command, QString(), QStringLiteral("\n")), true,
         QStringLiteral("“\n”")},
        {bindingWith(Shortcut{0, 0x200}, Scope::overlay, Kind::action, QStringLiteral("upper")), false,
         QStringLiteral("“upper”")},
    };
    for (const Case& c : cases) {
        // Completeness and label are checked separately because they may disagree: a command of
        // three spaces is incomplete yet is still quoted in its label, untrimmed. The "has not
        // been" wording appears only when the text for the binding's own kind is empty.
        EXPECT_EQ(c.binding.isComplete(), c.complete) << c.label.toStdString();
        EXPECT_EQ(c.binding.label(), c.label);
    }
}

TEST(OverlayCommand, TitlesSummariesAndDefaultChords)
{
    struct Row {
        const char* raw;
        const char* title;
        const char* chord;
        const char* summary;
    } rows[] = {
        {"pauseRecording", "Pause or resume recording", "Ctrl+T",
         "Stops keeping what is copied, and starts again. Also in the tray menu."},
        {"filterByKind", "Show only one kind of thing", "Ctrl+F",
         "Asks which of text, links, images, file lists or variables to show — and shows only those."},
        {"pastePlain", "Use the highlighted row as plain text", "Ctrl+Shift+V",
         "The text alone, with none of the shapes it was copied in. The row keeps its formatting for next time."},
        {"pin", "Pin or unpin the highlighted row", "Ctrl+P",
         "Pins stay at the top of the overlay and survive a clear."},
        {"delete", "Delete the highlighted row", "Ctrl+Backspace",
         "Whole — past values and all. There is no confirmation."},
        {"edit", "Edit the highlighted row", "Ctrl+E", "Change what the row holds. What it held stays behind it."},
        {"quickLook", "Look at the highlighted row in full", "Ctrl+L",
         "The whole of it over the list — text to scroll and select, an image at size, an action's help."},
        {"showHistory", "Show the row's past values", "Super+Return", "The values the row used to hold, newest first."},
        {"assignVariable", "Store the row in a variable", "Shift+Return",
         "Writes “$2 > $” into the bar — how a command sends its result to a variable."},
        {"appendToList", "Gather the row into a list", "Ctrl+Return",
         "Writes “@<$2, >” into the bar. Press it on another row to put that one in too."},
        {"insertReference", "Insert a reference to the row", "Alt+Return",
         "Writes the row's shorthand — $2, $name — into the search bar."},
        {"preferences", "Open preferences", "Ctrl+,", "Closes the overlay and opens this window."},
    };
    const std::vector<OverlayCommand> all = json::allCases<OverlayCommand>();
    // Has to stop the test on a mismatch, since the loop below indexes rows by the position of
    // each command.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const OverlayCommand c = all[i];
        EXPECT_EQ(json::rawValue(c), QString::fromUtf8(rows[i].raw));
        // Raw value and command must map to each other both ways, because the raw value is the
        // text form that identifies the command.
        EXPECT_EQ(json::fromRawValue<OverlayCommand>(QString::fromUtf8(rows[i].raw)), c);
        EXPECT_EQ(title(c), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(summary(c), QString::fromUtf8(rows[i].summary));
        EXPECT_EQ(defaultShortcut(c).displayString(), QString::fromUtf8(rows[i].chord)) << rows[i].raw;
    }
    // These four commands share key code 36 and differ only in the modifier, so the codes are
    // checked as well as the displayed text.
    EXPECT_EQ(defaultShortcut(OverlayCommand::showHistory), (Shortcut{36, 0x1000}));
    EXPECT_EQ(defaultShortcut(OverlayCommand::assignVariable), (Shortcut{36, 0x200}));
    EXPECT_EQ(defaultShortcut(OverlayCommand::appendToList), (Shortcut{36, 0x100}));
    EXPECT_EQ(defaultShortcut(OverlayCommand::insertReference), (Shortcut{36, 0x800}));
    // Lookup is exact, including case: "pin" and "delete" are the raw values, so neither of these
    // finds a command.
    EXPECT_FALSE(json::fromRawValue<OverlayCommand>(u"Pin"));
    EXPECT_FALSE(json::fromRawValue<OverlayCommand>(u"deleteRow"));
}
