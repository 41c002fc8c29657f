/*
 * Checks the text helpers that work on a pipeline while it is still being typed. Some find the
 * fragment under the cursor at the end of the text (a reference, a filter or a destination), and
 * others replace that fragment while keeping what stands before it. The rest report unclosed
 * quotes, lists and subscripts, split and rejoin steps, and recognise list literals. Where a
 * substitution is open, the fragment helpers look at its inner text, so the same rules apply
 * inside "$(".
 */
#include "engine/PipelineEditing.h"
#include "engine/PipelineParser.h"

#include <gtest/gtest.h>

namespace pipeline = qb::pipeline;
using Fragment = qb::pipeline::Fragment;

namespace {
// Typed as an optional fragment so that the tables can mix it with real fragments.
const std::optional<Fragment> none = std::nullopt;
// The flag is false for a "$" variable and true for an "@" list.
Fragment variable(const QString& name) { return {name, false}; }
Fragment list(const QString& name) { return {name, true}; }
} // namespace

TEST(PipelineEditing, FindsTheOpenSubstitution)
{
    using Open = pipeline::OpenSubstitution;
    EXPECT_EQ(pipeline::openSubstitution(u""_qs), std::nullopt);
    EXPECT_EQ(pipeline::openSubstitution(u"$1 | f $(g)"_qs), std::nullopt);
    // A doubled dollar is an escaped one, so the parenthesis after it opens nothing.
    EXPECT_EQ(pipeline::openSubstitution(u"$1 | f $$(g"_qs), std::nullopt);
    EXPECT_EQ(pipeline::openSubstitution(u"$1 | f $(g"_qs), (Open{u"$1 | f $("_qs, u"g"_qs}));
    // The innermost open substitution is reported: "$(a)" has closed, and the bare "(" in "b (c"
    // does not open another. The two parts put together give the input again, with "$(" at the end
    // of the first.
    EXPECT_EQ(pipeline::openSubstitution(u"$($(a) $(b (c"_qs), (Open{u"$($(a) $("_qs, u"b (c"_qs}));
    // Quotes are not special here: a ")" inside them still closes.
    EXPECT_EQ(pipeline::openSubstitution(u"$(a ')'"_qs), std::nullopt);
}

