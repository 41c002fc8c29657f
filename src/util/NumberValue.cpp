/*
 * Reads, computes and prints exact decimals as text, with unreadable input and a failed operation
 * both reported as an empty optional.
 */
#include "util/NumberValue.h"

#include "util/Text.h"

namespace qb {

std::optional<Decimal> NumberValue::read(QStringView text)
{
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return Decimal::fromString(trimmed);
}

std::optional<Decimal> NumberValue::apply(Operator op, const Decimal& left, const Decimal& right)
{
    switch (op) {
    case Operator::add:
        return left.plus(right);
    case Operator::subtract:
        return left.minus(right);
    case Operator::multiply:
        return left.times(right);
    case Operator::divide:
        return left.dividedBy(right, divisionScale);
    }
    return std::nullopt;
}

QString NumberValue::write(const Decimal& value)
{
    QString text = value.toString();
    // Only digits after a point may go: "10.00" shrinks to "10." and then "10", while "1000" has
    // no point and keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace qb
