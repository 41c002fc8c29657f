/*
 * Checks the pipeline grammar from whole texts down to the helpers that cut them up. Two tables
 * drive most of it: one pairs accepted texts with the expression they must produce, the other
 * pairs refused texts with the exact error. Later tests call the splitters, bracket matchers,
 * token writer and pipeline detector directly, so a broken table row can be traced to the stage
 * that caused it. The tables also fix behaviour where two rules compete, such as the order in
 * which errors are looked for. The tests share no mutable state and can run in any order.
 */
#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"

#include <gtest/gtest.h>

namespace pipeline = qb::pipeline;
using Ref = qb::pipeline::Reference;
using Kind = qb::pipeline::ParseError::Case;

namespace {

// The defaults let a row name just its source: no filters, and nullopt for a text that stores its
// result nowhere.
pipeline::Expression expr(Ref source, std::vector<pipeline::Filter> filters = {},
                          std::optional<pipeline::Destination> destination = std::nullopt)
{
    return {std::move(source), std::move(filters), std::move(destination)};
}

// Renders an expression for failure messages. The token alone can be ambiguous, since a position 1
// and a variable named "1" would both read "$1", so the index of the variant alternative is
// printed beside it.
std::string show(const pipeline::Expression& e)
{
    std::string out = "source " + e.source.token().toStdString() + " (case " + std::to_string(e.source.value.index()) + ")";
    // Each argument gets its own brackets, so one argument "a b" prints as [a b] while two print
    // as [a][b].
    for (const auto& f : e.filters)
        out += " | " + f.name.toStdString() + " [" + f.arguments.join(QStringLiteral("][")).toStdString() + "]";
    // The mark and the sigil are rebuilt from the two flags, so a list that is appended to reads
    // ">> @log".
    if (e.destination)
        out += std::string(e.destination->appends ? " >> " : " > ") + (e.destination->isList ? "@" : "$")
            + e.destination->name.toStdString();
    return out;
}

} // namespace

