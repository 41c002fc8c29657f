/*
 * Checks the advice given about a pipeline before it runs: what it reads and writes, which filters
 * it names, and what is wrong or surprising about it. Small builders make the action lists that
 * filter names are looked up in, and the parser turns most texts into the expressions under test.
 * The precedence warning, the source descriptions and the search for nested filters are each
 * tested alone, and the review test then checks them combined with lookup and cycle detection.
 */
#include "engine/PipelineDiagnostics.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineReview.h"
#include "models/Action.h"

#include <gtest/gtest.h>

using qb::Action;
using qb::ActionKind;
namespace pipeline = qb::pipeline;
using Ref = qb::pipeline::Reference;

namespace {

// An empty operand means the action has no fixed one, so the operand has to come from the
// arguments written in the pipeline.
Action arithmetic(const QString& keyword, const QString& op, const QString& operand = {})
{
    Action action;
    action.name = keyword;
    action.kind = ActionKind::arithmetic;
    action.arithmeticOperator = op;
    action.arithmeticOperand = operand;
    return action;
}

Action pipelineAction(const QString& keyword, const QString& pipeline)
{
    Action action;
    action.name = keyword;
    action.kind = ActionKind::pipeline;
    action.pipeline = pipeline;
    return action;
}

// The kind is left at its default, which serves for a filter that merely has to exist under its
// name.
Action plain(const QString& keyword)
{
    Action action;
    action.name = keyword;
    return action;
}

// The keyword and the operator are separate on purpose: "triple" multiplies by a fixed 3, so a
// warning has to be worked out from the action's operator and not from the word typed.
std::vector<Action> arithmeticActions()
{
    return {arithmetic(u"+"_qs, u"+"_qs), arithmetic(u"-"_qs, u"-"_qs), arithmetic(u"*"_qs, u"*"_qs),
            arithmetic(u"/"_qs, u"/"_qs), arithmetic(u"triple"_qs, u"*"_qs, u"3"_qs), arithmetic(u"mod"_qs, u"%"_qs),
            plain(u"upper"_qs)};
}

// Only the filters are passed on, so the source plays no part and the warnings call it x.
std::optional<QString> warningFor(const QString& text)
{
    return pipeline::precedenceWarning(pipeline::parse(text).filters, arithmeticActions());
}

} // namespace

// The warning appears when additive and multiplicative steps are mixed, in either order. "$1 * 2 +
// 1" is therefore reported too, although its grouping matches ordinary precedence.
TEST(PipelineDiagnostics, PrecedenceWarning)
{
    EXPECT_EQ(warningFor(u"$1 + 1 * 2"_qs),
              u"Steps run left to right, arithmetic included: with x as the text, this is (x + 1) * 2, not x + 1 * 2."_qs);
    EXPECT_EQ(warningFor(u"$1 * 2 + 1"_qs),
              u"Steps run left to right, arithmetic included: with x as the text, this is (x * 2) + 1, not x * 2 + 1."_qs);
    // Filters that are not arithmetic are left out, so a warning spans them.
    EXPECT_EQ(warningFor(u"$1 + 1 | upper | / 4 - 2"_qs),
              u"Steps run left to right, arithmetic included: with x as the text, this is ((x + 1) / 4) - 2, not x + 1 / 4 - 2."_qs);
    // An operand left out comes from the action; written arguments are joined as written.
    EXPECT_EQ(warningFor(u"$1 | triple | + $x  y"_qs),
              u"Steps run left to right, arithmetic included: with x as the text, this is (x * 3) + $x y, not x * 3 + $x y."_qs);
    // Steps of one precedence level, or a single step, give no warning.
    EXPECT_EQ(warningFor(u"$1 + 1 - 2"_qs), std::nullopt);
    EXPECT_EQ(warningFor(u"$1 * 2"_qs), std::nullopt);
    EXPECT_EQ(warningFor(u"$1 / 2 * 3"_qs), std::nullopt);
    // A "%" step followed by "+" does not count as a mix.
    EXPECT_EQ(warningFor(u"$1 | mod 2 | + 1"_qs), std::nullopt);
    // A name with no action is passed over, which leaves "+ 1" on its own.
    EXPECT_EQ(warningFor(u"$1 | nosuch | + 1"_qs), std::nullopt);
}

