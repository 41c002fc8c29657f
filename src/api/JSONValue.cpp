#include "api/JSONValue.h"

#include <cmath>
#include <limits>

namespace qb {

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    Object object;
    for (const auto& [key, value] : members)
        object.emplace(key, value); // emplace keeps the first value of a repeated key
    return object;
}

JSONValue JSONValue::strings(const QStringList& texts)
{
    Array array;
    array.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        array.emplace_back(text);
    return array;
}

std::optional<std::int64_t> JSONValue::intValue() const
{
    if (const auto* integer = get<std::int64_t>())
        return *integer;
    if (const auto* number = get<double>()) {
        // 2^63 is exactly representable, so the range test is exact; NaN and infinities fail it.
        constexpr double limit = 9223372036854775808.0;
        if (*number >= -limit && *number < limit && std::trunc(*number) == *number)
            return std::int64_t(*number);
    }
    return std::nullopt;
}

JSONValue JSONValue::fromJson(const json::Value& value, Beyond beyond)
{
    switch (value.kind()) {
    case boost::json::kind::null: return nullptr;
    case boost::json::kind::bool_: return value.get_bool();
    case boost::json::kind::int64: return value.get_int64();
    case boost::json::kind::uint64: {
        // Beyond the signed range a whole number can only be held as a double.
        const std::uint64_t number = value.get_uint64();
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(number);
        return double(number);
    }
    case boost::json::kind::double_: {
        // A number beyond a double's range (1e400) reads as infinite, which no JSON can carry
        // back: it reads as null, as JavaScript's round trip through JSON makes it, unless the
        // caller wants its sign and size kept.
        const double number = value.get_double();
        if (std::isnan(number) || (std::isinf(number) && beyond == Beyond::null))
            return nullptr;
        if (std::isinf(number))
            return std::copysign(std::numeric_limits<double>::max(), number);
        return number;
    }
    case boost::json::kind::string: return json::toQString(value.get_string());
    case boost::json::kind::array: {
        Array array;
        array.reserve(value.get_array().size());
        for (const json::Value& element : value.get_array())
            array.push_back(fromJson(element, beyond));
        return array;
    }
    case boost::json::kind::object: {
        Object object;
        for (const auto& member : value.get_object())
            object.emplace(json::toQString(member.key()), fromJson(member.value(), beyond));
        return object;
    }
    }
    throw JsonError("Not a JSON value.");
}

json::Value JSONValue::toJson() const
{
    return std::visit(
        [](const auto& payload) -> json::Value {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, QString>) {
                return json::fromString(payload);
            } else if constexpr (std::is_same_v<T, Array>) {
                json::Array array;
                array.reserve(payload.size());
                for (const JSONValue& element : payload)
                    array.push_back(element.toJson());
                return array;
            } else if constexpr (std::is_same_v<T, Object>) {
                json::Object object;
                for (const auto& [key, element] : payload)
                    object[json::key(key.toStdString())] = element.toJson();
                return object;
            } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return nullptr;
            } else {
                return json::Value(payload);
            }
        },
        m_storage);
}

} // namespace qb