// Parses each text and compares the whole expression, so a row fails on a wrong kind of source, a
// wrong argument split or a wrong destination alike.
TEST(PipelineParser, ParsesSourcesFiltersAndDestinations)
{
    struct Case {
        QString text;
        pipeline::Expression expected;
    };
    // Several rows sit on a boundary. Digits too large for an index, and digits of another script,
    // fall back to a variable name. "$1+ 5" has no blank before its operator, so it is the name
    // "1+ 5". Quotes vanish from filter arguments but stay in list items, which are kept as
    // written. An unclosed quote or "$(" is tolerated in an argument, though not in a source. ">
    // @" yields no destination, while "> $" is refused. Destination values are name, isList,
    // appends, in that order.
    const Case cases[] = {
        {u""_qs, expr(Ref::input())},
        {u"   "_qs, expr(Ref::input())},
        {u"| now"_qs, expr(Ref::input(), {{u"now"_qs, {}}})},
        {u"$1"_qs, expr(Ref::index(1))},
        {u"$0"_qs, expr(Ref::index(0))},
        {u"${1}"_qs, expr(Ref::index(1))},
        {u"$007"_qs, expr(Ref::index(7))},
        {u"$99999999999999999999"_qs, expr(Ref::name(u"99999999999999999999"_qs))},
        {u"$\u0661"_qs, expr(Ref::name(u"\u0661"_qs))},
        {u"$name"_qs, expr(Ref::name(u"name"_qs))},
        {u"${my var}"_qs, expr(Ref::name(u"my var"_qs))},
        {u"$my var"_qs, expr(Ref::name(u"my var"_qs))},
        {u"$!mail"_qs, expr(Ref::name(u"!mail"_qs))},
        {u"$a.b"_qs, expr(Ref::name(u"a.b"_qs))},
        {u"@list"_qs, expr(Ref::list(u"list"_qs))},
        {u"@{my list}"_qs, expr(Ref::list(u"my list"_qs))},
        {u"@{a[b}"_qs, expr(Ref::list(u"a[b"_qs))},
        {u"@list[1]"_qs, expr(Ref::listItem(u"list"_qs, 1))},
        {u"@list[-1]"_qs, expr(Ref::listItem(u"list"_qs, -1))},
        {u"@list[ -2 ]"_qs, expr(Ref::listItem(u"list"_qs, -2))},
        {u"@list[+2]"_qs, expr(Ref::listItem(u"list"_qs, 2))},
        {u"@{my list}[0]"_qs, expr(Ref::listItem(u"my list"_qs, 0))},
        {u"@a[1][2]"_qs, expr(Ref::listItem(u"a[1]"_qs, 2))},
        {u"@<a, b, c>"_qs, expr(Ref::listLiteral({u"a"_qs, u"b"_qs, u"c"_qs}))},
        {u"@<>"_qs, expr(Ref::listLiteral({}))},
        {u"@< >"_qs, expr(Ref::listLiteral({}))},
        {u"@<a, b,>"_qs, expr(Ref::listLiteral({u"a"_qs, u"b"_qs}))},
        {u"@<a,,b>"_qs, expr(Ref::listLiteral({u"a"_qs, u""_qs, u"b"_qs}))},
        {u"@<'a, b', c>"_qs, expr(Ref::listLiteral({u"'a, b'"_qs, u"c"_qs}))},
        {u"@<$(@<x, y> | join), <z>>"_qs, expr(Ref::listLiteral({u"$(@<x, y> | join)"_qs, u"<z>"_qs}))},
        {u"@<'>', $1>"_qs, expr(Ref::listLiteral({u"'>'"_qs, u"$1"_qs}))},
        {u"$(| now)"_qs, expr(Ref::substitution(u"| now"_qs))},
        {u"$( $1 | a )"_qs, expr(Ref::substitution(u" $1 | a "_qs))},
        {u"$(f ')' (x))"_qs, expr(Ref::substitution(u"f ')' (x)"_qs))},
        {u"'hello'"_qs, expr(Ref::literal(u"hello"_qs))},
        {u"\"it's\""_qs, expr(Ref::literal(u"it's"_qs))},
        {u"'  spaced  '"_qs, expr(Ref::literal(u"  spaced  "_qs))},
        {u"$1 | trim | upper"_qs, expr(Ref::index(1), {{u"trim"_qs, {}}, {u"upper"_qs, {}}})},
        {u"$1 + 5"_qs, expr(Ref::index(1), {{u"+"_qs, {u"5"_qs}}})},
        {u"$1 | + 5"_qs, expr(Ref::index(1), {{u"+"_qs, {u"5"_qs}}})},
        {u"$1 - -5"_qs, expr(Ref::index(1), {{u"-"_qs, {u"-5"_qs}}})},
        {u"$1 + 5 * 2"_qs, expr(Ref::index(1), {{u"+"_qs, {u"5"_qs}}, {u"*"_qs, {u"2"_qs}}})},
        {u"$1 ++ x"_qs, expr(Ref::index(1), {{u"++"_qs, {u"x"_qs}}})},
        {u"$1 +\n5"_qs, expr(Ref::index(1), {{u"+"_qs, {u"5"_qs}}})},
        {u"$1+ 5"_qs, expr(Ref::name(u"1+ 5"_qs))},
        {u"$1 | dateadd -30min"_qs, expr(Ref::index(1), {{u"dateadd"_qs, {u"-30min"_qs}}})},
        {u"$1 | sed -E 's/a b/c/'"_qs, expr(Ref::index(1), {{u"sed"_qs, {u"-E"_qs, u"s/a b/c/"_qs}}})},
        {u"$1 | join ', '"_qs, expr(Ref::index(1), {{u"join"_qs, {u", "_qs}}})},
        {u"$1 | wrap '' x"_qs, expr(Ref::index(1), {{u"wrap"_qs, {u""_qs, u"x"_qs}}})},
        {u"$1 | f ab'c d'e"_qs, expr(Ref::index(1), {{u"f"_qs, {u"abc de"_qs}}})},
        {u"$1 | f \"a 'b\" 'c \"d'"_qs, expr(Ref::index(1), {{u"f"_qs, {u"a 'b"_qs, u"c \"d"_qs}}})},
        {u"$1 | f 'open"_qs, expr(Ref::index(1), {{u"f"_qs, {u"open"_qs}}})},
        {u"$1 | f $(g | h x) y"_qs, expr(Ref::index(1), {{u"f"_qs, {u"$(g | h x)"_qs, u"y"_qs}}})},
        {u"$1 | f $(g x"_qs, expr(Ref::index(1), {{u"f"_qs, {u"$(g x"_qs}}})},
        {u"$1 | f @<a, b> $$x"_qs, expr(Ref::index(1), {{u"f"_qs, {u"@<a, b>"_qs, u"$$x"_qs}}})},
        {u"$1 | replace '>' x"_qs, expr(Ref::index(1), {{u"replace"_qs, {u">"_qs, u"x"_qs}}})},
        {u"$1 | replace '|' x"_qs, expr(Ref::index(1), {{u"replace"_qs, {u"|"_qs, u"x"_qs}}})},
        {u"$1 > $x"_qs, expr(Ref::index(1), {}, pipeline::Destination{u"x"_qs, false, false})},
        {u"$1 | upper >> @log"_qs, expr(Ref::index(1), {{u"upper"_qs, {}}}, pipeline::Destination{u"log"_qs, true, true})},
        {u"$1 > ${out}"_qs, expr(Ref::index(1), {}, pipeline::Destination{u"out"_qs, false, false})},
        {u"$1 > $x | upper"_qs, expr(Ref::index(1), {}, pipeline::Destination{u"x | upper"_qs, false, false})},
        {u"$1 > $a > $b"_qs, expr(Ref::name(u"1 > $a"_qs), {}, pipeline::Destination{u"b"_qs, false, false})},
        {u"$1 >>> $b"_qs, expr(Ref::name(u"1 >>"_qs), {}, pipeline::Destination{u"b"_qs, false, false})},
        {u"$1 > @"_qs, expr(Ref::index(1))},
        {u"@<$1, $2> >> @"_qs, expr(Ref::listLiteral({u"$1"_qs, u"$2"_qs}))},
        {u"$1 > $!secret"_qs, expr(Ref::index(1), {}, pipeline::Destination{u"!secret"_qs, false, false})},
    };
    for (const Case& c : cases) {
        // The try sits inside the loop so that a text refused by mistake is reported by its own
        // row and the remaining rows still run.
        try {
            const pipeline::Expression parsed = pipeline::parse(c.text);
            // EXPECT rather than ASSERT keeps the loop going after a mismatch, and both sides are
            // printed through show because the raw structs would be hard to read.
            EXPECT_EQ(parsed, c.expected) << c.text.toStdString() << "\n  got      " << show(parsed)
                                          << "\n  expected " << show(c.expected);
        } catch (const pipeline::ParseError& error) {
            ADD_FAILURE() << c.text.toStdString() << " threw " << error.what();
        }
    }
}

