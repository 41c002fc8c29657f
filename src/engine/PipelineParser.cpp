/*
 * Turns pipeline text into an Expression and writes references back as text. parse first cuts off
 * the destination at the last free ">", then cuts the body into steps at pipes and spaced
 * operators; the first step becomes the source and the others are split into words, a filter name
 * and its arguments. Scanning runs over lists of characters, and protected spans such as quoted
 * text are stepped over whole, so the signs inside them do not cut anything. Malformed text throws
 * a ParseError, whose case and detail make up the message. The functions share no changing state.
 */
#include "engine/PipelineParser.h"

#include "engine/PipelineScan.h"
#include "util/NumberValue.h"
#include "util/Text.h"

namespace qb::pipeline {

using namespace scan;

namespace {

/// A step operator at `i` splits the step only when the step so far ends in white space and holds
/// more than blanks, so an operator at the start of a step, or glued to a word, is an ordinary word.
/// The step so far always ends with the character before `i`; whether it holds more than blanks is
/// carried along by the caller, so a long step is not read again at every character.
std::optional<QString> stepOperator(qsizetype i, const QStringList& c, bool holdsMoreThanBlanks)
{
    // The flag is false at the start of the text, so the look at the character before `i` never
    // reaches below index 0.
    if (!holdsMoreThanBlanks || !isWhite(c[i - 1]))
        return std::nullopt;
    return operatorAt(c, i);
}

/// The first "[" and everything through the first "]" after it removed.
QString withoutSubscript(const QString& text)
{
    // Used before looking for glued operators, so the minus in "@names[-1]" is not taken for a
    // subtraction: the text becomes "@names". Without a complete pair of brackets the text comes
    // back unchanged.
    const QStringList c = characters(text);
    const qsizetype open = c.indexOf(QStringLiteral("["));
    if (open < 0)
        return text;
    const qsizetype close = c.indexOf(QStringLiteral("]"), open + 1);
    if (close < 0)
        return text;
    return join(c, 0, open) + join(c, close + 1, c.size());
}

/// An operator written against a number, as in ‘$1 +5’ or ‘$1-5’, which would not split into steps.
std::optional<QString> gluedOperator(const QString& trimmedStep)
{
    // Names in "${ … }" and the elements of "@< … >" may hold signs of their own, so neither form
    // is checked.
    if (startsWith(trimmedStep, u"$", u"{") || startsWith(trimmedStep, u"@", u"<"))
        return std::nullopt;
    const QStringList c = characters(trimmedStep.startsWith(u'@') ? withoutSubscript(trimmedStep) : trimmedStep);
    // Starts at 1 because the first character has nothing before it to be glued to.
    for (qsizetype i = 1; i < c.size(); ++i) {
        QString op;
        // The pair is tested before the single signs. Otherwise "$1++x" would go unnoticed, since
        // neither "+" on its own is followed by a number.
        if (pairAt(c, i, u"+", u"+"))
            op = QStringLiteral("++");
        else if (c[i] == u"+" || c[i] == u"-" || c[i] == u"*" || c[i] == u"/")
            op = c[i];
        else
            continue;
        const qsizetype after = i + op.size();
        // A sign followed by white space or by the end is not glued on this side, so "$1 + 5"
        // passes.
        if (after >= c.size() || isWhite(c[after]))
            continue;
        if (op == u"++")
            return op;
        // Arithmetic signs count only before a number or a point. "$my-name" stays a usable name,
        // while "$1-5" and "$1 +.5" are reported.
        if (isNumber(c[after]) || c[after] == u".")
            return op;
    }
    return std::nullopt;
}

QString stripBraces(const QString& name)
{
    // Only the outer pair goes, and "{}" becomes empty, which the callers refuse as an empty
    // reference.
    if (name.startsWith(u'{') && name.endsWith(u'}') && name.size() >= 2)
        return name.mid(1, name.size() - 2);
    return name;
}

Reference literalReference(const QStringList& c, const QString& text)
{
    const auto close = closingQuote(c, 0);
    // The detail is the opening quote mark, which the message then names as the one needed to
    // close the text.
    if (!close)
        throw ParseError(ParseError::Case::unclosedString, c[0]);
    // The quoted text has to be the whole source: anything after the closing mark, as in "a" b, is
    // refused.
    if (*close != c.size() - 1)
        throw ParseError(ParseError::Case::sourceIsNotAReference, text);
    return Reference::literal(join(c, 1, *close));
}

/// The elements of a written-out list: cut at commas outside protected spans and trimmed; a
/// last empty piece is dropped, so "@<a, b,>" has two elements and "@<>" none.
QStringList listElements(const QStringList& c, qsizetype from, qsizetype to)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = from; i < to;) {
        if (const auto end = protectedSpanEnd(c, i)) {
            // A span that reaches past the end of the list is cut there, so nothing from the
            // closing ">" onwards gets into an element.
            const qsizetype stop = std::min(*end, to);
            // The span is copied with its quotes, so a comma inside them does not cut: @<"a, b",
            // c> has two elements.
            current += join(c, i, stop);
            i = stop;
            continue;
        }
        if (c[i] == u",") {
            pieces << trim(current);
            current.clear();
        } else {
            current += c[i];
        }
        ++i;
    }
    // The text after the last comma has no comma of its own to end it. Only this last piece may be
    // dropped; "@<a,,b>" keeps its empty middle element.
    pieces << trim(current);
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

/// The position of the "[" of a subscript that ends the name, or nothing.
std::optional<qsizetype> subscriptStart(const QStringList& name)
{
    if (name.isEmpty() || name.last() != u"]")
        return std::nullopt;
    // The last "[" is the one that pairs with the final "]".
    const qsizetype open = name.lastIndexOf(QStringLiteral("["));
    return open >= 0 ? std::optional(open) : std::nullopt;
}

Reference listReference(const QStringList& c, const QString& text)
{
    using Case = ParseError::Case;
    if (pairAt(c, 0, u"@", u"<")) {
        // The search starts on the "<" at index 1, so the depth counts it, and the elements start
        // at index 2.
        const auto close = pipeline::closingAngle(c, 1);
        if (!close)
            throw ParseError(Case::unclosedList);
        if (*close != c.size() - 1)
            throw ParseError(Case::sourceIsNotAReference, text);
        return Reference::listLiteral(listElements(c, 2, *close));
    }
    const QStringList nameCharacters = c.mid(1);
    const QString name = nameCharacters.join(QString());
    if (name.isEmpty())
        throw ParseError(Case::emptyReference);
    // Braces around the whole name are handled before subscripts, so "@{a[0]}" is the list called
    // "a[0]" and not the first item of "a".
    if (name.startsWith(u'{') && name.endsWith(u'}')) {
        const QString bare = stripBraces(name);
        if (bare.isEmpty())
            throw ParseError(Case::emptyReference);
        return Reference::list(bare);
    }
    if (const auto open = subscriptStart(nameCharacters)) {
        const QString inside = join(nameCharacters, *open + 1, nameCharacters.size() - 1);
        const auto index = integerValue(trim(inside));
        if (!index)
            throw ParseError(Case::subscriptIsNotAnIndex, inside);
        // Here the braces enclose only the name, so "@{a}[0]" is the first item of "a".
        const QString listName = stripBraces(join(nameCharacters, 0, *open));
        if (listName.isEmpty())
            throw ParseError(Case::emptyReference);
        return Reference::listItem(listName, *index);
    }
    // A "[" that is still here belongs to no subscript ending the name, as in "@a[0".
    if (nameCharacters.contains(QStringLiteral("[")))
        throw ParseError(Case::unclosedSubscript);
    return Reference::list(name);
}

bool containsUnquotedPipe(const QStringList& c)
{
    for (qsizetype i = 0; i < c.size();) {
        // A "|" inside quotes or another protected span is text and does not make a pipeline.
        if (const auto end = protectedSpanEnd(c, i)) {
            i = *end;
            continue;
        }
        if (c[i] == u"|")
            return true;
        ++i;
    }
    return false;
}

/// Quoted text is run rather than searched for when it goes through a step or names a reference.
bool startsWithTextThatDoesSomething(const QString& trimmed)
{
    const QStringList c = characters(trimmed);
    if (c.isEmpty() || !isQuote(c[0]))
        return false;
    // Splitting also finds steps begun by an operator, which a search for "|" misses. The "$"
    // counts wherever it stands, even between the quotes.
    return pipeline::splitIntoSteps(trimmed).size() > 1 || trimmed.contains(u'$');
}

} // namespace