TEST(PipelineReview, DescribesSources)
{
    // The ordinals cover the irregular endings: 11 and 12 take "th" although they end in 1 and 2,
    // while 21 takes "st".
    const std::pair<Ref, QString> cases[] = {
        {Ref::index(1), u"$1, the newest clipboard item"_qs},
        {Ref::index(2), u"$2, the 2nd newest clipboard item"_qs},
        {Ref::index(3), u"$3, the 3rd newest clipboard item"_qs},
        {Ref::index(4), u"$4, the 4th newest clipboard item"_qs},
        {Ref::index(11), u"$11, the 11th newest clipboard item"_qs},
        {Ref::index(12), u"$12, the 12th newest clipboard item"_qs},
        {Ref::index(21), u"$21, the 21st newest clipboard item"_qs},
        {Ref::index(0), u"$0, the 0th newest clipboard item"_qs},
        {Ref::name(u"x"_qs), u"$x"_qs},
        {Ref::list(u"l"_qs), u"@l, a list"_qs},
        {Ref::listItem(u"l"_qs, -1), u"@l[-1], one item of a list"_qs},
        {Ref::listLiteral({}), u"an empty list"_qs},
        {Ref::listLiteral({u"a"_qs, u"b"_qs}), u"a list of 2"_qs},
        {Ref::substitution(u"| now"_qs), u"what $(| now) produces"_qs},
        {Ref::literal(u"hi"_qs), u"the text \"hi\""_qs},
        {Ref::input(), u"the text it is given"_qs},
    };
    for (const auto& [reference, description] : cases)
        EXPECT_EQ(pipeline::describe(reference), description);
}

