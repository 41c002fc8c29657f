/*
 * Checks decimal numbers on their way from text through one arithmetic step and back to text.
 * readAndWrite() covers the round trip alone, and compute() reads two operands, applies an
 * operator and writes the result. Both put a marker text in place of a missing value, so one table
 * column can hold results and refusals alike. The last test works on Decimal directly.
 */
#include "util/NumberValue.h"

#include <gtest/gtest.h>

using qb::Decimal;
using qb::NumberValue;
using Op = qb::NumberValue::Operator;

namespace {

QString readAndWrite(const QString& text)
{
    // Reading gives an empty optional for text that is no number. The marker cannot be mistaken
    // for a written number.
    const auto value = NumberValue::read(text);
    return value ? NumberValue::write(*value) : QStringLiteral("<none>");
}

/// Applies the operator to two texts and writes the result, or "<none>".
QString compute(const QString& left, Op op, const QString& right)
{
    const auto l = NumberValue::read(left);
    const auto r = NumberValue::read(right);
    // An unreadable operand gets a marker of its own. Otherwise a typing slip in the table would
    // look like an operation without a result, such as a division by zero.
    if (!l || !r)
        return QStringLiteral("<unreadable>");
    const auto result = NumberValue::apply(op, *l, *r);
    return result ? NumberValue::write(*result) : QStringLiteral("<none>");
}

} // namespace

TEST(NumberValue, ReadsOnlyPlainDecimalNumbers)
{
    // Blanks and line breaks around the number are accepted, and digits are needed on only one
    // side of the point.
    for (const char* text : {"42", "-42", "+42", "3.14", ".5", "5.", "1e10", "1E-3", "2.5e+2", " 42 ", "\t42\n", "\n 42\r\n"})
        EXPECT_TRUE(NumberValue::read(QString::fromUtf8(text))) << text;
    // Refused are group separators, hexadecimal, the names of special values, digits of other
    // scripts, an exponent without digits and a number without any digit before the exponent.
    for (const char* text : {"-", "+", ".", ".e5", "1e", "1e+", "1.2.3", "1,000", "1 000", "0x1F", "++1", "1e5e5", "e", "",
                             "   ", "\u0661\u0662", "12abc", "½", "-.", "1.e", "inf", "NaN"})
        EXPECT_FALSE(NumberValue::read(QString::fromUtf8(text))) << text;
}