// --- parse errors ------------------------------------------------------------------

ParseError::ParseError(Case kind, QString detail)
    : kind_(kind), detail_(std::move(detail)), utf8_(description().toStdString())
{
}

QString ParseError::description() const
{
    // The constructor calls this to fill utf8_, so it may rely on kind_ and detail_ alone. What
    // the detail holds depends on the case: the offending text, a quote mark, an operator, or a
    // name without its "$" or "@".
    switch (kind_) {
    case Case::sourceIsNotAReference:
        return QStringLiteral("A pipeline starts with a reference like $1 or $name, or text in quotes — not ")
            + text::curlyQuoted(detail_) + u'.';
    case Case::destinationIsNotAVariable:
        return text::curlyQuoted(detail_) + QStringLiteral(" is not a variable — the result can only be sent to a $name.");
    case Case::destinationIsReserved:
        return u'$' + detail_ + QStringLiteral(" is a clipboard position, so nothing can be stored in it.");
    case Case::destinationIsAnItem:
        return QStringLiteral("“@") + detail_
            + QStringLiteral("[ … ]” is one item of a list, not a place to store something — write > @") + detail_
            + QStringLiteral(" for the whole list.");
    case Case::subscriptIsNotAnIndex:
        // An empty subscript, as in "@a[]", has nothing worth quoting, so it gets a question
        // instead.
        if (trim(detail_).isEmpty())
            return QStringLiteral("Which item? “[0]” is the first, “[-1]” the last.");
        return text::curlyQuoted(detail_) + QStringLiteral(" is not an index into a list — “[0]” is the first, “[-1]” the last.");
    case Case::operatorNeedsSpace:
        return QStringLiteral("An operator needs a space either side of it — write $1 ") + detail_
            + QStringLiteral(" 5, not $1 ") + detail_ + QStringLiteral("5.");
    case Case::unclosedString:
        return QStringLiteral("That text needs a closing ") + detail_ + u'.';
    case Case::empty:
        return QStringLiteral("Nothing to run.");
    case Case::emptyReference:
        return QStringLiteral("“$” needs a number or a variable name after it.");
    case Case::emptyFilter:
        return QStringLiteral("There is an empty step between two “|”.");
    case Case::missingDestination:
        return QStringLiteral("“>” needs a variable to send the result to, like > $name.");
    case Case::destinationIsAListLiteral:
        return QStringLiteral("“@< … >” is a list written out, not a list to store something in — name one instead.");
    case Case::unclosedSubscript:
        return QStringLiteral("“[” needs a “]” to close it.");
    case Case::unclosedSubstitution:
        return QStringLiteral("“$(” needs a “)” to close it.");
    case Case::unclosedList:
        return QStringLiteral("“@<” needs a “>” to close it.");
    }
    return {};
}

