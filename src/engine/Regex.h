#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace qb {

/// A compiled regular expression (ICU syntax, named groups), compiled with no options:
/// case-sensitive, "^" and "$" at the ends of the whole text, "." not matching a line end.
/// Every match runs under a time limit, so a pattern that backtracks without end fails
/// with `EngineError::RegexTimedOut` instead of holding its queue. Positions are UTF-16
/// code units. Copies share the pattern, which may be used from several threads at once.
class Regex {
public:
    /// A span of the searched text, in UTF-16 code units.
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        [[nodiscard]] qsizetype end() const { return start + length; }
        bool operator==(const Range&) const = default;
    };

    /// One match: the whole match (group 0) and every group, absent when the group took
    /// no part in the match.
    class Match {
    public:
        [[nodiscard]] qsizetype rangeCount() const { return qsizetype(m_ranges.size()); }
        [[nodiscard]] std::optional<Range> range(qsizetype group) const;
        /// The range of the named group; absent when the pattern has no such group or it
        /// took no part in the match.
        [[nodiscard]] std::optional<Range> range(const QString& name) const;
        [[nodiscard]] Range whole() const { return *m_ranges.front(); }

    private:
        friend class Regex;
        std::vector<std::optional<Range>> m_ranges;
        std::shared_ptr<const icu::RegexPattern> m_pattern;
    };

    /// Compiles the pattern; on failure answers nothing and puts ICU's description of the
    /// fault in `error`.
    [[nodiscard]] static std::optional<Regex> compile(const QString& pattern, QString* error = nullptr);

    /// The first match anywhere in the text. Throws EngineError when the time runs out.
    [[nodiscard]] std::optional<Match> firstMatch(const QString& text) const;
    /// Every match, in order. Throws EngineError when the time runs out.
    [[nodiscard]] std::vector<Match> matches(const QString& text) const;

    [[nodiscard]] const QString& pattern() const { return m_source; }

    /// The time limit of one match, in ICU's match-engine steps (each of the order of a
    /// tenth of a millisecond), so about a second.
    static constexpr int timeLimitSteps = 10000;

private:
    std::vector<Match> run(const QString& text, bool firstOnly) const;

    QString m_source;
    std::shared_ptr<const icu::RegexPattern> m_pattern;
};

} // namespace qb