TEST(NumberValue, WritesWithoutExponentOrTrailingZeros)
{
    // A negative zero loses its sign. The last case has 39 digits: the final 9 is dropped, the 8
    // before it rounds up to 9, and a zero holds the place.
    const std::pair<const char*, const char*> cases[] = {
        {"2.50", "2.5"},   {"10.0", "10"},        {"1e3", "1000"},    {"1000", "1000"},
        {"5.", "5"},       {".5", "0.5"},          {"-0.0", "0"},      {"+42", "42"},
        {"2.5E-1", "0.25"}, {"1E-3", "0.001"},     {"007.100", "7.1"}, {"0e5", "0"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        // Beyond 38 digits the value is rounded to 38 significant digits.
        {"123456789012345678901234567890123456789", "123456789012345678901234567890123456790"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(readAndWrite(QString::fromUtf8(text)), QString::fromUtf8(written)) << text;
}

TEST(NumberValue, ArithmeticTable)
{
    struct Case {
        const char* left;
        Op op;
        const char* right;
        const char* result;
    };
    // Quotients are rounded to ten decimal places, halves away from zero: 0.00000000005 has its 5
    // in the eleventh place and gives 0.0000000001, while a 4 there gives 0. Zero as a divisor
    // gives no result however it is written. The limit of 38 significant digits applies as well:
    // 1e30 plus 1e-30 would need 61, so the small term vanishes, and 2e40 / 3 has 40 whole digits,
    // so the last two are zeros.
    const Case cases[] = {
        {"0.1", Op::add, "0.2", "0.3"},
        {"100", Op::subtract, "100.00", "0"},
        {"5", Op::subtract, "7.5", "-2.5"},
        {"1", Op::divide, "3", "0.3333333333"},
        {"2", Op::divide, "3", "0.6666666667"},
        {"10", Op::divide, "4", "2.5"},
        {"-2", Op::divide, "3", "-0.6666666667"},
        {"1", Op::divide, "0", "<none>"},
        {"1", Op::divide, "0.0", "<none>"},
        {"1", Op::divide, "-0e5", "<none>"},
        {"0", Op::divide, "7", "0"},
        {"3.5", Op::multiply, "0", "0"},
        {"-3.5", Op::multiply, "0", "0"},
        {"1.5", Op::multiply, "-4", "-6"},
        {"1e20", Op::multiply, "1e20", "10000000000000000000000000000000000000000"},
        {"0.00000000005", Op::divide, "1", "0.0000000001"},
        {"-0.00000000005", Op::divide, "1", "-0.0000000001"},
        {"0.00000000004", Op::divide, "1", "0"},
        {"1", Op::divide, "1e-30", "1000000000000000000000000000000"},
        {"1e30", Op::add, "1e-30", "1000000000000000000000000000000"},
        {"99999999999999999999999999999999999999", Op::add, "1", "100000000000000000000000000000000000000"},
        {"0.3", Op::subtract, "0.1", "0.2"},
        // A quotient of 29 whole digits keeps nine places, rounded once from the exact
        // 10000000000000000000000000000.54545454545…: not up from a first rounding to ten.
        {"110000000000000000000000000006", Op::divide, "11", "10000000000000000000000000000.545454545"},
        {"-110000000000000000000000000006", Op::divide, "11", "-10000000000000000000000000000.545454545"},
        {"2e40", Op::divide, "3", "6666666666666666666666666666666666666700"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute(QString::fromUtf8(c.left), c.op, QString::fromUtf8(c.right)), QString::fromUtf8(c.result))
            << c.left << " " << qb::json::rawValue(c.op).toStdString() << " " << c.right;
}

TEST(NumberValue, StepsRunOnWrittenResults)
{
    // Two arithmetic steps: the first result is written out and read again.
    const QString third = compute(QStringLiteral("1"), Op::divide, QStringLiteral("3"));
    // The digits lost in the first step do not come back: 0.3333333333 × 3 is 0.9999999999, where
    // an exact third would have given 1.
    EXPECT_EQ(compute(third, Op::multiply, QStringLiteral("3")), QStringLiteral("0.9999999999"));
}

TEST(NumberValue, OverflowGivesNoResult)
{
    // The operand itself is within range, but its square, 8.1e2101, is not; the operation then
    // gives no result instead of an infinity. An exponent of 23 digits is already refused on
    // reading.
    const auto big = NumberValue::read(QStringLiteral("9e1050"));
    ASSERT_TRUE(big);
    EXPECT_FALSE(NumberValue::apply(Op::multiply, *big, *big));
    EXPECT_FALSE(NumberValue::read(QStringLiteral("1e99999999999999999999999")));
}

TEST(NumberValue, OperatorsByRawValue)
{
    EXPECT_EQ(qb::json::fromRawValue<Op>(u"/"), Op::divide);
    // The symbol must match exactly: blanks are not trimmed and a doubled sign is not cut down.
    for (const char* raw : {"plus", " +", "x", "", "++"})
        EXPECT_FALSE(qb::json::fromRawValue<Op>(QString::fromUtf8(raw))) << raw;
}

TEST(Decimal, ComparesByValue)
{
    EXPECT_EQ(*Decimal::fromString(u"2.50"), *Decimal::fromString(u"2.5"));
    EXPECT_EQ(*Decimal::fromString(u"-0"), Decimal(0));
    // The lowest 64-bit integer has no positive counterpart in its own type, so a constructor that
    // simply negated it would overflow.
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).toString(), QStringLiteral("-9223372036854775808"));
    EXPECT_FALSE(*Decimal::fromString(u"1") == *Decimal::fromString(u"-1"));
}