// --- references ----------------------------------------------------------------------

QString Reference::token() const
{
    // One overload for each alternative of Reference::Case; a new alternative without one stops
    // std::visit from compiling.
    struct Writer {
        QString operator()(const Index& r) const { return u'$' + QString::number(r.position); }
        QString operator()(const Name& r) const { return u'$' + r.name; }
        QString operator()(const List& r) const { return u'@' + r.name; }
        QString operator()(const ListItem& r) const { return u'@' + r.name + u'[' + QString::number(r.index) + u']'; }
        QString operator()(const ListLiteral& r) const
        {
            // Spacing is made regular, so "@<a,b>" is written back as "@<a, b>". The elements
            // still carry their quotes, so a comma inside one stays protected.
            return QStringLiteral("@<") + r.elements.join(QStringLiteral(", ")) + u'>';
        }
        QString operator()(const Substitution& r) const { return QStringLiteral("$(") + r.text + u')'; }
        QString operator()(const Literal& r) const { return quoted(r.text); }
        QString operator()(const Input&) const { return {}; }
    };
    return std::visit(Writer{}, value);
}

QString Reference::quoted(QStringView text)
{
    // Single quotes are used for say "hi", double quotes for it's and for text without quotes.
    const QChar quote = text.contains(u'"') && !text.contains(u'\'') ? u'\'' : u'"';
    return quote + text.toString() + quote;
}