// Pins the kind, the detail and the wording of each refusal. The wording is compared character for
// character, curly quotes and dashes included, so any change to a message has to be made here too.
TEST(PipelineParser, RefusesWithTheExactMessage)
{
    struct Refusal {
        QString text;
        Kind kind;
        // The piece of text the message is built around. It is kept raw: "@list[ ]" gives a single
        // blank, not an empty string, even though its message is the same as for "@list[]".
        QString detail;
        // Left empty when another row already covers the wording; the loop then checks only kind
        // and detail.
        QString message;
    };
    // The search for glued operators also looks inside quotes and substitutions, so "'a-1'" and
    // "$(x-1)" are refused, and so is a quoted date such as 2024-05-06. Digits of another script
    // are reserved as a destination, although the same digits are an ordinary name as a source.
    // Messages about "@" may still speak of "$": "> @3" is explained as "$3". The last rows each
    // contain two mistakes and show which one wins.
    const Refusal cases[] = {
        {u"$1 |"_qs, Kind::emptyFilter, {}, u"There is an empty step between two “|”."_qs},
        {u"$1 | | upper"_qs, Kind::emptyFilter, {}, u"There is an empty step between two “|”."_qs},
        {u"$1 +5"_qs, Kind::operatorNeedsSpace, u"+"_qs, u"An operator needs a space either side of it — write $1 + 5, not $1 +5."_qs},
        {u"$1 ++5"_qs, Kind::operatorNeedsSpace, u"++"_qs, u"An operator needs a space either side of it — write $1 ++ 5, not $1 ++5."_qs},
        {u"$1 ++x"_qs, Kind::operatorNeedsSpace, u"++"_qs, {}},
        {u"$-2"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"$1-5"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"$1 *.5"_qs, Kind::operatorNeedsSpace, u"*"_qs, {}},
        {u"'2024-05-06' | strftime %A"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"'a-1'"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"$(x-1)"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"$"_qs, Kind::emptyReference, {}, u"“$” needs a number or a variable name after it."_qs},
        {u"@"_qs, Kind::emptyReference, {}, u"“$” needs a number or a variable name after it."_qs},
        {u"${}"_qs, Kind::emptyReference, {}, {}},
        {u"@{}"_qs, Kind::emptyReference, {}, {}},
        {u"@[1]"_qs, Kind::emptyReference, {}, {}},
        {u"@list[1"_qs, Kind::unclosedSubscript, {}, u"“[” needs a “]” to close it."_qs},
        {u"@list[x]"_qs, Kind::subscriptIsNotAnIndex, u"x"_qs, u"“x” is not an index into a list — “[0]” is the first, “[-1]” the last."_qs},
        {u"@list[]"_qs, Kind::subscriptIsNotAnIndex, u""_qs, u"Which item? “[0]” is the first, “[-1]” the last."_qs},
        {u"@list[ ]"_qs, Kind::subscriptIsNotAnIndex, u" "_qs, u"Which item? “[0]” is the first, “[-1]” the last."_qs},
        {u"@list[99999999999999999999]"_qs, Kind::subscriptIsNotAnIndex, u"99999999999999999999"_qs, {}},
        {u"@<a, b"_qs, Kind::unclosedList, {}, u"“@<” needs a “>” to close it."_qs},
        {u"@<a> x"_qs, Kind::sourceIsNotAReference, u"@<a> x"_qs,
         u"A pipeline starts with a reference like $1 or $name, or text in quotes — not “@<a> x”."_qs},
        {u"$(| now"_qs, Kind::unclosedSubstitution, {}, u"“$(” needs a “)” to close it."_qs},
        {u"$(a) b"_qs, Kind::sourceIsNotAReference, u"$(a) b"_qs, {}},
        {u"'abc"_qs, Kind::unclosedString, u"'"_qs, u"That text needs a closing '."_qs},
        {u"\"abc"_qs, Kind::unclosedString, u"\""_qs, u"That text needs a closing \"."_qs},
        {u"'it''s'"_qs, Kind::sourceIsNotAReference, u"'it''s'"_qs, {}},
        {u"hello | upper"_qs, Kind::sourceIsNotAReference, u"hello"_qs, {}},
        {u"$1 > $2"_qs, Kind::destinationIsReserved, u"2"_qs, u"$2 is a clipboard position, so nothing can be stored in it."_qs},
        {u"$1 > @3"_qs, Kind::destinationIsReserved, u"3"_qs, u"$3 is a clipboard position, so nothing can be stored in it."_qs},
        {u"$1 > $\u0662"_qs, Kind::destinationIsReserved, u"\u0662"_qs, {}},
        {u"$1 > @list[0]"_qs, Kind::destinationIsAnItem, u"list"_qs,
         u"“@list[ … ]” is one item of a list, not a place to store something — write > @list for the whole list."_qs},
        {u"$1 > @<a>"_qs, Kind::destinationIsAListLiteral, {},
         u"“@< … >” is a list written out, not a list to store something in — name one instead."_qs},
        {u"$1 > 'x'"_qs, Kind::destinationIsNotAVariable, u"'x'"_qs,
         u"“'x'” is not a variable — the result can only be sent to a $name."_qs},
        {u"$1 > $(x)"_qs, Kind::destinationIsNotAVariable, u"$(x)"_qs, {}},
        {u"$1 > $"_qs, Kind::destinationIsNotAVariable, u"$"_qs, {}},
        {u"$1 > name"_qs, Kind::destinationIsNotAVariable, u"name"_qs, {}},
        {u"$1 >"_qs, Kind::missingDestination, {}, u"“>” needs a variable to send the result to, like > $name."_qs},
        {u"$1 >>  "_qs, Kind::missingDestination, {}, {}},
        // The destination is checked first, then glued operators, then the source, then the steps.
        {u"foo > $1"_qs, Kind::destinationIsReserved, u"1"_qs, {}},
        {u"$1-5 | | x"_qs, Kind::operatorNeedsSpace, u"-"_qs, {}},
        {u"foo | | x"_qs, Kind::sourceIsNotAReference, u"foo"_qs, {}},
    };
    for (const Refusal& c : cases) {
        try {
            const auto parsed = pipeline::parse(c.text);
            // Reaching this line means nothing was thrown, so the parsed form is printed to show
            // how the text was understood.
            ADD_FAILURE() << c.text.toStdString() << " parsed as " << show(parsed);
        } catch (const pipeline::ParseError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.text.toStdString() << ": " << error.what();
            EXPECT_EQ(error.detail(), c.detail) << c.text.toStdString();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.description(), c.message) << c.text.toStdString();
            }
            // The exception text must be the UTF-8 form of the description, which matters because
            // the messages contain non-ASCII punctuation.
            EXPECT_EQ(QString::fromUtf8(error.what()), error.description());
        }
    }
    // Built by hand because parsing does not give this error for blank text: "" and "   " parse to
    // the input reference in the table of accepted texts.
    EXPECT_EQ(pipeline::ParseError(Kind::empty).description(), u"Nothing to run."_qs);
}

