/*
 * Checks the wording and row logic behind an action kind's fields without creating a widget. Typed
 * values go into the warning functions, which answer with a message or with nothing; whole actions
 * go into the functions that choose the rows and write the explanations. The tests call these
 * directly with plain values and share no state, so they can run in any order.
 */
#include "support/TestSupport.h"
#include "ui/preferences/actions/ActionKindFields.h"

#include <gtest/gtest.h>

using namespace qb;
using namespace qb::actionKindFields;

namespace {

using Check = std::optional<QString> (*)(const QString&);

// One row of the table below: an empty warning means that the typed text is accepted.
struct CheckCase {
    Check check;
    QString typed;
    std::optional<QString> warning;
};

TEST(ActionKindFieldsTest, LiveChecksWarnOnlyWhileWhatWasTypedCannotBeRead)
{
    const QString zone = "Not a time zone I know.";
    const QString ambiguous = "An uppercase M is ambiguous — write mo for months, m for minutes.";
    const QString span = "Not a span of time I can read.";
    const QString number = "Not a number I can read.";
    const QString index = "Not an index — 0 is the first item, -1 the last.";
    // An empty field passes for zones, spans and numbers but not for an index. Blanks do not count
    // as empty, and an index is not trimmed, so " 1" fails. The last rows probe the signed 64-bit
    // range: 9223372036854775807 is the largest value accepted and one more is refused.
    const std::vector<CheckCase> cases{
        {zoneWarning, "", std::nullopt},
        {zoneWarning, "   ", zone},
        {zoneWarning, "Mars/Olympus", zone},
        {zoneWarning, "UTC", std::nullopt},
        {zoneWarning, "America/New_York", std::nullopt},
        {zoneWarning, "pst", std::nullopt},
        {zoneWarning, "+05:30", std::nullopt},
        {spanWarning, "", std::nullopt},
        {spanWarning, "1M", ambiguous},
        {spanWarning, "1x", span},
        {spanWarning, "1mo", std::nullopt},
        {spanWarning, "+2d", std::nullopt},
        {numberWarning, "", std::nullopt},
        {numberWarning, " ", number},
        {numberWarning, "1.2", std::nullopt},
        {numberWarning, "-1", std::nullopt},
        {numberWarning, "five", number},
        {indexWarning, "", index},
        {indexWarning, "0", std::nullopt},
        {indexWarning, "-1", std::nullopt},
        {indexWarning, "+3", std::nullopt},
        {indexWarning, " 1", index},
        {indexWarning, "1.5", index},
        {indexWarning, "-", index},
        {indexWarning, "99999999999999999999", index},
        {indexWarning, "9223372036854775807", std::nullopt},
        {indexWarning, "-9223372036854775808", std::nullopt},
        {indexWarning, "9223372036854775808", index},
    };
    // The quotes in the failure text make blank input visible.
    for (const CheckCase& c : cases)
        EXPECT_EQ(c.check(c.typed), c.warning) << "“" << c.typed.toStdString() << "”";
}

// Variables are put in before the pattern is compiled. With name set to "(a[b*", the pattern
// "x${name}y" would become "x(a[b*y" if the value went in raw, and the open group would make it
// invalid.
TEST(ActionKindFieldsTest, APatternIsCheckedWithItsVariablesEscaped)
{
    EXPECT_FALSE(patternWarning("", {}).has_value());
    EXPECT_FALSE(patternWarning("a+(b)", {}).has_value());
    const auto open = patternWarning("(", {});
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(open->startsWith("Invalid regex “(”: ")) << open->toStdString();
    // Something must follow the prefix: the reason why the pattern was refused.
    EXPECT_GT(open->size(), QStringLiteral("Invalid regex “(”: ").size());
    // The value stands for itself, special characters and all.
    EXPECT_FALSE(patternWarning("x${name}y", {{"name", "(a[b*"}}).has_value());
    // The message names the pattern as typed, not as expanded.
    const auto broken = patternWarning("${name}(", {{"name", "abc"}});
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->startsWith("Invalid regex “${name}(”")) << broken->toStdString();
}