const QStringList& operators()
{
    // Built on first use and constant afterwards. The language makes that first use safe when
    // several threads arrive together, which matters because these functions may run on any
    // thread.
    static const QStringList table = [] {
        QStringList out;
        for (NumberValue::Operator op : json::allCases<NumberValue::Operator>())
            out << json::rawValue(op);
        out << QStringLiteral("++");
        return out;
    }();
    return table;
}

std::optional<qsizetype> closingParenthesis(const QStringList& c, qsizetype from)
{
    // `from` must be on the opening "(", so that the depth is 1 before any ")" is met. In "(a (b)
    // c)" the depth goes 1, 2, 1, 0 and the result is index 8. Quoted parentheses are not counted.
    int depth = 0;
    for (qsizetype i = from; i < c.size();) {
        if (isQuote(c[i])) {
            i = quotedSpanEnd(c, i);
            continue;
        }
        if (c[i] == u"(")
            ++depth;
        else if (c[i] == u")" && --depth == 0)
            return i;
        ++i;
    }
    return std::nullopt;
}

std::optional<qsizetype> closingAngle(const QStringList& c, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < c.size();) {
        if (isQuote(c[i])) {
            i = quotedSpanEnd(c, i);
            continue;
        }
        // A substitution is skipped whole, so a ">" that sends its result somewhere does not close
        // the list. If its parenthesis never closes, the list does not close either.
        if (pairAt(c, i, u"$", u"(")) {
            const auto close = closingParenthesis(c, i + 1);
            if (!close)
                return std::nullopt;
            i = *close + 1;
            continue;
        }
        if (c[i] == u"<")
            ++depth;
        else if (c[i] == u">" && --depth == 0)
            return i;
        ++i;
    }
    return std::nullopt;
}

Reference reference(QStringView text)
{
    // The first character decides the form: a quote, "@" or "$". Anything else, and blank text, is
    // refused; the empty source is for parse to handle.
    const QString trimmed = trim(text);
    const QStringList c = characters(trimmed);
    if (c.isEmpty())
        throw ParseError(ParseError::Case::sourceIsNotAReference, trimmed);
    if (isQuote(c[0]))
        return literalReference(c, trimmed);
    if (c[0] == u"@")
        return listReference(c, trimmed);
    if (c[0] != u"$")
        throw ParseError(ParseError::Case::sourceIsNotAReference, trimmed);
    if (at(c, 1, u"(")) {
        const auto close = closingParenthesis(c, 1);
        if (!close)
            throw ParseError(ParseError::Case::unclosedSubstitution);
        // Text after the closing parenthesis is refused, as it is after a closing quote.
        if (*close != c.size() - 1)
            throw ParseError(ParseError::Case::sourceIsNotAReference, trimmed);
        return Reference::substitution(join(c, 2, *close));
    }
    // Everything after the "$" is the name, with no check on its characters. Braces come off
    // before the number test, so "${2}" is position 2 just like "$2".
    QString name = join(c, 1, c.size());
    if (name.startsWith(u'{') && name.endsWith(u'}'))
        name = stripBraces(name);
    if (name.isEmpty())
        throw ParseError(ParseError::Case::emptyReference);
    // Digits that integerValue cannot read fall through and become a name; destination refuses
    // such names as well.
    if (text::isAllNumbers(name))
        if (const auto position = integerValue(name))
            return Reference::index(*position);
    return Reference::name(name);
}