TEST(PipelineEditing, TrailingReference)
{
    // A fragment is found where a reference could still grow: as the source, as a filter argument,
    // or inside an unclosed quoted source. It ends at a trailing space, a closing quote or an
    // opening "[". "$1 | $na" gives none because a filter name belongs there, and "$1 > $x" gives
    // none because that is a destination. A "[" within braces is part of the name, so "@{a[b}"
    // yields "a[b".
    const std::pair<QString, std::optional<Fragment>> cases[] = {
        {u""_qs, variable(u""_qs)},
        {u"$na"_qs, variable(u"na"_qs)},
        {u"  ${my v"_qs, variable(u"my v"_qs)},
        {u"@{my li"_qs, list(u"my li"_qs)},
        {u"@li"_qs, list(u"li"_qs)},
        {u"@list["_qs, none},
        {u"@{a[b}"_qs, list(u"a[b"_qs)},
        {u"@<$1, $"_qs, none},
        {u"'Dear $na"_qs, variable(u"na"_qs)},
        {u"'Dear ${na"_qs, variable(u"na"_qs)},
        {u"'Dear $!pi"_qs, variable(u"!pi"_qs)},
        {u"'Dear $$na"_qs, none},
        {u"'Dear $na'"_qs, none},
        {u"'Dear"_qs, none},
        {u"$1 | wrap $"_qs, variable(u""_qs)},
        {u"$1 | wrap @"_qs, list(u""_qs)},
        {u"$1 | wrap $na"_qs, variable(u"na"_qs)},
        {u"$1 | wrap $na "_qs, none},
        {u"$1 | $na"_qs, none},
        {u"$1 | wrap @l[0"_qs, none},
        {u"$1 | wrap @<a"_qs, none},
        {u"$1 | wrap x"_qs, none},
        {u"$1 > $x"_qs, none},
        {u"$1 | upper $(| wrap $na"_qs, variable(u"na"_qs)},
        {u"$1 | upper $($n"_qs, variable(u"n"_qs)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(pipeline::trailingReferenceFragment(text), expected) << text.toStdString();
}

TEST(PipelineEditing, TrailingFilterAndDestination)
{
    // The fragment is all the text after the last bar, arguments included, so "replace a" comes
    // back whole. It is absent once the end is a reference, an operator step or a destination.
    const std::pair<QString, std::optional<QString>> filters[] = {
        {u""_qs, std::nullopt},
        {u"$1"_qs, std::nullopt},
        {u"$1 |"_qs, u""_qs},
        {u"$1 | rep"_qs, u"rep"_qs},
        {u"$1 | replace a"_qs, u"replace a"_qs},
        {u"$1 | wrap $na"_qs, std::nullopt},
        {u"$1 + 5"_qs, std::nullopt},
        {u"$1 ++ x"_qs, std::nullopt},
        {u"$1 | upper > $x"_qs, std::nullopt},
        {u"$1 | upper $(| tr"_qs, u"tr"_qs},
    };
    for (const auto& [text, expected] : filters)
        EXPECT_EQ(pipeline::trailingFilterFragment(text), expected) << text.toStdString();

    // A bare arrow already counts, with an empty variable name, whether or not a space follows.
    // Anything after the name, even one space, ends the fragment.
    const std::pair<QString, std::optional<Fragment>> destinations[] = {
        {u""_qs, none},
        {u"$1 | upper"_qs, none},
        {u"$1 > "_qs, variable(u""_qs)},
        {u"$1 >"_qs, variable(u""_qs)},
        {u"$1 > $na"_qs, variable(u"na"_qs)},
        {u"$1 >> @na"_qs, list(u"na"_qs)},
        {u"$1 > $x y"_qs, none},
        {u"$1 > $x "_qs, none},
        {u"$1 | f $(| g > $o"_qs, variable(u"o"_qs)},
    };
    for (const auto& [text, expected] : destinations)
        EXPECT_EQ(pipeline::trailingDestinationFragment(text), expected) << text.toStdString();
}

TEST(PipelineEditing, ReplacesWhatIsBeingTyped)
{
    // A completed filter gets a trailing space, ready for an argument. Without a filter being
    // typed, the text comes back unchanged.
    EXPECT_EQ(pipeline::replacingTrailingFilter(u"$1 | rep"_qs, u"replace"), u"$1 | replace "_qs);
    EXPECT_EQ(pipeline::replacingTrailingFilter(u"$1 | upper $(| tr"_qs, u"trim"), u"$1 | upper $(| trim "_qs);
    EXPECT_EQ(pipeline::replacingTrailingFilter(u"$1 + 5 | up"_qs, u"upper"), u"$1 + 5 | upper "_qs);
    EXPECT_EQ(pipeline::replacingTrailingFilter(u"$1"_qs, u"upper"), u"$1"_qs);
    EXPECT_EQ(pipeline::replacingTrailingFilter(u""_qs, u"upper"), u""_qs);

    EXPECT_EQ(pipeline::replacingTrailingReference(u""_qs, u"$name"), u"$name"_qs);
    EXPECT_EQ(pipeline::replacingTrailingReference(u"$na"_qs, u"$name"), u"$name"_qs);
    // Just the reference is swapped, and unlike a filter it gets no trailing space.
    EXPECT_EQ(pipeline::replacingTrailingReference(u"$1 | wrap $na"_qs, u"$name"), u"$1 | wrap $name"_qs);
    EXPECT_EQ(pipeline::replacingTrailingReference(u"'Dear $na"_qs, u"$name"), u"'Dear $name"_qs);
    EXPECT_EQ(pipeline::replacingTrailingReference(u"$1 | f $(| wrap @l"_qs, u"@list"), u"$1 | f $(| wrap @list"_qs);

    // With no arrow yet, one is added with the destination, even to an empty text.
    EXPECT_EQ(pipeline::replacingTrailingDestination(u""_qs, u"$x"), u" > $x"_qs);
    EXPECT_EQ(pipeline::replacingTrailingDestination(u"$1 | upper"_qs, u"$x"), u"$1 | upper > $x"_qs);
    // An existing arrow is kept, so ">>" does not turn into ">".
    EXPECT_EQ(pipeline::replacingTrailingDestination(u"$1 >> @l"_qs, u"@log"), u"$1 >> @log"_qs);
    // Spacing around the arrow is normalised: "$1>$a" becomes "$1 > $abc".
    EXPECT_EQ(pipeline::replacingTrailingDestination(u"$1>$a"_qs, u"$abc"), u"$1 > $abc"_qs);
}

TEST(PipelineEditing, TrailingSubstitutionSource)
{
    // Something is returned just for a bare word, or nothing at all, after an open "$(". A
    // reference, a quote, a bar or a destination there already settles what is being typed.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"$1 ++ x"_qs, std::nullopt}, {u"$1 ++ $("_qs, u""_qs},     {u"$1 ++ $(str"_qs, u"str"_qs},
        {u"$1 ++ $($2"_qs, std::nullopt}, {u"$1 ++ $(| now"_qs, std::nullopt}, {u"$1 ++ $('x"_qs, std::nullopt},
        {u"$1 ++ $(@l"_qs, std::nullopt}, {u"$(a > $x"_qs, std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(pipeline::trailingSubstitutionSource(text), expected) << text.toStdString();
}

TEST(PipelineEditing, UnfinishedText)
{
    // The three flags are the answers expected from the text, list and subscript checks, in that
    // order.
    struct Case {
        QString text;
        bool text_, list, subscript;
    };
    // No row sets more than one flag. An unclosed quote counts at the start of the text but not in
    // a filter argument, and a ">" in quotes does not close a list. "@a[1][2" is open because of
    // its second subscript, while "$list[2" is not, as subscripts belong to "@".
    const Case cases[] = {
        {u""_qs, false, false, false},
        {u"'abc"_qs, true, false, false},
        {u"  \"abc"_qs, true, false, false},
        {u"'abc'"_qs, false, false, false},
        {u"$1 | wrap 'abc"_qs, false, false, false},
        {u"  @<$1, $2"_qs, false, true, false},
        {u"@<'>', $1>"_qs, false, false, false},
        {u"@<a> | f @<b"_qs, false, true, false},
        {u"$1 | f '@<"_qs, false, false, false},
        {u"$1 | f $(@<a"_qs, false, false, false},
        {u"@list[2"_qs, false, false, true},
        {u"@list["_qs, false, false, true},
        {u"@list[2]"_qs, false, false, false},
        {u"@list"_qs, false, false, false},
        {u"@{a[b}"_qs, false, false, false},
        {u"@a[1][2"_qs, false, false, true},
        {u"$list[2"_qs, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pipeline::hasUnclosedText(c.text), c.text_) << c.text.toStdString();
        EXPECT_EQ(pipeline::hasUnclosedList(c.text), c.list) << c.text.toStdString();
        EXPECT_EQ(pipeline::hasUnclosedSubscript(c.text), c.subscript) << c.text.toStdString();
    }
}

TEST(PipelineEditing, StepsAndChains)
{
    const QStringList steps = pipeline::splitIntoSteps(u"$1 ++ x"_qs);
    // The space before an operator stays with the step to its left, so joining can restore the
    // text exactly.
    ASSERT_EQ(steps, (QStringList{u"$1 "_qs, u"++ x"_qs}));
    EXPECT_TRUE(pipeline::isOperatorStep(steps[1]));
    // An operator step must begin with its sign, and something joined to the sign, as in "-5",
    // makes it a number instead. A lone "*" still counts.
    EXPECT_FALSE(pipeline::isOperatorStep(u" + 5"_qs));
    EXPECT_FALSE(pipeline::isOperatorStep(u"-5"_qs));
    EXPECT_TRUE(pipeline::isOperatorStep(u"*"_qs));
    EXPECT_FALSE(pipeline::isOperatorStep(u""_qs));
    for (const QString& text : {u"$1 ++ x"_qs, u"$1 + 5 | upper"_qs, u"'a|b' | f $(x | y) - 2"_qs, u""_qs})
        EXPECT_EQ(pipeline::joinSteps(pipeline::splitIntoSteps(text)), text) << text.toStdString();
    EXPECT_EQ(pipeline::joinSteps({}), u""_qs);
    // An operator step after a bar where splitting would not cut again keeps its bar.
    for (const QString& text : {u"$1|+ 5"_qs, u"$1 |-|x"_qs, u"$1 |+"_qs, u"x|-"_qs, u"\n|*|a"_qs})
        EXPECT_EQ(pipeline::splitIntoSteps(pipeline::joinSteps(pipeline::splitIntoSteps(text))),
                  pipeline::splitIntoSteps(text))
            << text.toStdString();
    EXPECT_EQ(pipeline::joinSteps({u"$1 "_qs, u"+ 5"_qs}), u"$1 + 5"_qs);
    // Replacing the last filter leaves the earlier text alone, so the unusual bar before "+ 5"
    // survives.
    EXPECT_EQ(pipeline::replacingTrailingFilter(u"$1|+ 5 | up"_qs, u"upper"), u"$1|+ 5 | upper "_qs);

    EXPECT_EQ(pipeline::source(u"  $1  | upper"_qs), u"$1"_qs);
    EXPECT_EQ(pipeline::source(u""_qs), u""_qs);
    // An operator step follows the source without a bar, so the chain begins with the operator
    // itself.
    EXPECT_EQ(pipeline::chain(u"$1 + 5 * 2"_qs), u"+ 5 * 2"_qs);
    EXPECT_EQ(pipeline::chain(u"$1 + 5 | upper"_qs), u"+ 5 | upper"_qs);
    EXPECT_EQ(pipeline::chain(u"$1 | upper > $x"_qs), u"upper > $x"_qs);
    // Steps are trimmed and joined again, which evens out the uneven spacing around the bars.
    EXPECT_EQ(pipeline::chain(u"$1 |  trim |upper"_qs), u"trim | upper"_qs);
    EXPECT_EQ(pipeline::chain(u"$1"_qs), u""_qs);
}

TEST(PipelineEditing, GatheringLists)
{
    EXPECT_TRUE(pipeline::startsWithListLiteral(u" \n @<$1, $2"_qs));
    EXPECT_FALSE(pipeline::startsWithListLiteral(u"$1 @<"_qs));
    EXPECT_FALSE(pipeline::startsWithListLiteral(u""_qs));
    EXPECT_EQ(pipeline::listLiteralClose(u"  @<$1, $2"_qs), std::nullopt);
    // The result is the index of the closing ">": the quoted one at 3 is skipped and the one at 9
    // is found.
    EXPECT_EQ(pipeline::listLiteralClose(u"@<'>', $1>"_qs), 9);
    // The index counts from the start of the whole text, leading space included.
    EXPECT_EQ(pipeline::listLiteralClose(u" @<a> | x"_qs), 4);
    EXPECT_EQ(pipeline::listLiteralClose(u"$1"_qs), std::nullopt);
    // A list is still gathering while it is unclosed, or while nothing follows it but an arrow
    // with no name after it.
    for (const QString& text : {u"@<$2, $1>"_qs, u"@<$2, $1> > @"_qs, u"  @<$2"_qs, u"@<> >> @ "_qs})
        EXPECT_TRUE(pipeline::isGatheringList(text)) << text.toStdString();
    // A named destination or a filter after the list ends the gathering.
    for (const QString& text : {u"@<$2> > @x"_qs, u"@<$2> | upper"_qs, u"$1"_qs, u""_qs})
        EXPECT_FALSE(pipeline::isGatheringList(text)) << text.toStdString();
}

TEST(PipelineEditing, FragmentsAndQuotedText)
{
    EXPECT_EQ(pipeline::fragment(u"$na"), variable(u"na"_qs));
    EXPECT_EQ(pipeline::fragment(u"@{my li"), list(u"my li"_qs));
    // Braces are removed whether or not the closing one has been typed.
    EXPECT_EQ(pipeline::fragment(u"${x}"), variable(u"x"_qs));
    EXPECT_EQ(pipeline::fragment(u""), variable(u""_qs));
    using Inside = pipeline::TextReference;
    // The number is the offset of the "$": the quote is 0, "Dear" takes 1 to 4 and the space 5, so
    // it is 6. Two leading spaces in the next case move it to 8.
    EXPECT_EQ(pipeline::referenceInsideText(u"'Dear $na"_qs), (Inside{6, variable(u"na"_qs)}));
    EXPECT_EQ(pipeline::referenceInsideText(u"  'Dear ${!p"_qs), (Inside{8, variable(u"!p"_qs)}));
    EXPECT_EQ(pipeline::referenceInsideText(u"'$"_qs), (Inside{1, variable(u""_qs)}));
    EXPECT_EQ(pipeline::referenceInsideText(u"'Dear $$na"_qs), std::nullopt);
    // The quote has to open the text; a quoted part after another source does not count.
    EXPECT_EQ(pipeline::referenceInsideText(u"$1 'Dear $na"_qs), std::nullopt);
    EXPECT_EQ(pipeline::referenceInsideText(u"'na"_qs), std::nullopt);
    EXPECT_TRUE(pipeline::startsQuoted(u"  'x"_qs));
    EXPECT_FALSE(pipeline::startsQuoted(u"x'"_qs));
    EXPECT_FALSE(pipeline::startsQuoted(u""_qs));
}
