/*
 * Wraps ICU's regular expressions for texts held in QString. Compiling leaves an immutable pattern
 * that copies and matches share, and both ways of searching go through one private loop that makes
 * a new matcher for each call. A match keeps offsets and the pattern, not the text, so the caller
 * must cut from the same text it searched. ICU reports faults through a status value, which
 * becomes an error message, an empty result or an EngineError here.
 */
#include "engine/Regex.h"

#include "engine/EngineError.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

namespace qb {

namespace {

icu::UnicodeString aliasing(const QString& text)
{
    // Read-only alias: ICU reads the QString's UTF-16 in place, without a copy.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Turns ICU's constant into words: U_REGEX_MISMATCHED_PAREN at offset 4 gives "mismatched paren at
// position 4". A negative offset leaves the position out.
QString describe(UErrorCode status, const UParseError& where)
{
    QString reason = QString::fromLatin1(u_errorName(status));
    if (reason.startsWith(QLatin1String("U_REGEX_")))
        reason = reason.mid(8);
    reason = reason.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    if (where.offset >= 0)
        reason += QStringLiteral(" at position %1").arg(where.offset);
    return reason;
}

} // namespace

std::optional<Regex::Range> Regex::Match::range(qsizetype group) const
{
    if (group < 0 || group >= rangeCount())
        return std::nullopt;
    return m_ranges[size_t(group)];
}

std::optional<Regex::Range> Regex::Match::range(const QString& name) const
{
    UErrorCode status = U_ZERO_ERROR;
    // The match holds the pattern itself, so names still resolve after the Regex is gone.
    const int32_t group = m_pattern->groupNumberFromName(aliasing(name), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return range(group);
}

std::optional<Regex> Regex::compile(const QString& pattern, QString* error)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    where.offset = -1;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(aliasing(pattern), 0, where, status));
    if (U_FAILURE(status) || !compiled) {
        if (error)
            *error = describe(status, where);
        return std::nullopt;
    }
    Regex regex;
    regex.m_source = pattern;
    regex.m_pattern = std::move(compiled);
    return regex;
}

std::optional<Regex::Match> Regex::firstMatch(const QString& text) const
{
    auto found = run(text, true);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<Regex::Match> Regex::matches(const QString& text) const
{
    return run(text, false);
}

std::vector<Regex::Match> Regex::run(const QString& text, bool firstOnly) const
{
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string instead of copying it, so it must be a named local that
    // outlives the matcher.
    const icu::UnicodeString input = aliasing(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status))
        return {};
    // The limit counts per find, so a long text with many quick matches is never cut short.
    matcher->setTimeLimit(timeLimitSteps, status);

    std::vector<Match> found;
    const int32_t groups = matcher->groupCount();
    while (matcher->find(status)) {
        Match match;
        match.m_pattern = m_pattern;
        match.m_ranges.reserve(size_t(groups) + 1);
        for (int32_t g = 0; g <= groups; ++g) {
            const int32_t start = matcher->start(g, status);
            const int32_t end = matcher->end(g, status);
            // ICU gives -1 for a group that took no part. The empty entry keeps the index equal to
            // the group number: "(a)|(b)" on "b" stores 0, nothing, 2.
            if (start < 0)
                match.m_ranges.emplace_back();
            else
                match.m_ranges.push_back(Range{start, end - start});
        }
        found.push_back(std::move(match));
        if (firstOnly)
            break;
    }
    // A timeout also ends the loop above, so the status tells it from a plain end of matches. The
    // matches found until then are dropped.
    if (status == U_REGEX_TIME_OUT)
        throw EngineError::regexTimedOut();
    return found;
}

} // namespace qb
