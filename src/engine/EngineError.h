#pragma once

#include <QString>

#include <stdexcept>
#include <variant>

namespace qb {

/// The errors of the action kinds, scripts and pipelines. `message()` is the only text the
/// user ever sees of one; callers put the filter's keyword (and a trigger's name) in front.
class EngineError : public std::exception {
public:
    /// A pattern that does not compile: as the user wrote it, and why.
    struct InvalidPattern {
        QString pattern;
        QString reason;
        bool operator==(const InvalidPattern&) const = default;
    };
    /// The shell could not be started, with the system's reason.
    struct ScriptLaunchFailed {
        QString reason;
        bool operator==(const ScriptLaunchFailed&) const = default;
    };
    /// The script was still running at its deadline.
    struct ScriptTimedOut {
        bool operator==(const ScriptTimedOut&) const = default;
    };
    /// A match ran out of its time limit (a pattern that backtracks without end).
    struct RegexTimedOut {
        bool operator==(const RegexTimedOut&) const = default;
    };

    using Case = std::variant<InvalidPattern, ScriptLaunchFailed, ScriptTimedOut, RegexTimedOut>;

    EngineError(Case value);

    [[nodiscard]] const Case& value() const { return m_value; }
    template <class T> [[nodiscard]] bool is() const { return std::holds_alternative<T>(m_value); }

    /// The message for the user, a full sentence.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const EngineError& other) const { return m_value == other.m_value; }

private:
    Case m_value;
    QByteArray m_what;
};

} // namespace qb