// A split holds the text before the mark, the text after it, and whether the mark was ">>".
// Neither side is trimmed, so callers have to deal with the blanks themselves.
TEST(PipelineParser, SplitsAtTheLastDestinationMark)
{
    using Split = pipeline::DestinationSplit;
    // With no mark the whole text comes back and the target is nullopt, which is distinct from a
    // mark with nothing after it.
    EXPECT_EQ(pipeline::splitDestination(u"$1 | upper"_qs), (Split{u"$1 | upper"_qs, std::nullopt, false}));
    EXPECT_EQ(pipeline::splitDestination(u"$1 >>  @x "_qs), (Split{u"$1 "_qs, u"  @x "_qs, true}));
    // Of three marks in a row only the last one splits, as a plain ">". The ">>" before it stays
    // in the text, which is why parsing "$1 >>> $b" yields a variable named "1 >>".
    EXPECT_EQ(pipeline::splitDestination(u"$1 >>>x"_qs), (Split{u"$1 >>"_qs, u"x"_qs, false}));
    // A ">" inside parentheses, a list literal or quotes is not a destination mark, so nothing is
    // split here even though the text contains three of them.
    EXPECT_EQ(pipeline::splitDestination(u"$( a > b ) @<c> \"d>\""_qs),
              (Split{u"$( a > b ) @<c> \"d>\""_qs, std::nullopt, false}));
    // The doubled "$" does not hide the mark that follows it.
    EXPECT_EQ(pipeline::splitDestination(u"$$> x"_qs), (Split{u"$$"_qs, u" x"_qs, false}));
}