TEST(ActionKindFieldsTest, TheFormatPreviewWritesTheTimeNow)
{
    // The time is passed in, so the expected year does not depend on the clock.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(formatPreview("", now), "Now: ");
    EXPECT_EQ(formatPreview("%Y", now), "Now: 2026");
    // More than the largest buffer holds.
    EXPECT_EQ(formatPreview(QStringLiteral("%Y").repeated(3000), now), "That format writes nothing out.");
}

TEST(ActionKindFieldsTest, RowsFollowTheKindAndTheScriptsOutputSwitch)
{
    Action script;
    script.kind = ActionKind::script;
    // The comparison covers the order of the rows as well as which ones there are.
    EXPECT_EQ(rows(script), (std::vector<Row>{Row::script, Row::discardsOutput, Row::discardExplanation, Row::writes,
                                              Row::livePreview, Row::livePreviewExplanation}));
    // Only the row for the output format goes; the switch itself stays, so that it can be turned
    // back.
    script.discardsOutput = true;
    EXPECT_EQ(rows(script), (std::vector<Row>{Row::script, Row::discardsOutput, Row::discardExplanation,
                                              Row::livePreview, Row::livePreviewExplanation}));
    // A new action has the substitute kind unless told otherwise.
    Action substitute;
    EXPECT_EQ(rows(substitute), (std::vector<Row>{Row::find, Row::replace, Row::replaceAll, Row::patternWarning}));
    Action item;
    item.kind = ActionKind::listFrom;
    EXPECT_EQ(rows(item), (std::vector<Row>{Row::item, Row::indexWarning, Row::explanation}));
    // A row's parameter holds a pointer to the action member it edits, which ties the row to the
    // field it fills.
    EXPECT_EQ(parameter(Row::item)->field, &Action::listPosition);
    EXPECT_EQ(parameter(Row::zone)->placeholder, "this computer's own — or UTC, America/New_York, PST, +05:30");
    Action none;
    none.kind = ActionKind::forget;
    EXPECT_EQ(rows(none), std::vector<Row>{Row::explanation});
    EXPECT_TRUE(isOffered(ActionKind::pipeline));
    // Arithmetic is not offered as a kind, yet an action that has it still gets an explanation, as
    // the next test shows.
    EXPECT_FALSE(isOffered(ActionKind::arithmetic));
}

TEST(ActionKindFieldsTest, ExplanationsNameTheKeywordAndTheOperator)
{
    Action arithmetic;
    arithmetic.kind = ActionKind::arithmetic;
    arithmetic.name = "times";
    // The last two pairs are the fallback: a missing operator and an unknown one both read
    // "apply".
    for (const auto& [op, word] : std::vector<std::pair<QString, QString>>{
             {"+", "add"}, {"-", "subtract"}, {"*", "multiply by"}, {"/", "divide by"}, {"", "apply"}, {"%", "apply"}}) {
        arithmetic.arithmeticOperator = op;
        EXPECT_TRUE(explanation(arithmetic).startsWith("Reads the text as a number; this is the number to " + word + "."));
    }
    EXPECT_TRUE(explanation(arithmetic).contains("`$1 times 5`"));
    Action undo;
    undo.kind = ActionKind::undo;
    // With no keyword yet, the examples keep a gap where it would stand, hence the two spaces
    // before the 2.
    undo.name = "";
    EXPECT_TRUE(explanation(undo).startsWith("Reads an earlier value of the entry the pipeline started from: `$1 | ` goes "
                                             "back one, `$1 |  2` two"));
    Action zone;
    zone.name = "z";
    // The three kinds share the zone field but explain it differently, and the examples use the
    // action's own keyword, here "z".
    for (const auto& [kind, start] : std::vector<std::pair<ActionKind, QString>>{
             {ActionKind::now, "The zone the time is answered in. A pipeline may name one itself, as `| z UTC`"},
             {ActionKind::addTimeZone, "Says where an unzoned date was written"},
             {ActionKind::toTimeZone, "Moves a date to this zone: the same moment, another clock. A pipeline may name "
                                      "the zone itself, as `$1 | z UTC`"}}) {
        zone.kind = kind;
        EXPECT_TRUE(zoneExplanation(zone).startsWith(start)) << zoneExplanation(zone).toStdString();
    }
}

} // namespace
