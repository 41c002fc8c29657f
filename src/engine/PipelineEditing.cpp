/*
 * Nothing here keeps state: a text becomes a list of characters, splitIntoSteps cuts it into
 * steps, and the answer comes from the last step or, for some checks, the first. The trailing and
 * replacing functions look for an open "$(" before anything else and, when there is one, call
 * themselves on its inner text; the replacing ones then put the prefix back in front. A replacing
 * function does not check what is being typed, so the trailing function of the same kind has to be
 * asked first. Positions count characters in the list, not code units of the text.
 */
#include "engine/PipelineEditing.h"

#include "engine/PipelineParser.h"
#include "engine/PipelineScan.h"

// Aids for a pipeline being typed into the search bar: what is being typed at the end, how to
// put a chosen completion in its place, and whether the text is still open. None of them fails;
// an unfinished text always gets an answer.

namespace qb::pipeline {

using namespace scan;

namespace {

/// The words of a text, cut at white space.
QStringList words(const QStringList& c)
{
    // Each element of the input is one character. A run of white space gives no empty words, so a
    // blank text gives an empty list, which callers must test for before taking a first or last
    // word.
    QStringList out;
    QString current;
    for (const QString& character : c) {
        if (isWhite(character)) {
            if (!current.isEmpty())
                out << current;
            current.clear();
        } else {
            current += character;
        }
    }
    // The last word has no white space after it to push it out, so it is added here.
    if (!current.isEmpty())
        out << current;
    return out;
}

bool endsInWhite(const QStringList& c) { return !c.isEmpty() && isWhite(c.last()); }

bool isBraced(const QString& name) { return name.startsWith(u'{') && name.endsWith(u'}'); }

/// An "@" reference whose name (unless braced) holds a "[": an item is being chosen.
bool choosesAnItem(const QString& reference)
{
    const QString name = reference.mid(1);
    // Both braces must be there for the "[" to count as part of the name: "@{a[b}" chooses no
    // item, while "@a[2" and the unfinished "@{a[2" do.
    return !isBraced(name) && name.contains(u'[');
}

/// The position of the "@" of an "@<" that follows nothing but white space.
std::optional<qsizetype> leadingListLiteral(const QStringList& c)
{
    qsizetype i = 0;
    while (i < c.size() && isWhite(c[i]))
        ++i;
    return pairAt(c, i, u"@", u"<") ? std::optional(i) : std::nullopt;
}

/// Whether the operator step at `i` goes back without its bar: splitting cuts before an operator
/// again only after a step that ends in white space and holds more than blanks, and only when the
/// operator is followed by white space or ends the whole text (a lone "-" ended by a bar is not).
bool rejoinsWithoutBar(const QStringList& steps, qsizetype i)
{
    const QStringList c = characters(steps[i]);
    const auto op = operatorAt(c, 0);
    if (!op)
        return false;
    const qsizetype after = op->size(); // operators are ASCII: one character per code unit
    // The steps "$1 " and "+ 5" need no bar: a blank follows the "+" and the step before ends in
    // white space. The steps "$1" and "+ 5" do need one. The position must be at least 1, since
    // the step before it is read.
    const bool cutsAgain = after < c.size() ? isWhite(c[after]) : i == steps.size() - 1;
    return cutsAgain && endsInWhite(characters(steps[i - 1])) && !trim(steps[i - 1]).isEmpty();
}

bool hasDestination(QStringView text) { return splitDestination(text).destination.has_value(); }

} // namespace

std::optional<OpenSubstitution> openSubstitution(QStringView text)
{
    const QStringList c = characters(text);
    // One parenthesis not closed yet. Plain ones are kept too, so that their ")" does not close
    // the substitution around them: in "$(a (b)" the ")" ends only the inner pair and the "$("
    // stays open.
    struct Open {
        qsizetype position;
        bool substitution;
    };
    std::vector<Open> stack;
    for (qsizetype i = 0; i < c.size();) {
        // An escaped dollar is passed over as a pair, so in "$$(" the "(" counts as a plain
        // parenthesis and opens no substitution.
        if (pairAt(c, i, u"$", u"$")) {
            i += 2;
        } else if (pairAt(c, i, u"$", u"(")) {
            stack.push_back({i, true});
            i += 2;
        } else {
            if (c[i] == u"(")
                stack.push_back({i, false});
            else if (c[i] == u")" && !stack.empty())
                stack.pop_back();
            ++i;
        }
    }
    // Searched from the top of the stack, so the innermost open "$(" wins and plain parentheses
    // above it are passed over. "$(a (b" gives the prefix "$(" and the inner text "a (b". The
    // inner text holds no open "$(" of its own, so functions that call themselves on it go down
    // once.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->substitution)
            return OpenSubstitution{join(c, 0, it->position + 2), join(c, it->position + 2, c.size())};
    return std::nullopt;
}

std::optional<QString> trailingFilterFragment(QStringView text)
{
    if (const auto open = openSubstitution(text))
        return trailingFilterFragment(open->inner);
    // A destination comes before a reference and a reference before a filter, so one text does not
    // ask for two kinds of completion: "$1 | join $na" is answered by trailingReferenceFragment
    // and gives nothing here.
    if (hasDestination(text) || trailingReferenceFragment(text))
        return std::nullopt;
    const QStringList steps = splitIntoSteps(text);
    // A single step is the source, not a filter, and an operator such as "+" has no keyword to
    // complete.
    if (steps.size() < 2 || isOperatorStep(steps.last()))
        return std::nullopt;
    return trim(steps.last());
}

std::optional<Fragment> trailingReferenceFragment(QStringView text)
{
    if (const auto open = openSubstitution(text))
        return trailingReferenceFragment(open->inner);
    if (hasDestination(text))
        return std::nullopt;
    const QStringList steps = splitIntoSteps(text);
    const QString& last = steps.last();
    // With one step the whole trimmed text is the source, so a braced name may hold blanks and a
    // word with no sigil still gives a fragment. An empty text gives an empty name.
    if (steps.size() == 1) {
        const QString step = trim(last);
        if (startsWith(step, u"@", u"<") || (step.startsWith(u'@') && choosesAnItem(step)))
            return std::nullopt;
        if (startsQuoted(step)) {
            const auto inside = referenceInsideText(last);
            return inside ? std::optional(inside->fragment) : std::nullopt;
        }
        return fragment(step);
    }
    const QStringList c = characters(last);
    // White space after an argument ends it, unlike in a source, where it is trimmed away.
    if (endsInWhite(c))
        return std::nullopt;
    const QStringList stepWords = words(c);
    const QString word = stepWords.isEmpty() ? QString() : stepWords.last();
    if (!word.isEmpty() && isQuote(characters(word).first())) {
        const auto inside = referenceInsideText(last);
        return inside ? std::optional(inside->fragment) : std::nullopt;
    }
    const bool isReference = word.startsWith(u'$')
        || (word.startsWith(u'@') && !startsWith(word, u"@", u"<") && !choosesAnItem(word));
    // The first word of a filter step is its keyword, so a reference counts only from the second
    // word on.
    if (isReference && stepWords.size() >= 2)
        return fragment(word);
    return std::nullopt;
}

std::optional<Fragment> trailingDestinationFragment(QStringView text)
{
    if (const auto open = openSubstitution(text))
        return trailingDestinationFragment(open->inner);
    const auto destination = splitDestination(text).destination;
    if (!destination)
        return std::nullopt;
    const QStringList c = characters(*destination);
    const QStringList destinationWords = words(c);
    // A second word means the destination is no longer a single name being typed.
    if (destinationWords.size() >= 2)
        return std::nullopt;
    // A blank after the name finishes it. With no word at all, as right after ">", the answer
    // below is an empty fragment rather than nothing, so a completion can already be offered.
    if (destinationWords.size() == 1)
        return endsInWhite(c) ? std::nullopt : std::optional(fragment(destinationWords.first()));
    return Fragment{};
}

QString replacingTrailingFilter(QStringView text, QStringView keyword)
{
    if (const auto open = openSubstitution(text))
        return open->prefix + replacingTrailingFilter(open->inner, keyword);
    QStringList steps = splitIntoSteps(text);
    if (steps.size() < 2)
        return text.toString();
    // The whole step goes, arguments included, and the blank at the end lets an argument follow at
    // once: "$1 | up" with the keyword "upper" becomes "$1 | upper ".
    steps.last() = u' ' + keyword.toString() + u' ';
    return joinSteps(steps);
}

QString replacingTrailingReference(QStringView text, QStringView replacement)
{
    if (const auto open = openSubstitution(text))
        return open->prefix + replacingTrailingReference(open->inner, replacement);
    QStringList steps = splitIntoSteps(text);
    QString& last = steps.last();
    const QStringList c = characters(last);
    // Inside open quoted text only the part from the "$" on is replaced, so the quote and the
    // words before the reference stay.
    if (const auto inside = referenceInsideText(last)) {
        last = join(c, 0, inside->position) + replacement.toString();
    } else if (steps.size() == 1) {
        last = replacement.toString();
    } else {
        // Goes back to the last white space, so the keyword and earlier arguments stay. When the
        // step ends in white space nothing is removed and the replacement is added at the end.
        qsizetype start = c.size();
        while (start > 0 && !isWhite(c[start - 1]))
            --start;
        last = join(c, 0, start) + replacement.toString();
    }
    return joinSteps(steps);
}

QString replacingTrailingDestination(QStringView text, QStringView replacement)
{
    if (const auto open = openSubstitution(text))
        return open->prefix + replacingTrailingDestination(open->inner, replacement);
    const DestinationSplit split = splitDestination(text);
    QString out = split.body;
    if (!out.endsWith(u' '))
        out += u' ';
    // An append stays an append: "$1 >> $lo" completed with "$log" gives "$1 >> $log".
    out += split.appends ? QStringLiteral(">> ") : QStringLiteral("> ");
    return out + replacement.toString();
}

std::optional<QString> trailingSubstitutionSource(QStringView text)
{
    const auto open = openSubstitution(text);
    if (!open || hasDestination(open->inner))
        return std::nullopt;
    const QStringList steps = splitIntoSteps(open->inner);
    if (steps.size() != 1)
        return std::nullopt;
    const QString step = trim(steps.first());
    if (step.isEmpty())
        return QString();
    if (step.startsWith(u'$') || step.startsWith(u'@') || startsQuoted(step))
        return std::nullopt;
    return step;
}

bool hasUnclosedText(QStringView text)
{
    const QStringList c = characters(trim(text));
    return !c.isEmpty() && isQuote(c.first()) && !closingQuote(c, 0);
}

bool hasUnclosedList(QStringView text)
{
    const QStringList c = characters(text);
    for (qsizetype i = 0; i < c.size();) {
        if (isQuote(c[i])) {
            const auto close = closingQuote(c, i);
            // An open quote takes in the rest of the text, so an "@<" after it is only text.
            if (!close)
                return false;
            i = *close + 1;
        } else if (pairAt(c, i, u"$", u"$")) {
            i += 2;
        } else if (pairAt(c, i, u"$", u"(")) {
            // A substitution is passed over whole, with any list inside it; one left open ends the
            // scan and the answer is false.
            const auto close = closingParenthesis(c, i + 1);
            i = close ? *close + 1 : c.size();
        } else if (pairAt(c, i, u"@", u"<")) {
            const auto close = closingAngle(c, i + 1);
            if (!close)
                return true;
            i = *close + 1;
        } else {
            ++i;
        }
    }
    return false;
}

bool hasUnclosedSubscript(QStringView text)
{
    const QString first = source(text);
    if (!first.startsWith(u'@') || startsWith(first, u"@", u"<") || isBraced(first.mid(1)))
        return false;
    // Only the last "[" matters: "@li[2" is open and "@li[2]" is not.
    const qsizetype open = first.lastIndexOf(u'[');
    return open >= 0 && !first.mid(open).contains(u']');
}

QString source(QStringView text) { return trim(splitIntoSteps(text).first()); }

QString chain(QStringView text)
{
    const QStringList steps = splitIntoSteps(text);
    QString out;
    for (qsizetype i = 1; i < steps.size(); ++i) {
        if (i > 1)
            out += isOperatorStep(steps[i]) ? QStringLiteral(" ") : QStringLiteral(" | ");
        out += trim(steps[i]);
    }
    return out;
}

bool isOperatorStep(QStringView step) { return operatorAt(characters(step), 0).has_value(); }

QString joinSteps(const QStringList& steps)
{
    QString out;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // An operator step written after a bar where splitting would not cut ("$1|+ 5") keeps its
        // bar, or the joined text would mean something else.
        if (i > 0 && !rejoinsWithoutBar(steps, i))
            out += u'|';
        out += steps[i];
    }
    return out;
}

