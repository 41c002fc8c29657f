/*
 * Fills in the "$" references of patterns and replacement texts. A single scanner finds the
 * references and asks a callback for each value: for patterns the callback looks up variables and
 * escapes them, for replacements it tries the match's groups before the variables. The group names
 * a replacement needs are read from the pattern's source beforehand and handed in by the caller.
 * Nothing is kept between calls except one compiled scanner pattern.
 */
#include "engine/RegexEngine.h"

#include "util/Text.h"

#include <unicode/uchar.h>

#include <limits>

namespace qb::RegexEngine {

namespace {

// Goes through UCS-4 so that a surrogate pair counts as one code point. An empty string gives 0.
char32_t firstScalar(const QString& character)
{
    return character.isEmpty() ? 0 : character.toUcs4().value(0);
}

bool isNumberCharacter(const QString& character)
{
    return text::isNumberCodePoint(firstScalar(character));
}

bool isLetterCharacter(const QString& character)
{
    return u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_ALPHABETIC);
}

bool isNameCharacter(const QString& character)
{
    return isLetterCharacter(character) || isNumberCharacter(character) || character == QLatin1String("_");
}

/// The group number a name of ASCII digits reads as, if it reads as a 64-bit integer.
std::optional<qint64> groupNumber(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, as signed overflow is undefined. With 922337203685477580 read
        // so far, a 7 still fits and gives the largest 64-bit value, while an 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QString> variable(const VariableMap& variables, const QString& name)
{
    const auto found = variables.find(name);
    if (found == variables.end())
        return std::nullopt;
    return found->second;
}

QString cut(const QString& text, const Regex::Range& range)
{
    return text.mid(range.start, range.length);
}

} // namespace

// Scans from left to right and appends each resolved value straight to the output. Values are not
// scanned again, so a variable whose text contains "$1" comes out with "$1" in it.
QString expandTemplate(const QString& templateText, bool allowBareDollarNames, const Resolver& resolve)
{
    const QStringList c = text::characters(templateText);
    const qsizetype n = c.size();
    const QString dollar = QStringLiteral("$");
    QString out;
    out.reserve(templateText.size());
    qsizetype i = 0;
    while (i < n) {
        // A "$" at the very end has nothing to name and is copied like any other character.
        if (c[i] != dollar || i == n - 1) {
            out += c[i];
            ++i;
            continue;
        }
        const QString& next = c[i + 1];
        if (next == dollar) {
            out += dollar;
            i += 2;
            continue;
        }
        if (next == QLatin1String("{")) {
            qsizetype close = i + 2;
            while (close < n && c[close] != QLatin1String("}"))
                ++close;
            const QString name = close < n ? QStringList(c.mid(i + 2, close - i - 2)).join(QString()) : QString();
            // Only the "$" is written and the scan goes on right behind it, so what follows is
            // still expanded: "${$$}" becomes "${$}".
            if (close >= n || !isValidName(name)) {
                out += dollar;
                ++i;
                continue;
            }
            const auto resolved = resolve(name);
            out += resolved ? *resolved : QStringLiteral("${") + name + QStringLiteral("}");
            i = close + 1;
            continue;
        }
        if (!allowBareDollarNames) {
            out += dollar;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // A bare number is one digit long: "$12" is the reference "1" followed by the text "2".
        // Longer numbers need braces, as in "${12}".
        if (isNumberCharacter(next)) {
            end = i + 2;
        } else if (isLetterCharacter(next) || next == QLatin1String("_") || next == QLatin1String("!")) {
            if (next == QLatin1String("!"))
                ++end;
            while (end < n && isNameCharacter(c[end]))
                ++end;
        }
        const QString name = QStringList(c.mid(i + 1, end - i - 1)).join(QString());
        // The name is empty when the character after "$" cannot start one, as in "$.", and is "!"
        // when nothing usable follows the mark. Both leave the "$" as text.
        if (name.isEmpty() || name == QLatin1String("!")) {
            out += dollar;
            ++i;
            continue;
        }
        const auto resolved = resolve(name);
        out += resolved ? *resolved : dollar + name;
        i = end;
    }
    return out;
}

QString expandVariables(const QString& pattern, const VariableMap& variables)
{
    // Bare names are off because "$" is an anchor in a pattern. Values are escaped, so a variable
    // holding "a.b" goes in as "a\.b" and matches only that text.
    return expandTemplate(pattern, false, [&](const QString& name) -> std::optional<QString> {
        const auto value = variable(variables, name);
        if (!value)
            return std::nullopt;
        return escapedPattern(*value);
    });
}

QString expand(const QString& replacement, const Regex::Match& match, const QString& text,
               const QSet<QString>& groupNames, const VariableMap& variables)
{
    return expandTemplate(replacement, true, [&](const QString& name) -> std::optional<QString> {
        // Numbers are tried first. With one group in the pattern the match has two ranges, so "$1"
        // is the group, while "$2" falls through to a variable called "2".
        if (const auto number = groupNumber(name)) {
            if (*number < match.rangeCount()) {
                const auto range = match.range(qsizetype(*number));
                // A group that exists but took no part gives empty text. Returning nothing here
                // would leave the reference standing in the result.
                return range ? cut(text, *range) : QString();
            }
            return variable(variables, name);
        }
        if (groupNames.contains(name)) {
            if (const auto range = match.range(name))
                return cut(text, *range);
            // A declared group without a range falls back to a variable of the same name and then
            // to empty text, unlike an unknown name, which stays as written.
            return variable(variables, name).value_or(QString());
        }
        return variable(variables, name);
    });
}

QSet<QString> captureGroupNames(const QString& pattern)
{
    // Compiled once, on first use. The name must start with a letter or "_", so the lookbehinds
    // "(?<=" and "(?<!" are not taken for groups.
    static const auto scanner = Regex::compile(QStringLiteral("\\(\\?P?<([A-Za-z_][A-Za-z0-9_]*)>"));
    QSet<QString> names;
    try {
        for (const auto& match : scanner->matches(pattern))
            names.insert(cut(pattern, *match.range(1)));
    } catch (...) {
        // A fixed pattern without nesting cannot run away; should it ever, no names.
    }
    return names;
}

bool isValidName(const QString& name)
{
    // The "!" of secrets may lead; they are passed over in one go, as a name of thousands of
    // them (from an API body) must not cost a split of the rest for each.
    const QStringList all = text::characters(name);
    const auto first = std::find_if(all.begin(), all.end(), [](const QString& c) { return c != QLatin1String("!"); });
    // Ends here for an empty name as well as for one made only of "!".
    if (first == all.end())
        return false;
    // The first character after the marks decides the kind: "12" and "!12" pass, "1a" does not,
    // while "a1" is accepted by the test below.
    if (isNumberCharacter(*first))
        return std::all_of(first, all.end(), isNumberCharacter);
    if (isLetterCharacter(*first) || *first == QLatin1String("_"))
        return std::all_of(first, all.end(), isNameCharacter);
    return false;
}

QString escapedPattern(const QString& text)
{
    // Every ASCII character that is neither a letter, a digit nor "_" is escaped: a
    // backslash before it always means the character itself, in a class or out of one.
    QString out;
    // Each code unit gains at most one backslash, so twice the length is the upper bound.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Spaces, control characters and everything from 0x80 up stay bare, so the halves of a
        // surrogate pair are never split by a backslash. "a+b c" becomes "a\+b c".
        if (u < 0x80 && u > 0x20 && !c.isLetterOrNumber() && u != '_' && u != 0x7F)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace qb::RegexEngine
