/*
 * Turns pipeline text into the sentences the editors display. `review` is the way in: a text that
 * is blank or does not parse ends it with a single problem; otherwise it words the source, lists
 * the filters, then checks each filter, nested ones included, against the actions. `nestedFilters`
 * gathers the filters by parsing each substitution as a pipeline of its own, and `reaches` follows
 * filter names from action to action to find loops. Nothing is kept between calls: the path walked
 * so far travels by value through the recursion.
 */
#include "engine/PipelineReview.h"

#include "engine/PipelineDiagnostics.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"
#include "models/Action.h"
#include "util/Text.h"

// What the action editor and the abbreviations pane show about a pipeline before it runs. The
// review looks only at the text and the actions: it never reads the history or runs anything.

namespace qb::pipeline {

using namespace scan;

namespace {

const QString readsInput = QStringLiteral("the text it is given");

/// "2nd", "3rd", "11th", "21st".
QString ordinal(std::int64_t n)
{
    // Negating as unsigned gives the smallest 64-bit value a magnitude too, where negating it as
    // signed would overflow.
    const std::uint64_t magnitude = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
    const std::uint64_t lastTwo = magnitude % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" whatever their last digit, so the last two digits are looked at
    // first: 111 leaves 11 and gives "111th", while 121 leaves 21 and gives "121st".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (magnitude % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    return QString::number(n) + QLatin1StringView(suffix);
}

} // namespace

QString describe(const Reference& reference)
{
    struct Describer {
        QString operator()(const Reference::Index& r) const
        {
            const QString token = u'$' + QString::number(r.position);
            if (r.position == 1)
                return token + QStringLiteral(", the newest clipboard item");
            return token + QStringLiteral(", the ") + ordinal(r.position) + QStringLiteral(" newest clipboard item");
        }
        QString operator()(const Reference::Name& r) const { return u'$' + r.name; }
        QString operator()(const Reference::List& r) const { return u'@' + r.name + QStringLiteral(", a list"); }
        QString operator()(const Reference::ListItem& r) const
        {
            return u'@' + r.name + u'[' + QString::number(r.index) + QStringLiteral("], one item of a list");
        }
        QString operator()(const Reference::ListLiteral& r) const
        {
            if (r.elements.isEmpty())
                return QStringLiteral("an empty list");
            return QStringLiteral("a list of ") + QString::number(r.elements.size());
        }
        QString operator()(const Reference::Substitution& r) const
        {
            return QStringLiteral("what $(") + r.text + QStringLiteral(") produces");
        }
        QString operator()(const Reference::Literal& r) const { return QStringLiteral("the text ") + Reference::quoted(r.text); }
        QString operator()(const Reference::Input&) const { return readsInput; }
    };
    // The visitor has no catch-all, so a new kind of reference needs its own overload in
    // `Describer` before this compiles.
    return std::visit(Describer{}, reference.value);
}

QStringList substitutions(QStringView text)
{
    const QStringList c = characters(text);
    QStringList found;
    for (qsizetype i = 0; i < c.size();) {
        // An escaped "$" is stepped over as a pair, or its second "$" would open a substitution:
        // "$$(date)" resumes at the "(" and yields nothing.
        if (pairAt(c, i, u"$", u"$")) {
            i += 2;
        } else if (pairAt(c, i, u"$", u"(")) {
            if (const auto close = closingParenthesis(c, i + 1)) {
                // The scan resumes after the partner, so only outermost substitutions are listed:
                // "$(a $(b))" yields the one text "a $(b)".
                found << join(c, i + 2, *close);
                i = *close + 1;
            } else {
                // Without a partner only the "$" is passed, so a complete substitution further on
                // is still found: "$(a $(b)" yields "b".
                ++i;
            }
        } else {
            ++i;
        }
    }
    return found;
}

// Each inner text has lost the "$(" and ")" around it, so the recursion works on ever shorter
// texts and ends. A filter written twice appears twice, and so can be reported twice by `review`.
std::vector<Filter> nestedFilters(const Expression& expression)
{
    QStringList nested;
    if (const auto* source = expression.source.as<Reference::Substitution>())
        nested << source->text;
    for (const Filter& filter : expression.filters)
        for (const QString& argument : filter.arguments)
            nested << substitutions(argument);

    std::vector<Filter> out = expression.filters;
    for (const QString& text : nested) {
        try {
            const std::vector<Filter> inner = nestedFilters(parse(text));
            out.insert(out.end(), inner.begin(), inner.end());
        } catch (const ParseError&) {
            // A nested text that does not parse is reported when it runs.
        }
    }
    return out;
}

bool reaches(QStringView keyword, const Action& action, const std::vector<Action>& actions, QStringList seen)
{
    // A keyword already on the path ends that branch, which keeps loops that avoid `keyword` from
    // recursing forever: looking for "a" where "b" runs "c" and "c" runs "b" stops at the second
    // "b" with false.
    if (action.kind != ActionKind::pipeline || seen.contains(action.name))
        return false;
    Expression expression;
    try {
        expression = parse(action.pipeline);
    } catch (const ParseError&) {
        return false;
    }
    seen << action.name;
    for (const Filter& filter : expression.filters) {
        // The name is compared before it is looked up, so the loop is found even if `actions` does
        // not hold the action being edited.
        if (filter.name == keyword)
            return true;
        if (const Action* next = Action::named(actions, filter.name))
            if (reaches(keyword, *next, actions, seen))
                return true;
    }
    return false;
}

Review review(QStringView text, QStringView keyword, const std::vector<Action>& actions,
                                  bool requiresFilters)
{
    Review review;
    review.reads = readsInput;
    // This has to come before parsing: an empty text parses as the input with no filter and would
    // raise no error.
    if (text::trimmed(text).isEmpty()) {
        review.problems << (requiresFilters ? QStringLiteral("This action has no pipeline yet, so it does nothing.")
                                            : QStringLiteral("There is no pipeline here yet, so nothing would be typed."));
        return review;
    }
    Expression expression;
    try {
        expression = parse(text);
    } catch (const ParseError& error) {
        // The other fields keep their starting values here: `reads` is the given text, and there
        // is no destination and no filter.
        review.problems << error.description();
        return review;
    }
    review.reads = describe(expression.source);
    review.writes = expression.destination;
    for (const Filter& filter : expression.filters)
        review.filters << filter.name;
    if (const auto warning = precedenceWarning(expression.filters, actions))
        review.warnings << *warning;

    for (const Filter& filter : nestedFilters(expression)) {
        const Action* action = Action::named(actions, filter.name);
        // The action's own name is compared first because `reaches` looks only at the filters
        // inside the action it is handed. It starts with an empty path for each filter, so one
        // check does not cut another short.
        if (!action)
            review.problems << QStringLiteral("No filter named ") + text::curlyQuoted(filter.name) + u'.';
        else if (action->name == keyword || reaches(keyword, *action, actions, {}))
            review.problems << text::curlyQuoted(filter.name) + QStringLiteral(" leads back to this action, so it would never finish.");
    }
    // A substitution or a literal brings its own text, so it is useful without filters; a bare
    // "$2" is reported when filters are required.
    const bool producesItself = expression.source.as<Reference::Substitution>() || expression.source.as<Reference::Literal>();
    if (requiresFilters && expression.filters.empty() && !producesItself)
        review.problems << QStringLiteral("There are no filters to run — add one after a “|”.");
    return review;
}

} // namespace qb::pipeline