bool startsWithListLiteral(QStringView text) { return leadingListLiteral(characters(text)).has_value(); }

std::optional<qsizetype> listLiteralClose(QStringView text)
{
    const QStringList c = characters(text);
    const auto start = leadingListLiteral(c);
    return start ? closingAngle(c, *start + 1) : std::nullopt;
}

bool isGatheringList(QStringView text)
{
    const DestinationSplit split = splitDestination(text);
    return startsWithListLiteral(split.body) && splitIntoSteps(split.body).size() == 1
        && (!split.destination || trim(*split.destination) == u"@");
}

Fragment fragment(QStringView referenceText)
{
    Fragment out;
    out.isList = referenceText.startsWith(u'@');
    QStringView name = referenceText;
    if (name.startsWith(u'$') || name.startsWith(u'@'))
        name = name.mid(1);
    // Each brace is dropped on its own, so the unfinished "${na" and the finished "${na}" both
    // give "na".
    if (name.startsWith(u'{'))
        name = name.mid(1);
    if (name.endsWith(u'}'))
        name.chop(1);
    out.name = name.toString();
    return out;
}

std::optional<TextReference> referenceInsideText(QStringView text)
{
    const QStringList c = characters(text);
    qsizetype quote = 0;
    while (quote < c.size() && isWhite(c[quote]))
        ++quote;
    if (quote == c.size() || !isQuote(c[quote]) || closingQuote(c, quote))
        return std::nullopt;
    // Walks back from the end over the name, then one "!", then one "{", and must land on a "$".
    // The opening quote is never passed. In "hi ${!na after an opening quote, the "$" is at
    // position 4 and the fragment's name is "!na".
    qsizetype start = c.size();
    while (start - 1 > quote && (isLetter(c[start - 1]) || isNumber(c[start - 1]) || c[start - 1] == u"_"))
        --start;
    if (start - 1 > quote && c[start - 1] == u"!")
        --start;
    if (start - 1 > quote && c[start - 1] == u"{")
        --start;
    const qsizetype dollar = start - 1;
    // A "$" with another right before it is an escaped dollar and starts no reference. The first
    // test also keeps the look at the character before it inside the list.
    if (dollar <= quote || c[dollar] != u"$" || c[dollar - 1] == u"$")
        return std::nullopt;
    return TextReference{dollar, fragment(join(c, dollar, c.size()))};
}

bool startsQuoted(QStringView text)
{
    const QString trimmed = trim(text);
    return trimmed.startsWith(u'"') || trimmed.startsWith(u'\'');
}

} // namespace qb::pipeline