// A "|" separates steps and is dropped, while a spaced operator starts a new step and stays at its
// front, so that the step still says which filter to run.
TEST(PipelineParser, StepsKeepTheirBlanksAndJoinBack)
{
    // Empty text gives one empty step, not an empty list, so there is a first step to read the
    // source from.
    EXPECT_EQ(pipeline::splitIntoSteps(u""_qs), QStringList{u""_qs});
    // The blank before "+" stays with "$1 " and the one before "|" with "+ 5 ", so the pieces lose
    // nothing but the "|".
    EXPECT_EQ(pipeline::splitIntoSteps(u"$1 + 5 | upper"_qs), (QStringList{u"$1 "_qs, u"+ 5 "_qs, u" upper"_qs}));
    // "++" has to be matched as a whole; taking the first "+" alone would leave a stray one in the
    // operand.
    EXPECT_EQ(pipeline::splitIntoSteps(u"$1 ++ x"_qs), (QStringList{u"$1 "_qs, u"++ x"_qs}));
    // An operator at the start of a step, or glued to what follows, is an ordinary word.
    EXPECT_EQ(pipeline::splitIntoSteps(u"| + 5"_qs), (QStringList{u""_qs, u" + 5"_qs}));
    // The blank before "-" is not enough. Without one after it, "-x" remains part of the step,
    // which is what lets filters take options such as "-E".
    EXPECT_EQ(pipeline::splitIntoSteps(u"$1 -x"_qs), QStringList{u"$1 -x"_qs});
    EXPECT_EQ(pipeline::splitIntoSteps(u"'5' + 3"_qs), (QStringList{u"'5' "_qs, u"+ 3"_qs}));
    EXPECT_EQ(pipeline::splitIntoSteps(u"'a + b' | $(x | y)"_qs), (QStringList{u"'a + b' "_qs, u" $(x | y)"_qs}));
    // The end of the text counts as the space after an operator, so a trailing "+" becomes a step
    // of its own.
    EXPECT_EQ(pipeline::splitIntoSteps(u"$1 +"_qs), (QStringList{u"$1 "_qs, u"+"_qs}));
    // A step of blanks alone is still empty, but a line break survives trimming.
    EXPECT_EQ(pipeline::splitIntoSteps(u" \t+ 5"_qs), QStringList{u" \t+ 5"_qs});
    // The same holds after a "|": the blank and tab are all that precede "+", so the step is not
    // cut again.
    EXPECT_EQ(pipeline::splitIntoSteps(u"a | \t+ 5"_qs), (QStringList{u"a "_qs, u" \t+ 5"_qs}));
    EXPECT_EQ(pipeline::splitIntoSteps(u"\n+ 5"_qs), (QStringList{u"\n"_qs, u"+ 5"_qs}));
    // A long step splits the same way at its end.
    const QString words = QStringLiteral("word ab ").repeated(2000);
    // The long step is 2000 copies of eight characters, 16000 in all, and must come back with its
    // final blank while the "+" behind it still splits.
    EXPECT_EQ(pipeline::splitIntoSteps(u"$1 | f "_qs + words + u"+ 1"_qs),
              (QStringList{u"$1 "_qs, u" f "_qs + words, u"+ 1"_qs}));
}

