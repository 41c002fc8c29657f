#pragma once

#include "util/Boxed.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <boost/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qb {

/// A JSON reading or writing failure, carrying the reader's own description
/// (key not found, type mismatch, malformed value).
class JsonError : public std::runtime_error {
public:
    /// What the reader found, for callers that word their own message (an API refusing a body).
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch, valueNotFound, tooDeep };

    using std::runtime_error::runtime_error;
    JsonError(Kind kind, const std::string& message, std::vector<std::string> path = {})
        : std::runtime_error(message), m_kind(kind), m_path(std::move(path)) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// Keys and array positions leading to the value, outermost first; for a missing key,
    /// the key itself is the last step.
    [[nodiscard]] const std::vector<std::string>& path() const { return m_path; }
    /// The same error seen one level further out: `step` goes in front of the path, and
    /// when `mention` is set the message names it too.
    [[nodiscard]] JsonError within(std::string_view step, bool mention = true) const;

private:
    Kind m_kind = Kind::dataCorrupted;
    std::vector<std::string> m_path;
};

namespace json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

/// How deeply arrays and objects may nest in any document read or written: deeper than any
/// real file or message goes, and shallow enough that every walk over a tree (reading,
/// writing, freeing) stays far from the end of a thread's stack.
inline constexpr std::size_t maxDepth = 1000;
/// The options every reader parses with: `maxDepth`, nothing beyond strict JSON.
[[nodiscard]] boost::json::parse_options parseOptions();

/// The UTF-8 byte-order mark, which a document may begin with and is read as nothing.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

/// Parses a whole JSON document, past a byte-order mark at its start. Throws JsonError with the
/// parser's description; a document nested deeper than `maxDepth` is refused with the kind `tooDeep`.
[[nodiscard]] Value parse(const QByteArray& bytes);
[[nodiscard]] Value parse(std::string_view text);
/// Parses, answering nothing (and the description in `error`) on failure.
[[nodiscard]] std::optional<Value> tryParse(const QByteArray& bytes, QString* error = nullptr);

/// Compact JSON: no spaces or line breaks outside strings; "/" is not escaped.
/// Keys keep their order unless `sortKeys`. Throws JsonError on a non-finite number, and
/// with the kind `tooDeep` on a value nested deeper than `maxDepth`.
[[nodiscard]] QByteArray writeCompact(const Value& value, bool sortKeys = false);
/// Pretty JSON with two-space indentation and, unless `sortKeys` is false, the keys of
/// every object sorted by code point; no trailing line feed. Throws JsonError on a
/// non-finite number or a value nested deeper than `maxDepth`.
[[nodiscard]] QByteArray writePretty(const Value& value, bool sortKeys = true);

/// Writes a double the shortest way that reads back to the same value ("2" for 2.0).
[[nodiscard]] std::string formatDouble(double value);

// --- small conversions --------------------------------------------------------

[[nodiscard]] inline boost::json::string_view key(std::string_view k) { return {k.data(), k.size()}; }
[[nodiscard]] Value fromString(const QString& text);
[[nodiscard]] QString toQString(const boost::json::string& text);
[[nodiscard]] QString toQString(boost::json::string_view text);
[[nodiscard]] const char* kindName(const Value& value);

/// ISO 8601 as the files write it: UTC, whole seconds, a trailing "Z".
[[nodiscard]] QString writeDate(const QDateTime& date);
/// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "±HH:MM"; anything else
/// (fractional seconds, no zone, impossible dates) is refused.
[[nodiscard]] std::optional<QDateTime> readDate(QStringView text);
/// Upper-case 36-character form.
[[nodiscard]] QString writeUuid(const QUuid& id);
/// Reads the 36-character form in either case; refuses braces and other shapes.
[[nodiscard]] std::optional<QUuid> readUuid(QStringView text);
/// Standard Base64 with padding.
[[nodiscard]] QString writeBase64(const QByteArray& bytes);
/// Strict standard Base64 with padding; refuses anything else.
[[nodiscard]] std::optional<QByteArray> readBase64(QStringView text);

// --- enumerations with text raw values --------------------------------------------

