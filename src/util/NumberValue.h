#pragma once

#include "util/Json.h"

namespace qb {

/// Arithmetic on text with exact decimals.
class NumberValue {
public:
    /// The four number operators, identified by their one-character raw values.
    enum class Operator { add, subtract, multiply, divide };
};

namespace json {
template <> struct EnumCases<NumberValue::Operator> {
    static constexpr std::array<std::pair<NumberValue::Operator, std::string_view>, 4> cases{{
        {NumberValue::Operator::add, "+"},
        {NumberValue::Operator::subtract, "-"},
        {NumberValue::Operator::multiply, "*"},
        {NumberValue::Operator::divide, "/"},
    }};
};
} // namespace json

} // namespace qb
