#pragma once

#include "util/Json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qb {

/// A JSON document of no fixed shape held as a tree (the OpenAPI document, MCP messages).
/// Its text form is the JSON kit's, like every other record's.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    using Storage = std::variant<QString, std::int64_t, double, bool, Array, Object, std::nullptr_t>;

    JSONValue() : m_storage(nullptr) {}
    JSONValue(std::nullptr_t) : m_storage(nullptr) {}
    JSONValue(QString text) : m_storage(std::move(text)) {}
    JSONValue(const char* text) : m_storage(QString::fromUtf8(text)) {}
    JSONValue(std::int64_t number) : m_storage(number) {}
    JSONValue(int number) : m_storage(std::int64_t(number)) {}
    JSONValue(double number) : m_storage(number) {}
    JSONValue(bool value) : m_storage(value) {}
    JSONValue(Array elements) : m_storage(std::move(elements)) {}
    JSONValue(Object members) : m_storage(std::move(members)) {}

    /// An array literal: JSONValue::array({1, "two", nullptr}).
    [[nodiscard]] static JSONValue array(std::initializer_list<JSONValue> elements) { return Array(elements); }
    /// An object literal; of a repeated key the first value is kept.
    [[nodiscard]] static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);
    /// An array of texts, in order.
    [[nodiscard]] static JSONValue strings(const QStringList& texts);

    [[nodiscard]] const Storage& storage() const { return m_storage; }
    template <class T> [[nodiscard]] bool is() const { return std::holds_alternative<T>(m_storage); }
    template <class T> [[nodiscard]] const T* get() const { return std::get_if<T>(&m_storage); }

    /// The value as a whole number: an integer, or a double without a fractional part that
    /// lies in the 64-bit range; nothing otherwise.
    [[nodiscard]] std::optional<std::int64_t> intValue() const;

    /// Same case and equal payloads; a NaN equals nothing, and integer 1 differs from double 1.0.
    bool operator==(const JSONValue& other) const { return m_storage == other.m_storage; }

    /// What a number beyond a double's range (1e400) reads as.
    enum class Beyond {
        /// Nothing: no JSON can carry an infinity back, so a value echoed in an answer still writes.
        null,
        /// The largest double of its sign, so that a bound checked against it still holds.
        largest,
    };
    [[nodiscard]] static JSONValue fromJson(const json::Value& value, Beyond beyond = Beyond::null);
    [[nodiscard]] json::Value toJson() const;

private:
    Storage m_storage;
};

} // namespace qb