/// Specialise with `static constexpr std::array<std::pair<E, std::string_view>, N> cases`.
template <class E> struct EnumCases;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires { EnumCases<E>::cases; };

template <RawEnum E> [[nodiscard]] QString rawValue(E value)
{
    for (const auto& [c, raw] : EnumCases<E>::cases)
        if (c == value)
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    return {};
}

/// The case whose raw value equals `text` exactly, or nothing.
template <RawEnum E> [[nodiscard]] std::optional<E> fromRawValue(QStringView text)
{
    for (const auto& [c, raw] : EnumCases<E>::cases)
        if (text == QLatin1StringView(raw.data(), qsizetype(raw.size())))
            return c;
    return std::nullopt;
}

template <RawEnum E> [[nodiscard]] std::vector<E> allCases()
{
    std::vector<E> out;
    for (const auto& [c, raw] : EnumCases<E>::cases)
        out.push_back(c);
    return out;
}

// --- codecs -----------------------------------------------------------------------

/// `Codec<T>::decode(const Value&)` throws JsonError; `Codec<T>::encode(const T&)` gives a Value.
/// Records provide `static T fromJson(const Value&)` and `Value toJson() const`.
template <class T, class = void> struct Codec;

template <class T>
concept JsonRecord = requires(const T& t, const Value& v) {
    { T::fromJson(v) } -> std::same_as<T>;
    { t.toJson() } -> std::convertible_to<Value>;
};

template <class T> [[nodiscard]] T decode(const Value& value) { return Codec<T>::decode(value); }
template <class T> [[nodiscard]] Value encode(const T& value) { return Codec<T>::encode(value); }

[[noreturn]] void throwTypeMismatch(const char* expected, const Value& found);
[[noreturn]] void throwKeyNotFound(std::string_view key);
[[noreturn]] void throwCorrupted(const QString& description);

/// The object itself, or a type mismatch.
[[nodiscard]] const Object& asObject(const Value& value);
[[nodiscard]] const Array& asArray(const Value& value);

template <> struct Codec<bool> {
    static bool decode(const Value& v);
    static Value encode(bool b) { return Value(b); }
};
template <> struct Codec<std::int64_t> {
    static std::int64_t decode(const Value& v);
    static Value encode(std::int64_t i) { return Value(i); }
};
template <> struct Codec<int> {
    static int decode(const Value& v);
    static Value encode(int i) { return Value(std::int64_t(i)); }
};
template <> struct Codec<std::uint32_t> {
    static std::uint32_t decode(const Value& v);
    static Value encode(std::uint32_t i) { return Value(std::uint64_t(i)); }
};
template <> struct Codec<double> {
    static double decode(const Value& v);
    static Value encode(double d) { return Value(d); }
};
template <> struct Codec<QString> {
    static QString decode(const Value& v);
    static Value encode(const QString& s) { return fromString(s); }
};
template <> struct Codec<QDateTime> {
    static QDateTime decode(const Value& v);
    static Value encode(const QDateTime& d) { return fromString(writeDate(d)); }
};
template <> struct Codec<QUuid> {
    static QUuid decode(const Value& v);
    static Value encode(const QUuid& u) { return fromString(writeUuid(u)); }
};
/// Bytes travel as Base64 text.
template <> struct Codec<QByteArray> {
    static QByteArray decode(const Value& v);
    static Value encode(const QByteArray& b) { return fromString(writeBase64(b)); }
};
template <> struct Codec<Value> {
    static Value decode(const Value& v) { return v; }
    static Value encode(const Value& v) { return v; }
};
template <> struct Codec<QStringList> {
    static QStringList decode(const Value& v);
    static Value encode(const QStringList& list);
};
template <RawEnum E> struct Codec<E> {
    static E decode(const Value& v)
    {
        const QString text = Codec<QString>::decode(v);
        if (auto e = fromRawValue<E>(text))
            return *e;
        throwCorrupted(QStringLiteral("Cannot initialize from invalid raw value \"%1\"").arg(text));
    }
    static Value encode(E e) { return fromString(rawValue(e)); }
};
template <JsonRecord T> struct Codec<T> {
    static T decode(const Value& v) { return T::fromJson(v); }
    static Value encode(const T& t) { return t.toJson(); }
};
/// Records that are only ever written (answers, payloads) provide `toJson` alone.
template <class T>
concept JsonWriteOnlyRecord = !JsonRecord<T> && requires(const T& t) {
    { t.toJson() } -> std::convertible_to<Value>;
};
template <JsonWriteOnlyRecord T> struct Codec<T> {
    static Value encode(const T& t) { return t.toJson(); }
};
/// Lists of any element type, as JSON arrays; a failing element names its position.
template <class List, class T> struct SequenceCodec {
    static List decode(const Value& v)
    {
        const Array& array = asArray(v);
        List out;
        out.reserve(decltype(out.size())(array.size()));
        for (const Value& element : array) {
            try {
                out.push_back(Codec<T>::decode(element));
            } catch (const JsonError& error) {
                throw error.within(std::to_string(out.size()), false);
            }
        }
        return out;
    }
    static Value encode(const List& list)
    {
        Array array;
        array.reserve(std::size_t(list.size()));
        for (const T& element : list)
            array.push_back(Codec<T>::encode(element));
        return array;
    }
};
template <class T> struct Codec<std::vector<T>> : SequenceCodec<std::vector<T>, T> {};
template <class T> struct Codec<QList<T>> : SequenceCodec<QList<T>, T> {};
template <class T> struct Codec<std::map<QString, T>> {
    static std::map<QString, T> decode(const Value& v)
    {
        std::map<QString, T> out;
        for (const auto& member : asObject(v))
            out.emplace(toQString(member.key()), Codec<T>::decode(member.value()));
        return out;
    }
    static Value encode(const std::map<QString, T>& map)
    {
        Object object;
        for (const auto& [k, value] : map)
            object[key(k.toStdString())] = Codec<T>::encode(value);
        return object;
    }
};