TEST(PipelineReview, ReviewsTheTextAgainstTheActions)
{
    // The added actions form the graph that the cycle check walks: "a" calls itself, "b" reaches
    // "a", "c" reaches it only inside a substitution, "loop1" and "loop2" call each other, and
    // "broken" does not parse.
    std::vector<Action> actions = arithmeticActions();
    actions.push_back(pipelineAction(u"a"_qs, u"$1 | a"_qs));
    actions.push_back(pipelineAction(u"b"_qs, u"$1 | a"_qs));
    actions.push_back(pipelineAction(u"c"_qs, u"$( $1 | a ) | upper"_qs));
    actions.push_back(pipelineAction(u"loop1"_qs, u"$1 | loop2"_qs));
    actions.push_back(pipelineAction(u"loop2"_qs, u"$1 | loop1"_qs));
    actions.push_back(pipelineAction(u"broken"_qs, u"$1 |"_qs));

    using Review = pipeline::Review;
    const QString input = u"the text it is given"_qs;
    const QString leadsBackA = u"“a” leads back to this action, so it would never finish."_qs;
    struct Case {
        QString text;
        // The action being edited. "z" is not in the list, so no filter can lead back to it; the
        // rows without a keyword are the ones that do not require filters.
        QString keyword;
        // When true, a bare "$1" is a problem because no filter runs. Quoted text and a
        // substitution are accepted without filters either way.
        bool requiresFilters;
        // The values are reads, writes, filters, problems and warnings, in that order.
        Review expected;
    };
    // The filters field lists top-level names only, yet problems are also collected from nested
    // pipelines: "upper $(| nosuch)" lists "upper" and still reports "nosuch". A cycle is blamed
    // on the filter as written, so editing "a" with "$1 | b" names "b". Repeated mistakes are
    // reported once per use. A text that does not parse falls back to the input description with
    // the parse error as its single problem.
    const Case cases[] = {
        {u" \n\t "_qs, u"a"_qs, true, Review{input, {}, {}, {u"This action has no pipeline yet, so it does nothing."_qs}, {}}},
        {u""_qs, {}, false, Review{input, {}, {}, {u"There is no pipeline here yet, so nothing would be typed."_qs}, {}}},
        {u"$1 +5"_qs, u"z"_qs, true,
         Review{input, {}, {}, {u"An operator needs a space either side of it — write $1 + 5, not $1 +5."_qs}, {}}},
        {u"$1 | a"_qs, u"a"_qs, true, Review{u"$1, the newest clipboard item"_qs, {}, {u"a"_qs}, {leadsBackA}, {}}},
        {u"$1 | b"_qs, u"a"_qs, true,
         Review{u"$1, the newest clipboard item"_qs, {}, {u"b"_qs}, {u"“b” leads back to this action, so it would never finish."_qs}, {}}},
        {u"$1 | upper $(| a)"_qs, u"a"_qs, true, Review{u"$1, the newest clipboard item"_qs, {}, {u"upper"_qs}, {leadsBackA}, {}}},
        // Filters inside the substitutions of other actions are not followed.
        {u"$1 | c"_qs, u"a"_qs, true, Review{u"$1, the newest clipboard item"_qs, {}, {u"c"_qs}, {}, {}}},
        // A cycle that does not pass through the edited action ends.
        {u"$1 | loop1"_qs, u"a"_qs, true, Review{u"$1, the newest clipboard item"_qs, {}, {u"loop1"_qs}, {}, {}}},
        {u"$1 | broken"_qs, u"a"_qs, true, Review{u"$1, the newest clipboard item"_qs, {}, {u"broken"_qs}, {}, {}}},
        {u"$1"_qs, u"z"_qs, true,
         Review{u"$1, the newest clipboard item"_qs, {}, {}, {u"There are no filters to run — add one after a “|”."_qs}, {}}},
        {u"$1"_qs, {}, false, Review{u"$1, the newest clipboard item"_qs, {}, {}, {}, {}}},
        {u"'hello'"_qs, u"z"_qs, true, Review{u"the text \"hello\""_qs, {}, {}, {}, {}}},
        {u"$(| now)"_qs, u"z"_qs, true, Review{u"what $(| now) produces"_qs, {}, {}, {u"No filter named “now”."_qs}, {}}},
        {u"$1 | nosuch | nosuch"_qs, u"z"_qs, true,
         Review{u"$1, the newest clipboard item"_qs, {}, {u"nosuch"_qs, u"nosuch"_qs},
                {u"No filter named “nosuch”."_qs, u"No filter named “nosuch”."_qs}, {}}},
        {u"@<a, b> > @out"_qs, {}, false, Review{u"a list of 2"_qs, pipeline::Destination{u"out"_qs, true, false}, {}, {}, {}}},
        {u"$1 + 1 * 2 > $n"_qs, u"z"_qs, true,
         Review{u"$1, the newest clipboard item"_qs, pipeline::Destination{u"n"_qs, false, false}, {u"+"_qs, u"*"_qs}, {},
                {u"Steps run left to right, arithmetic included: with x as the text, this is (x + 1) * 2, not x + 1 * 2."_qs}}},
        // Nested pipelines in arguments are reviewed; one that does not parse reports nothing.
        {u"$1 | upper $(| nosuch) $(| |)"_qs, u"z"_qs, true,
         Review{u"$1, the newest clipboard item"_qs, {}, {u"upper"_qs}, {u"No filter named “nosuch”."_qs}, {}}},
    };
    for (const Case& c : cases) {
        const Review review = pipeline::review(c.text, c.keyword, actions, c.requiresFilters);
        // The fields are compared one at a time so that a failure shows which part of the review
        // differs.
        EXPECT_EQ(review.reads, c.expected.reads) << c.text.toStdString();
        EXPECT_EQ(review.writes, c.expected.writes) << c.text.toStdString();
        EXPECT_EQ(review.filters, c.expected.filters) << c.text.toStdString();
        EXPECT_EQ(review.problems, c.expected.problems) << c.text.toStdString();
        EXPECT_EQ(review.warnings, c.expected.warnings) << c.text.toStdString();
    }
}

TEST(PipelineReview, FindsSubstitutionsAndNestedFilters)
{
    // "$$(" does not open a substitution and an unclosed "$(" is skipped, while the inner
    // parentheses in "d (e)" are balanced and kept.
    EXPECT_EQ(pipeline::substitutions(u"a $(b) $$(c) $(d (e)) $(open"_qs), (QStringList{u"b"_qs, u"d (e)"_qs}));
    // Only the outermost substitution is returned; a caller has to parse its text to reach the one
    // inside.
    EXPECT_EQ(pipeline::substitutions(u"$($(x))"_qs), QStringList{u"$(x)"_qs});
    const auto filters = pipeline::nestedFilters(pipeline::parse(u"$(| f) | g $(| h $(| i))"_qs));
    QStringList names;
    for (const auto& filter : filters)
        names << filter.name;
    // The pipeline's own filters come first, then those in its source, then those in arguments,
    // going deeper each time. That is why "g" precedes "f" although "f" is written first.
    EXPECT_EQ(names, (QStringList{u"g"_qs, u"f"_qs, u"h"_qs, u"i"_qs}));
    // Substitutions inside a quoted source are not looked into.
    EXPECT_TRUE(pipeline::nestedFilters(pipeline::parse(u"'$(| f)'"_qs)).empty());
}
