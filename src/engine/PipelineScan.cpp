/*
 * Looks into a text by character position for the pipeline's scanners. `at` does the bounds check
 * that `pairAt` and `operatorAt` lean on, so they may look past the end. `protectedSpanEnd`
 * decides from the opening characters how a span closes, and leaves partnering brackets to
 * `closingParenthesis` and `closingAngle`.
 */
#include "engine/PipelineScan.h"

#include "engine/PipelineParser.h"
#include "util/Text.h"

#include <limits>

namespace qb::pipeline::scan {

QStringList characters(QStringView text) { return text::characters(text); }

QString join(const QStringList& characters, qsizetype from, qsizetype to)
{
    // Bounds outside the list are cut to it, and a range that is empty or reversed gives an empty
    // text.
    QString out;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < characters.size(); ++i)
        out += characters[i];
    return out;
}

bool isQuote(QStringView c) { return c == u"\"" || c == u"'"; }
bool isWhite(QStringView c) { return !c.isEmpty() && text::isWhitespaceOrNewline(text::firstCodePoint(c)); }
bool isBlank(QStringView c) { return !c.isEmpty() && text::isHorizontalWhitespace(text::firstCodePoint(c)); }
bool isNumber(QStringView c) { return !c.isEmpty() && text::isNumberCodePoint(text::firstCodePoint(c)); }
bool isLetter(QStringView c) { return !c.isEmpty() && text::isLetterCodePoint(text::firstCodePoint(c)); }

bool at(const QStringList& characters, qsizetype i, QStringView s)
{
    return i >= 0 && i < characters.size() && characters[i] == s;
}

bool pairAt(const QStringList& characters, qsizetype i, QStringView first, QStringView second)
{
    return at(characters, i, first) && at(characters, i + 1, second);
}

bool startsWith(QStringView text, QStringView first, QStringView second)
{
    // The plain prefix test spares most texts the split into characters. It is not enough alone: a
    // "$" carrying a combining mark passes it but is a different character.
    return text.startsWith(first) && pairAt(text::characters(text), 0, first, second);
}

QString trim(QStringView text) { return text::trimmedSpaces(text); }

std::optional<qsizetype> closingQuote(const QStringList& characters, qsizetype i)
{
    // Only the same quote character closes, and there is no escape: in "it's" within double quotes
    // the apostrophe is passed over.
    for (qsizetype j = i + 1; j < characters.size(); ++j)
        if (characters[j] == characters[i])
            return j;
    return std::nullopt;
}

qsizetype quotedSpanEnd(const QStringList& characters, qsizetype i)
{
    const auto close = closingQuote(characters, i);
    return close ? *close + 1 : characters.size();
}

std::optional<qsizetype> protectedSpanEnd(const QStringList& characters, qsizetype i)
{
    if (i >= characters.size())
        return std::nullopt;
    if (isQuote(characters[i]))
        return quotedSpanEnd(characters, i);
    if (pairAt(characters, i, u"$", u"$"))
        return i + 2;
    if (pairAt(characters, i, u"$", u"(")) {
        // The search starts at the bracket, one past the "$", because that is the position the
        // partner is sought for.
        const auto close = pipeline::closingParenthesis(characters, i + 1);
        return close ? *close + 1 : characters.size();
    }
    if (pairAt(characters, i, u"@", u"<")) {
        const auto close = pipeline::closingAngle(characters, i + 1);
        return close ? *close + 1 : characters.size();
    }
    return std::nullopt;
}

std::optional<QString> operatorAt(const QStringList& c, qsizetype i)
{
    for (const QString& op : pipeline::operators()) {
        bool matches = true;
        for (qsizetype k = 0; k < op.size() && matches; ++k)
            matches = at(c, i + k, QStringView(op).mid(k, 1));
        // The white space required after an operator keeps "-x" from being one and tells "+" from
        // "++" in whatever order they are tried: at "++ a", "+" fails because another "+" follows.
        // The end is tested first, so the index stays inside the list.
        if (matches && (i + op.size() == c.size() || isWhite(c[i + op.size()])))
            return op;
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerValue(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return std::nullopt;
    // Negative numbers reach one further than positive ones, so the limit on the magnitude depends
    // on the sign.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        const std::uint64_t digit = text[i].unicode() - u'0';
        // Tested before multiplying, so `value` cannot wrap. After 922337203685477580 a positive
        // number may take the digit 7, since (limit - 7) / 10 is that same value, but 8 gives one
        // less and is refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Subtracting as unsigned lets the magnitude 2^63 become the smallest 64-bit value without
    // signed overflow.
    return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

} // namespace qb::pipeline::scan