// Both functions take a list of characters and the position of the opening bracket, and return the
// position of its partner, or nullopt when there is none.
TEST(PipelineParser, PartnersOfBracketsSkipQuotes)
{
    const QStringList c = qb::pipeline::scan::characters(u"(a ')' (b)) )"_qs);
    // The ")" at 4 is quoted and the one at 9 closes the inner "(b", so the partner is at 10; the
    // last one, at 12, is surplus.
    EXPECT_EQ(pipeline::closingParenthesis(c, 0), 10);
    EXPECT_EQ(pipeline::closingParenthesis(qb::pipeline::scan::characters(u"(a ')'"_qs), 0), std::nullopt);
    const QStringList angles = qb::pipeline::scan::characters(u"<a $(b > c) <d> '>'> e"_qs);
    // The ">" at 7 lies in a substitution, the one at 14 closes "<d" and the one at 17 is quoted,
    // which leaves 19.
    EXPECT_EQ(pipeline::closingAngle(angles, 0), 19);
    // The substitution never closes, so the ">" inside it cannot serve as the end of the list.
    EXPECT_EQ(pipeline::closingAngle(qb::pipeline::scan::characters(u"<a $(b > c"_qs), 0), std::nullopt);
    // Characters are user-perceived: an accented letter is one position.
    EXPECT_EQ(pipeline::closingParenthesis(qb::pipeline::scan::characters(u"(e\u0301)"_qs), 0), 2);
}

