#pragma once

#include "util/Json.h"

namespace qb {

/// How a script action's standard output is read.
enum class ScriptOutput { text, html, rtf };

namespace json {
template <> struct EnumCases<ScriptOutput> {
    static constexpr std::array<std::pair<ScriptOutput, std::string_view>, 3> cases{{
        {ScriptOutput::text, "text"},
        {ScriptOutput::html, "html"},
        {ScriptOutput::rtf, "rtf"},
    }};
};
} // namespace json

} // namespace qb