// --- destinations -----------------------------------------------------------------

DestinationSplit splitDestination(QStringView text)
{
    const QStringList c = characters(text);
    std::optional<qsizetype> split;
    qsizetype width = 0;
    for (qsizetype i = 0; i < c.size();) {
        // Arrows inside protected spans are skipped, so a substitution may have a destination of
        // its own.
        if (const auto end = protectedSpanEnd(c, i)) {
            i = *end;
            continue;
        }
        if (c[i] == u">") {
            // Each free arrow replaces the one before, so the last one wins. Both signs of ">>"
            // are passed together, or the second would be taken for a new ">".
            split = i;
            width = at(c, i + 1, u">") ? 2 : 1;
            i += width;
            continue;
        }
        ++i;
    }
    if (!split)
        return {text.toString(), std::nullopt, false};
    // For "$1 >> @log" the split is at 3 with a width of 2: the body is "$1 ", the destination "
    // @log", and it appends. Neither part is trimmed here.
    return {join(c, 0, *split), join(c, *split + width, c.size()), width == 2};
}

Destination destination(QStringView text, bool appends)
{
    using Case = ParseError::Case;
    const QString trimmed = trim(text);
    if (trimmed.isEmpty())
        throw ParseError(Case::missingDestination);
    Reference target;
    // Whatever is wrong with the reference, the message should speak of the destination, so the
    // original error is replaced.
    try {
        target = reference(trimmed);
    } catch (const ParseError&) {
        throw ParseError(Case::destinationIsNotAVariable, trimmed);
    }
    if (const auto* r = target.as<Reference::Index>())
        throw ParseError(Case::destinationIsReserved, QString::number(r->position));
    if (const auto* r = target.as<Reference::Name>()) {
        // Reached by a number that could not be read as a position: it is still refused, as a
        // variable of that name would look like one.
        if (text::isAllNumbers(r->name))
            throw ParseError(Case::destinationIsReserved, r->name);
        return {r->name, false, appends};
    }
    if (const auto* r = target.as<Reference::List>()) {
        if (text::isAllNumbers(r->name))
            throw ParseError(Case::destinationIsReserved, r->name);
        return {r->name, true, appends};
    }
    if (const auto* r = target.as<Reference::ListItem>())
        throw ParseError(Case::destinationIsAnItem, r->name);
    if (target.as<Reference::ListLiteral>())
        throw ParseError(Case::destinationIsAListLiteral);
    // Substitutions and quoted text end up here: both can be read from but not stored in.
    throw ParseError(Case::destinationIsNotAVariable, trimmed);
}

// --- steps and words ----------------------------------------------------------------

QStringList splitIntoSteps(QStringView text)
{
    const QStringList c = characters(text);
    QStringList steps;
    QString current;
    bool holdsMoreThanBlanks = false;
    for (qsizetype i = 0; i < c.size();) {
        if (const auto end = protectedSpanEnd(c, i)) {
            current += join(c, i, *end);
            // A protected span counts as content even when it is an empty pair of quotes, so an
            // operator may follow it.
            holdsMoreThanBlanks = true;
            i = *end;
            continue;
        }
        // The pipe itself is dropped, and the flag is reset so that an operator at the start of
        // the next step is an ordinary word.
        if (c[i] == u"|") {
            steps << current;
            current.clear();
            holdsMoreThanBlanks = false;
            ++i;
            continue;
        }
        if (const auto op = stepOperator(i, c, holdsMoreThanBlanks)) {
            steps << current;
            // Unlike a pipe, the operator stays as the start of the new step, where tokenize makes
            // it the filter's name: "$1 + 5" gives "$1 " and "+ 5". The flag stays set, since the
            // new step already holds the operator.
            current = *op;
            i += op->size();
            continue;
        }
        current += c[i];
        holdsMoreThanBlanks = holdsMoreThanBlanks || !isBlank(c[i]);
        ++i;
    }
    // Added even when empty, so there is at least one step and parse can take the first without
    // asking.
    steps << current;
    return steps;
}