// --- field readers ------------------------------------------------------------------

[[nodiscard]] inline const Value* find(const Object& object, std::string_view k)
{
    return object.if_contains(key(k));
}

/// Strict: the key must be present (null counts as missing) and read as T.
template <class T> [[nodiscard]] T required(const Object& object, std::string_view k)
{
    const Value* v = find(object, k);
    if (!v || v->is_null())
        throwKeyNotFound(k);
    try {
        return Codec<T>::decode(*v);
    } catch (const JsonError& error) {
        throw error.within(k);
    }
}

/// Strict optional: absent or null gives nothing; a present value must read as T.
template <class T> [[nodiscard]] std::optional<T> ifPresent(const Object& object, std::string_view k)
{
    const Value* v = find(object, k);
    if (!v || v->is_null())
        return std::nullopt;
    try {
        return Codec<T>::decode(*v);
    } catch (const JsonError& error) {
        throw error.within(k);
    }
}

/// Lenient: the value, or nothing when the key is absent, null or unreadable. Never fails.
template <class T> [[nodiscard]] std::optional<T> optional(const Object& object, std::string_view k)
{
    const Value* v = find(object, k);
    if (!v || v->is_null())
        return std::nullopt;
    try {
        return Codec<T>::decode(*v);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

/// Lenient: the value, or `fallback` when the key is absent, null or unreadable. Never fails.
template <class T> [[nodiscard]] T value(const Object& object, std::string_view k, T fallback)
{
    if (auto v = optional<T>(object, k))
        return std::move(*v);
    return fallback;
}

// --- field writers ------------------------------------------------------------------

template <class T> void put(Object& object, std::string_view k, const T& value)
{
    object[key(k)] = Codec<T>::encode(value);
}

/// Writes the key only when the value is present: optional fields are never written as null.
template <class T> void putOptional(Object& object, std::string_view k, const std::optional<T>& value)
{
    if (value)
        object[key(k)] = Codec<T>::encode(*value);
}
template <class T> void putOptional(Object& object, std::string_view k, const Boxed<T>& value)
{
    if (value)
        object[key(k)] = Codec<T>::encode(*value);
}

} // namespace json
} // namespace qb
