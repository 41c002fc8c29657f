#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace qb {

/// An exact decimal number: a sign, a whole significand of at most 38 decimal digits and a
/// power-of-ten exponent. 0.1 + 0.2 is exactly 0.3; results that need more digits are rounded
/// to 38 significant digits, halves away from zero.
class Decimal {
public:
    static constexpr int maxDigits = 38;
    /// The exponent range; a result beyond the top overflows, one below the bottom loses digits.
    static constexpr int maxExponent = 1024;
    static constexpr int minExponent = -1024;

    Decimal() = default;
    Decimal(std::int64_t value);

    /// Reads `[+|-] mantissa [(e|E) [+|-] digits]` with ASCII digits and "." as the decimal point
    /// ("12", "12.", ".5", "2.5e+2"), nothing else around it; nothing when the text has another
    /// form or its value overflows.
    [[nodiscard]] static std::optional<Decimal> fromString(QStringView text);

    [[nodiscard]] bool isZero() const { return m_significand == 0; }
    [[nodiscard]] bool isNegative() const { return m_negative; }

    /// Sum, difference and product; nothing when the result overflows.
    [[nodiscard]] std::optional<Decimal> plus(const Decimal& other) const;
    [[nodiscard]] std::optional<Decimal> minus(const Decimal& other) const;
    [[nodiscard]] std::optional<Decimal> times(const Decimal& other) const;
    /// The quotient rounded to `scale` places after the point, halves away from zero;
    /// nothing for a zero divisor or an overflow.
    [[nodiscard]] std::optional<Decimal> dividedBy(const Decimal& divisor, int scale) const;

    /// Plain text: optional "-", the digits with "." before the fractional part, never an exponent
    /// ("1000", "2.50", "0.001"); zero is "0".
    [[nodiscard]] QString toString() const;

    /// Equal in value: 2.5 equals 2.50, and 0 equals -0.
    friend bool operator==(const Decimal& a, const Decimal& b);

private:
    bool m_negative = false;
    unsigned __int128 m_significand = 0;
    int m_exponent = 0;

    friend struct DecimalBuilder;
};

} // namespace qb
