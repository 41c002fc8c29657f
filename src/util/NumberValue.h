#pragma once

#include "util/Decimal.h"
#include "util/Json.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace qb {

/// Arithmetic on text with exact decimals, read and written the same way on every machine:
/// "." as the decimal point, no grouping, no currency or percent signs.
class NumberValue {
public:
    /// The four number operators, identified by their one-character raw values.
    enum class Operator { add, subtract, multiply, divide };

    /// Places after the point that a quotient keeps.
    static constexpr int divisionScale = 10;

    /// The number a text denotes once white space and line breaks are trimmed from both ends;
    /// nothing when it is not a plain decimal number (sign, ASCII digits, one ".", an exponent).
    [[nodiscard]] static std::optional<Decimal> read(QStringView text);

    /// left ∘ right; a quotient is rounded to ten places, halves away from zero. Nothing when
    /// dividing by zero (however written), or when the result overflows the decimal type.
    [[nodiscard]] static std::optional<Decimal> apply(Operator op, const Decimal& left, const Decimal& right);

    /// The value's plain text without trailing zeros after the point or a trailing "."
    /// ("2.5", "10", "1000", "-0.0000000001"); zero is "0".
    [[nodiscard]] static QString write(const Decimal& value);

    NumberValue() = delete;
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
