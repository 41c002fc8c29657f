#include "engine/EngineError.h"

namespace qb {

namespace {
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

EngineError::EngineError(Case value)
    : m_value(std::move(value))
{
    m_what = message().toUtf8();
}

QString EngineError::message() const
{
    return std::visit(Overloaded{
        [](const InvalidPattern& e) {
            return QStringLiteral("Invalid regex “") + e.pattern + QStringLiteral("”: ") + e.reason;
        },
        [](const ScriptLaunchFailed& e) { return QStringLiteral("Could not run script: ") + e.reason; },
        [](const ScriptTimedOut&) { return QStringLiteral("Script timed out."); },
        [](const RegexTimedOut&) {
            return QStringLiteral("The regular expression took too long on this text, so it was stopped.");
        },
    }, m_value);
}

} // namespace qb