TEST(PipelineParser, WritesReferencesBack)
{
    // A literal is written in single quotes unless it contains one, and then in double quotes.
    // Nothing is escaped, so text holding both kinds keeps its inner double quotes as they are.
    const std::pair<Ref, QString> cases[] = {
        {Ref::index(3), u"$3"_qs},
        {Ref::name(u"my var"_qs), u"$my var"_qs},
        {Ref::list(u"l"_qs), u"@l"_qs},
        {Ref::listItem(u"l"_qs, -1), u"@l[-1]"_qs},
        {Ref::listLiteral({u"a"_qs, u"b"_qs}), u"@<a, b>"_qs},
        {Ref::substitution(u"| now"_qs), u"$(| now)"_qs},
        {Ref::literal(u"say \"hi\""_qs), u"'say \"hi\"'"_qs},
        {Ref::literal(u"it's"_qs), u"\"it's\""_qs},
        {Ref::literal(u"both \" and '"_qs), u"\"both \" and '\""_qs},
        {Ref::input(), u""_qs},
    };
    for (const auto& [reference, token] : cases)
        EXPECT_EQ(reference.token(), token);
    // A token parses back to the same reference, braces aside.
    for (const QString& text : {u"$12"_qs, u"@{a b}[2]"_qs, u"@<x, 'y, z'>"_qs, u"'q'"_qs})
        EXPECT_EQ(pipeline::reference(pipeline::reference(text).token()), pipeline::reference(text)) << text.toStdString();
}

TEST(PipelineParser, TellsPipelinesFromSearches)
{
    // A bare ">" does not make text a pipeline, and neither does a "|" inside quotes, so ordinary
    // searches containing them stay searches.
    for (const QString& text : {u""_qs, u"   "_qs, u"hello"_qs, u"'hello'"_qs, u"'a | b'"_qs, u"hello world"_qs, u"a > b"_qs})
        EXPECT_FALSE(pipeline::looksLikePipeline(text)) << text.toStdString();
    // A "$name" counts even inside quotes, unlike a "|", and blanks before the first sigil are
    // ignored.
    for (const QString& text : {u"  $1"_qs, u"| now"_qs, u"@list"_qs, u"hello | upper"_qs, u"'5' + 3"_qs, u"'Dear $name'"_qs})
        EXPECT_TRUE(pipeline::looksLikePipeline(text)) << text.toStdString();
}

TEST(PipelineParser, BareNamesInsideText)
{
    // The name is the run of letters, digits and underscores at the very start, optionally led by
    // "!". A "!" with no name after it gives an empty result, as do a leading blank and a brace.
    // Accented letters and digits of other scripts belong to the name.
    const std::pair<QString, QString> cases[] = {
        {u"name, hi"_qs, u"name"_qs}, {u"!pin."_qs, u"!pin"_qs}, {u"!"_qs, u""_qs},   {u"! x"_qs, u""_qs},
        {u" x"_qs, u""_qs},           {u"a_b1-c"_qs, u"a_b1"_qs},  {u"caf\u00e9!"_qs, u"caf\u00e9"_qs},
        {u"\u0661\u0662x"_qs, u"\u0661\u0662x"_qs}, {u"{x}"_qs, u""_qs},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(pipeline::bareName(text), name) << text.toStdString();
}

TEST(PipelineParser, OperatorTable)
{
    // The order is compared too. "+" comes before "++", so code that takes the first entry that
    // fits would misread "$1 ++ x".
    EXPECT_EQ(pipeline::operators(), (QStringList{u"+"_qs, u"-"_qs, u"*"_qs, u"/"_qs, u"++"_qs}));
}
