/*
 * Does exact decimal arithmetic on sign, 128-bit significand and power of ten. Operands are
 * unpacked into vectors of digits, worked on by schoolbook methods at whatever length is needed,
 * and passed to one builder that rounds them back into the type's range or reports that they do
 * not fit. Division is the exception, since it rounds its own quotient on the remainder first. The
 * helpers rely on digit vectors having no leading zeros, with zero as the empty vector.
 */
#include "util/Decimal.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace qb {

namespace {

using u128 = unsigned __int128;

/// A magnitude as decimal digits, most significant first, without leading zeros (empty is zero).
/// Intermediate results may be far longer than 38 digits before they are rounded back.
using Digits = std::vector<std::uint8_t>;

void stripLeadingZeros(Digits& d)
{
    const auto first = std::find_if(d.begin(), d.end(), [](std::uint8_t x) { return x != 0; });
    d.erase(d.begin(), first);
}

Digits toDigits(u128 value)
{
    Digits d;
    while (value != 0) {
        d.push_back(std::uint8_t(value % 10));
        value /= 10;
    }
    std::reverse(d.begin(), d.end());
    return d;
}

u128 fromDigits(const Digits& d)
{
    u128 value = 0;
    for (std::uint8_t x : d)
        value = value * 10 + x;
    return value;
}

// A longer vector counts as larger without looking at its digits, which holds just because neither
// side has leading zeros.
int compare(const Digits& a, const Digits& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

Digits add(const Digits& a, const Digits& b)
{
    // The extra place takes a final carry, as in 99 + 1 = 100; when it stays zero it is stripped.
    Digits out(std::max(a.size(), b.size()) + 1, 0);
    int carry = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        int sum = carry;
        if (i < a.size())
            sum += a[a.size() - 1 - i];
        if (i < b.size())
            sum += b[b.size() - 1 - i];
        out[out.size() - 1 - i] = std::uint8_t(sum % 10);
        carry = sum / 10;
    }
    stripLeadingZeros(out);
    return out;
}

/// a − b for a ≥ b.
Digits subtract(const Digits& a, const Digits& b)
{
    Digits out(a);
    int borrow = 0;
    // Runs from the last digit, borrowing from the left: 100 - 1 gives 9, 9 and 0, stripped to 99.
    // With a < b the last borrow would be lost.
    for (std::size_t i = 0; i < out.size(); ++i) {
        int diff = out[out.size() - 1 - i] - borrow - (i < b.size() ? b[b.size() - 1 - i] : 0);
        borrow = diff < 0 ? 1 : 0;
        out[out.size() - 1 - i] = std::uint8_t(diff + 10 * borrow);
    }
    stripLeadingZeros(out);
    return out;
}

Digits multiply(const Digits& a, const Digits& b)
{
    if (a.empty() || b.empty())
        return {};
    // Columns are summed first and carried afterwards. For 12 × 34 they hold 0, 3, 10, 8, and
    // carrying turns that into 0, 4, 0, 8, which is 408. Two factors of m and n digits need at
    // most m + n places, so the first column ends below 10.
    std::vector<int> acc(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            acc[i + j + 1] += a[i] * b[j];
    for (std::size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    Digits out(acc.begin(), acc.end());
    stripLeadingZeros(out);
    return out;
}

// Multiplies by ten to the power `places`, which must not be negative because it is cast to an
// unsigned count. Zero stays empty, as appended zeros would break the form compare() needs.
Digits shifted(Digits d, long long places)
{
    if (!d.empty())
        d.insert(d.end(), std::size_t(places), 0);
    return d;
}

/// Long division; the divisor is not zero.
std::pair<Digits, Digits> divide(const Digits& numerator, const Digits& divisor)
{
    Digits quotient;
    Digits remainder;
    for (std::uint8_t digit : numerator) {
        remainder.push_back(digit);
        stripLeadingZeros(remainder);
        std::uint8_t q = 0;
        // The remainder is below the divisor before each new digit, so this subtracts at most nine
        // times. 100 / 7 brings down 1, 10 and 30 for the digits 0, 1 and 4, leaving 14 and
        // remainder 2.
        while (compare(remainder, divisor) >= 0) {
            remainder = subtract(remainder, divisor);
            ++q;
        }
        quotient.push_back(q);
    }
    stripLeadingZeros(quotient);
    return {quotient, remainder};
}

void increment(Digits& d)
{
    for (std::size_t i = d.size(); i-- > 0;) {
        if (d[i] < 9) {
            ++d[i];
            return;
        }
        d[i] = 0;
    }
    // Reached when all digits were nines, so 999 becomes 1000 and is one digit longer. An empty
    // vector becomes 1.
    d.insert(d.begin(), 1);
}

/// Drops the last `drop` digits, rounding halves away from zero, and raises the exponent to match.
void roundOff(Digits& d, long long drop, long long& exponent)
{
    if (drop <= 0)
        return;
    exponent += drop;
    // Dropping more digits than there are leaves less than a tenth of the new unit, which rounds
    // to zero: 99 without three digits is 0.099. With equal counts the first digit still decides,
    // so 5 without one digit rounds up to 1.
    if (std::size_t(drop) > d.size()) {
        d.clear();
        return;
    }
    const bool up = d[d.size() - std::size_t(drop)] >= 5;
    d.resize(d.size() - std::size_t(drop));
    if (up)
        increment(d);
    stripLeadingZeros(d);
}

} // namespace

/// Brings an exact intermediate result back into the type's range.
struct DecimalBuilder {
    // The order matters: the digits are cut to length first, which raises the exponent, and the
    // exponent is then held against its limits. Too small a value is rounded, possibly to zero,
    // while too large a one gives no result.
    static std::optional<Decimal> make(bool negative, Digits digits, long long exponent)
    {
        stripLeadingZeros(digits);
        if (digits.size() > std::size_t(Decimal::maxDigits))
            roundOff(digits, (long long)digits.size() - Decimal::maxDigits, exponent);
        if (digits.size() > std::size_t(Decimal::maxDigits)) // a carry out of 99…9
            roundOff(digits, 1, exponent);
        if (exponent < Decimal::minExponent)
            roundOff(digits, Decimal::minExponent - exponent, exponent);
        Decimal out;
        // Returning before the fields are set means a zero result carries neither the sign nor the
        // exponent passed in.
        if (digits.empty())
            return out;
        // Room left in the significand can absorb an exponent that is too high without changing
        // the value: 12 at two above the maximum becomes 1200 at the maximum.
        while (exponent > Decimal::maxExponent && digits.size() < std::size_t(Decimal::maxDigits)) {
            digits.push_back(0);
            --exponent;
        }
        if (exponent > Decimal::maxExponent)
            return std::nullopt;
        out.m_negative = negative;
        out.m_significand = fromDigits(digits);
        out.m_exponent = int(exponent);
        return out;
    }

    static Digits digits(const Decimal& d) { return toDigits(d.m_significand); }

    // Both operands are brought to the smaller exponent, so nothing is lost before make() rounds:
    // 1.5 + 0.25 becomes 150 + 25 at exponent -2. With unlike signs the smaller magnitude is taken
    // from the larger, whose sign the result keeps.
    static std::optional<Decimal> sum(const Decimal& a, bool negateB, const Decimal& b)
    {
        const bool bNegative = negateB ? !b.m_negative : b.m_negative;
        const long long exponent = std::min(a.m_exponent, b.m_exponent);
        const Digits x = shifted(digits(a), a.m_exponent - exponent);
        const Digits y = shifted(digits(b), b.m_exponent - exponent);
        if (a.m_negative == bNegative)
            return make(a.m_negative, add(x, y), exponent);
        const int order = compare(x, y);
        if (order == 0)
            return Decimal();
        return order > 0 ? make(a.m_negative, subtract(x, y), exponent) : make(bNegative, subtract(y, x), exponent);
    }
};

Decimal::Decimal(std::int64_t value)
{
    m_negative = value < 0;
    // Negating the lowest int64 directly would overflow. Adding one first gives
    // 9223372036854775807 after negation, and the missing one is restored in the wider type.
    m_significand = m_negative ? u128(-(value + 1)) + 1 : u128(value);
}

// Collects the digits on both sides of the point and lowers the exponent for each one after it:
// "-12.5e3" gives 125 with exponent -1 + 3 = 2, that is -12500. ".5" and "5." are accepted, "." is
// not, and a space or any other leftover character makes the text no number.
std::optional<Decimal> Decimal::fromString(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    Digits digits;
    long long exponent = 0;
    qsizetype mantissaDigits = 0;
    for (; isDigit(i); ++i, ++mantissaDigits)
        digits.push_back(std::uint8_t(text[i].unicode() - u'0'));
    if (i < n && text[i] == u'.') {
        for (++i; isDigit(i); ++i, ++mantissaDigits, --exponent)
            digits.push_back(std::uint8_t(text[i].unicode() - u'0'));
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            exponentNegative = text[i++] == u'-';
        if (!isDigit(i))
            return std::nullopt;
        long long written = 0;
        // The cap keeps a very long exponent from overflowing while the rest of its digits are
        // still consumed.
        for (; isDigit(i); ++i)
            written = std::min(written * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000LL);
        exponent += exponentNegative ? -written : written;
    }
    if (i != n)
        return std::nullopt;
    return DecimalBuilder::make(negative, std::move(digits), exponent);
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const { return DecimalBuilder::sum(*this, false, other); }

std::optional<Decimal> Decimal::minus(const Decimal& other) const { return DecimalBuilder::sum(*this, true, other); }

std::optional<Decimal> Decimal::times(const Decimal& other) const
{
    // Exponents add, and the product is exact until make() rounds it once.
    return DecimalBuilder::make(m_negative != other.m_negative,
                                multiply(DecimalBuilder::digits(*this), DecimalBuilder::digits(other)),
                                (long long)m_exponent + other.m_exponent);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal& divisor, int scale) const
{
    if (divisor.isZero())
        return std::nullopt;
    // |this| / |divisor| × 10^places as a whole number, then rounded once on the remainder.
    const auto truncated = [&](long long places) {
        // Scales one side so that the whole-number quotient has `places` decimals. For 2 / 3 at
        // two places the shift is 2 and 200 / 3 gives 66, remainder 2. A negative shift lengthens
        // the divisor instead.
        const long long shift = (long long)m_exponent - divisor.m_exponent + places;
        Digits numerator = DecimalBuilder::digits(*this);
        Digits denominator = DecimalBuilder::digits(divisor);
        if (shift >= 0)
            numerator = shifted(numerator, shift);
        else
            denominator = shifted(denominator, -shift);
        auto [quotient, remainder] = divide(numerator, denominator);
        return std::tuple{quotient, remainder, denominator};
    };
    long long places = scale;
    auto [quotient, remainder, denominator] = truncated(places);
    // A quotient too long for the type keeps fewer places: rounding it to `scale` places and
    // then again to the type's digits could round a half up that was not one.
    if (quotient.size() > std::size_t(maxDigits)) {
        places -= (long long)quotient.size() - maxDigits;
        std::tie(quotient, remainder, denominator) = truncated(places);
    }
    // Twice the remainder against the divisor tells whether the cut part is half or more: for 2 /
    // 3, 4 ≥ 3 raises 66 to 67, giving 0.67. For 1 / 3, 2 < 3 leaves 0.33.
    if (compare(add(remainder, remainder), denominator) >= 0)
        increment(quotient);
    return DecimalBuilder::make(m_negative != divisor.m_negative, std::move(quotient), -places);
}

QString Decimal::toString() const
{
    if (isZero())
        return QStringLiteral("0");
    QString digits;
    for (std::uint8_t d : toDigits(m_significand))
        digits.append(QChar(u'0' + d));
    if (m_exponent >= 0)
        digits.append(QString(m_exponent, u'0'));
    else {
        // `point` is the number of digits before the decimal point. 125 with exponent -1 gives 2
        // and "12.5"; with exponent -5 it gives -2, so two zeros are put in and the text is
        // "0.00125". Trailing zeros of the significand are kept.
        const qsizetype point = digits.size() + m_exponent;
        if (point <= 0)
            digits = QStringLiteral("0.") + QString(-point, u'0') + digits;
        else
            digits.insert(point, u'.');
    }
    return m_negative ? u'-' + digits : digits;
}

bool operator==(const Decimal& a, const Decimal& b)
{
    if (a.isZero() || b.isZero())
        return a.isZero() && b.isZero();
    if (a.m_negative != b.m_negative)
        return false;
    // One value can be held in several ways, such as 15 at exponent -1 and 150 at -2, so the
    // digits are compared after bringing both to the smaller exponent.
    const int exponent = std::min(a.m_exponent, b.m_exponent);
    return compare(shifted(toDigits(a.m_significand), a.m_exponent - exponent),
                   shifted(toDigits(b.m_significand), b.m_exponent - exponent))
        == 0;
}

} // namespace qb
