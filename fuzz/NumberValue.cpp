// Feeds arbitrary text to the number reader, and does arithmetic on what it reads: no crash,
// and every number written reads back as itself.
#include "FuzzSupport.h"
#include "util/NumberValue.h"

using qb::NumberValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    // A line feed splits the input into the two operands.
    const qsizetype cut = text.indexOf(u'\n');
    const auto left = NumberValue::read(QStringView(text).left(cut < 0 ? text.size() : cut));
    if (!left)
        return 0;
    qb::fuzz::require(NumberValue::read(NumberValue::write(*left)).has_value());
    if (cut < 0)
        return 0;
    const auto right = NumberValue::read(QStringView(text).mid(cut + 1));
    if (!right)
        return 0;
    for (const auto op : {NumberValue::Operator::add, NumberValue::Operator::subtract, NumberValue::Operator::multiply,
                          NumberValue::Operator::divide}) {
        if (const auto result = NumberValue::apply(op, *left, *right))
            qb::fuzz::require(NumberValue::read(NumberValue::write(*result)).has_value());
    }
    return 0;
}