QStringList tokenize(QStringView step)
{
    const QStringList c = characters(step);
    QStringList words;
    QString current;
    // Remembers that the word had quotes, so that "" counts as an empty argument instead of
    // vanishing.
    bool quoted = false;
    const auto endWord = [&] {
        if (!current.isEmpty() || quoted)
            words << current;
        current.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < c.size();) {
        if (isQuote(c[i])) {
            const auto close = closingQuote(c, i);
            // Without a closing quote the rest of the step belongs to the word.
            const qsizetype stop = close ? *close : c.size();
            // The quote marks are dropped and the word goes on around them, so a"b c"d is the
            // single word ab cd.
            current += join(c, i + 1, stop);
            quoted = true;
            i = close ? stop + 1 : stop;
            continue;
        }
        if (const auto end = protectedSpanEnd(c, i)) {
            // Copied unchanged, so a substitution with spaces in it stays one argument for the
            // evaluator to expand.
            current += join(c, i, *end);
            i = *end;
            continue;
        }
        if (isWhite(c[i]))
            endWord();
        else
            current += c[i];
        ++i;
    }
    // The last word has no white space after it to end it.
    endWord();
    return words;
}

// --- the whole pipeline ---------------------------------------------------------------

Expression parse(QStringView text)
{
    Expression expression;
    // The destination has to come off first, or the arrow and the name after it would be read as
    // words of the last step.
    const DestinationSplit split = splitDestination(text);
    // A lone "@" after the arrow is accepted and leaves the expression without a destination; a
    // blank after the arrow is an error.
    if (split.destination && trim(*split.destination) != u"@")
        expression.destination = destination(*split.destination, split.appends);

    const QStringList steps = splitIntoSteps(split.body);
    const QString first = trim(steps.first());
    // Checked before the reference is read, since "$1-5" would otherwise pass as a variable called
    // "1-5".
    if (const auto op = gluedOperator(first))
        throw ParseError(ParseError::Case::operatorNeedsSpace, *op);
    // An empty first step, as in "| trim", means the text handed to the pipeline.
    expression.source = first.isEmpty() ? Reference::input() : reference(first);

    for (qsizetype i = 1; i < steps.size(); ++i) {
        QStringList words = tokenize(steps[i]);
        // Covers both "$1 | | trim" and a pipe at the very end, which leaves an empty last step.
        if (words.isEmpty())
            throw ParseError(ParseError::Case::emptyFilter);
        Filter filter;
        // Taking the name out leaves just the arguments in `words`.
        filter.name = words.takeFirst();
        filter.arguments = words;
        expression.filters.push_back(std::move(filter));
    }
    return expression;
}

bool looksLikePipeline(QStringView text)
{
    // Looks only at the form and does not parse, so a yes is no promise: a lone "$" passes here
    // and fails in parse.
    const QString trimmed = trim(text);
    if (trimmed.isEmpty())
        return false;
    if (trimmed.startsWith(u'$') || trimmed.startsWith(u'@') || trimmed.startsWith(u'|'))
        return true;
    if (containsUnquotedPipe(characters(trimmed)))
        return true;
    return startsWithTextThatDoesSomething(trimmed);
}

QString bareName(QStringView text)
{
    const QStringList c = characters(text);
    // Gives the name the text begins with, or an empty string when it begins with none.
    return join(c, 0, bareNameEnd(c, 0));
}

qsizetype bareNameEnd(const QStringList& c, qsizetype from)
{
    // A "!" may stand only in front. From 0, "!key-2" ends at 4, before the hyphen.
    const qsizetype start = at(c, from, u"!") ? from + 1 : from;
    qsizetype i = start;
    while (i < c.size() && (isLetter(c[i]) || isNumber(c[i]) || c[i] == u"_"))
        ++i;
    // A "!" with no name after it is no name at all, so `from` comes back and the caller sees an
    // empty range.
    return i == start ? from : i;
}

} // namespace qb::pipeline
