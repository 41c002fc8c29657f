/*
 * Turns JSON text into boost value trees and back, and converts between those values and Qt or C++
 * types. Text goes through parse, which bounds its nesting, and the Codec decoders then read
 * single values out of the tree, throwing JsonError on a mismatch. Lists and callers further out
 * catch that error and rethrow it through JsonError::within, so the path grows from the inside
 * outwards. In the other direction write walks a tree recursively and appends to one byte array
 * under the same depth limit. Dates and UUIDs share template readers that work on UTF-16 and UTF-8
 * alike.
 */
#include "util/Json.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qb {

// Builds a new error and leaves this one as it was. An error with path "b" taken within "a" gets
// the path "a", "b". The message grows at its end instead, so its mentions run from the innermost
// step outwards: (at "b") and then (at "a").
JsonError JsonError::within(std::string_view step, bool mention) const
{
    std::vector<std::string> path;
    path.reserve(m_path.size() + 1);
    path.emplace_back(step);
    path.insert(path.end(), m_path.begin(), m_path.end());
    std::string message = what();
    if (mention)
        message += " (at \"" + std::string(step) + "\")";
    return JsonError(m_kind, message, std::move(path));
}

} // namespace qb

namespace qb::json {

namespace {

std::string describe(const boost::system::error_code& ec) { return "The data couldn't be read because it isn't valid JSON: " + ec.message(); }

// Returns the error rather than throwing it, so that parse and write both raise the same kind and
// wording at their own limit checks.
JsonError tooDeep()
{
    return JsonError(JsonError::Kind::tooDeep, "The data couldn't be read because it is nested too deeply (more than "
                                                   + std::to_string(maxDepth) + " levels).");
}

// Compares raw bytes as unsigned values, which for UTF-8 is the same as code point order. When one
// key is the start of the other the shorter comes first: "ab" before "abc". With an empty key
// memcmp is skipped and the lengths alone decide.
bool keyLess(boost::json::string_view a, boost::json::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

// Expects UTF-8 and copies it unchanged apart from the escapes JSON demands. The casts to unsigned
// char matter: where char is signed, bytes of 0x80 and up would be negative and be taken for
// control characters.
void writeString(QByteArray& out, boost::json::string_view s)
{
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    // Runs that need no escape go in whole: most text has few quotes, backslashes or controls.
    const auto plain = [](unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; };
    const char* run = s.data();
    const char* const end = s.data() + s.size();
    while (run != end) {
        const char* stop = run;
        while (stop != end && plain((unsigned char)*stop))
            ++stop;
        // The run is empty when two escaped characters stand side by side or the text starts with
        // one; appending zero bytes is then harmless.
        out.append(run, stop - run);
        if (stop == end)
            break;
        const unsigned char c = (unsigned char)*stop;
        run = stop + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            }
        }
    }
    out.push_back('"');
}

// The longest 64-bit integer takes 20 characters, sign included, so the buffer is large enough and
// ec needs no test. to_chars adds no terminator, hence the explicit length.
template <class Int> void writeInt(QByteArray& out, Int i)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, i);
    out.append(buffer, end - buffer);
}

// Signed and unsigned integers are printed from their own type, so large ones keep every digit
// instead of being rounded through a double. A non-finite double throws from formatDouble,
// wherever in the tree it stands.
void writeNumber(QByteArray& out, const Value& v)
{
    if (v.is_int64())
        writeInt(out, v.get_int64());
    else if (v.is_uint64())
        writeInt(out, v.get_uint64());
    else {
        const std::string text = formatDouble(v.get_double());
        out.append(text.data(), qsizetype(text.size()));
    }
}

// Collects pointers, so sorting moves no keys or values and the object keeps its own order. The
// pointers hold only as long as the object is neither changed nor destroyed.
std::vector<const boost::json::key_value_pair*> members(const Object& object, bool sortKeys)
{
    std::vector<const boost::json::key_value_pair*> list;
    list.reserve(object.size());
    for (const auto& member : object)
        list.push_back(&member);
    if (sortKeys)
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return keyLess(a->key(), b->key()); });
    return list;
}

// depth counts the containers around v, and callers start at 0. Arrays and objects are accepted at
// depths 0 to 999, which makes 1000 levels; a plain value inside the last one is still written.
// When this throws, out keeps what was already appended, so it must be discarded.
void write(QByteArray& out, const Value& v, bool pretty, bool sortKeys, int depth)
{
    // Whatever built the value, a deeper one would take the stack with it.
    if (std::size_t(depth) >= maxDepth && (v.is_array() || v.is_object()))
        throw tooDeep();
    // Does nothing in compact mode, so the array and object branches serve both layouts without
    // testing pretty for each break.
    auto newline = [&](int level) {
        if (!pretty)
            return;
        out.push_back('\n');
        out.append(qsizetype(level) * 2, ' ');
    };
    switch (v.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += v.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: writeNumber(out, v); break;
    case boost::json::kind::string: writeString(out, v.get_string()); break;
    case boost::json::kind::array: {
        const Array& array = v.get_array();
        // Handled before the bracket is written, since the general path would put a line break
        // between the two brackets in pretty mode.
        if (array.empty()) {
            out += "[]";
            break;
        }
        out.push_back('[');
        bool first = true;
        for (const Value& element : array) {
            // The comma goes before each element but the first, so none is left trailing after the
            // last.
            if (!first)
                out.push_back(',');
            first = false;
            newline(depth + 1);
            write(out, element, pretty, sortKeys, depth + 1);
        }
        // The closing bracket lines up with the line that opened the array, one level less than
        // its elements.
        newline(depth);
        out.push_back(']');
        break;
    }
    case boost::json::kind::object: {
        const Object& object = v.get_object();
        if (object.empty()) {
            out += "{}";
            break;
        }
        out.push_back('{');
        bool first = true;
        for (const auto* member : members(object, sortKeys)) {
            if (!first)
                out.push_back(',');
            first = false;
            newline(depth + 1);
            writeString(out, member->key());
            out += pretty ? ": " : ":";
            write(out, member->value(), pretty, sortKeys, depth + 1);
        }
        newline(depth);
        out.push_back('}');
        break;
    }
    }
}

/// The code unit at `i` of either a UTF-16 or a UTF-8 text (the readers below only accept ASCII).
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
// Bytes of a non-ASCII character come out as 0x80 to 0xFF, which match no digit, letter or
// separator the readers look for.
char16_t unitAt(std::string_view text, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(text[std::size_t(i)]));
}

// The caller must have checked that the text reaches from + count. Signs and spaces are refused,
// as only 0 to 9 pass. On failure value holds the digits read so far and must not be used. Callers
// ask for four digits at most, so the sum can't overflow.
template <class Text> bool digits(const Text& text, qsizetype from, qsizetype count, int& value)
{
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unitAt(text, i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// Gives 0 to 15 for a digit in either case and -1 for anything else. The table is built at compile
// time; the test against 128 keeps every other code unit from indexing past its end.
int hexDigit(char16_t c)
{
    static constexpr std::array<int8_t, 128> digits = [] {
        std::array<int8_t, 128> table{};
        table.fill(-1);
        for (int d = 0; d < 10; ++d)
            table[std::size_t('0' + d)] = int8_t(d);
        for (int d = 0; d < 6; ++d) {
            table[std::size_t('a' + d)] = int8_t(10 + d);
            table[std::size_t('A' + d)] = int8_t(10 + d);
        }
        return table;
    }();
    return c < 128 ? digits[c] : -1;
}

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // the very end of the counted year.
    year -= month <= 2;
    // An era is 400 years, after which the calendar repeats. Subtracting 399 from a negative year
    // makes the division round down rather than towards zero.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    // Months are numbered from March as 0, and the formula gives the days before each: April is 1,
    // (153 + 2) / 5 = 31; January is 10, (1530 + 2) / 5 = 306.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself the year is 1969, era 4, year of era 369, day of year 306 and day of era
    // 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// month must be 1 to 12, as it indexes the table. Century years are leap only when 400 divides
// them: 2000 was, 1900 was not.
int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[std::size_t(month - 1)];
}

// Both readers run once or twice per version of a long history: digits are read in place,
// without a string or date-parsing object in between.
template <class Text> std::optional<QDateTime> dateFrom(const Text& text)
{
    // YYYY-MM-DDTHH:MM:SS then Z or ±HH:MM
    const auto size = qsizetype(text.size());
    // Has to come first: it guarantees that the fixed positions read below exist. 20 units is the
    // form ending in Z, 25 the one with an offset.
    if (size != 20 && size != 25)
        return std::nullopt;
    const auto at = [&](qsizetype i) { return unitAt(text, i); };
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || at(4) != u'-' || !digits(text, 5, 2, month) || at(7) != u'-'
        || !digits(text, 8, 2, day) || at(10) != u'T' || !digits(text, 11, 2, hour) || at(13) != u':'
        || !digits(text, 14, 2, minute) || at(16) != u':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // The month is tested before daysInMonth is called, which would otherwise index outside its
    // table. A leap second written as 60 is refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    int offsetSeconds = 0;
    if (size == 20) {
        if (at(19) != u'Z')
            return std::nullopt;
    } else {
        const char16_t sign = at(19);
        int oh, om;
        if ((sign != u'+' && sign != u'-') || !digits(text, 20, 2, oh) || at(22) != u':' || !digits(text, 23, 2, om)
            || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (sign == u'-' ? -1 : 1);
    }
    // The offset is subtracted because local time runs ahead of UTC by it: 02:00:00+02:00 has an
    // offset of 7200 seconds and becomes 00:00:00 UTC. The day count is 64-bit, so the
    // multiplication can't overflow.
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

template <class Text> std::optional<QUuid> uuidFrom(const Text& text)
{
    if (qsizetype(text.size()) != 36)
        return std::nullopt;
    if (unitAt(text, 8) != u'-' || unitAt(text, 13) != u'-' || unitAt(text, 18) != u'-' || unitAt(text, 23) != u'-')
        return std::nullopt;
    // Where each byte's two digits start.
    static constexpr std::array<qsizetype, 16> starts{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    std::array<uchar, 16> bytes{};
    // Collects the sign bits of all 32 digits. A valid digit is 0 to 15 and never sets the sign; a
    // single -1 makes the result negative for good. One test after the loop is then enough, and
    // bytes built from a bad digit are never returned.
    int invalid = 0;
    for (std::size_t b = 0; b < 16; ++b) {
        const int high = hexDigit(unitAt(text, starts[b]));
        const int low = hexDigit(unitAt(text, starts[b] + 1));
        invalid |= high | low;
        bytes[b] = uchar(high << 4 | low);
    }
    if (invalid < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

boost::json::parse_options parseOptions()
{
    boost::json::parse_options options;
    // The same limit that write applies, so nesting accepted on reading can also be written back.
    options.max_depth = maxDepth;
    return options;
}

Value parse(std::string_view text)
{
    // Some editors begin a UTF-8 file with a byte-order mark; it says nothing a reader needs.
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    // With an error code, malformed text is reported here instead of thrown by the library. Excess
    // depth is picked out first to keep its own kind; other failures become dataCorrupted, the
    // default of JsonError.
    boost::system::error_code ec;
    Value v = boost::json::parse(boost::json::string_view(text.data(), text.size()), ec, {}, parseOptions());
    if (ec == boost::json::error::too_deep)
        throw tooDeep();
    if (ec)
        throw JsonError(describe(ec));
    return v;
}

Value parse(const QByteArray& bytes) { return parse(std::string_view(bytes.constData(), std::size_t(bytes.size()))); }

// Only JsonError is turned into an empty result; other exceptions, such as a failed allocation,
// pass through. On success error is left untouched.
std::optional<Value> tryParse(const QByteArray& bytes, QString* error)
{
    try {
        return parse(bytes);
    } catch (const JsonError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::string formatDouble(double value)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        throw JsonError("Unable to encode a non-finite number as JSON");
    char buffer[64];
    // Without a format argument to_chars picks the shorter of plain and exponent notation: 2.0
    // gives "2" and 1e100 gives "1e+100". A whole number may therefore be read back as an integer,
    // which Codec<double> accepts.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Looks at the outermost value only; numbers inside an array or object meet the same test in
// formatDouble when write reaches them.
static void checkFinite(const Value& v)
{
    if (v.is_double() && !std::isfinite(v.get_double()))
        throw JsonError("Unable to encode a non-finite number as JSON");
}

QByteArray writeCompact(const Value& value, bool sortKeys)
{
    checkFinite(value);
    // Written where it is returned: a growing byte array is moved by the system rather than
    // copied, and no second copy of a large document is made at the end.
    QByteArray out;
    write(out, value, false, sortKeys, 0);
    return out;
}

QByteArray writePretty(const Value& value, bool sortKeys)
{
    QByteArray out;
    write(out, value, true, sortKeys, 0);
    return out;
}

// The value copies the characters, so utf8 may go away on return. The size is passed along, so a
// null character inside the text doesn't cut it short.
Value fromString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Value(boost::json::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString toQString(boost::json::string_view text)
{
    // QString::fromUtf8 drops a byte-order mark at the start as a file's, but in a string it is
    // a character of the value: a text that began with one would lose it at each save and read.
    if (std::string_view(text.data(), text.size()).starts_with(byteOrderMark)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString toQString(const boost::json::string& text) { return toQString(boost::json::string_view(text)); }

const char* kindName(const Value& value)
{
    switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: return "a number";
    case boost::json::kind::string: return "a string";
    case boost::json::kind::array: return "an array";
    case boost::json::kind::object: return "an object";
    }
    return "a value";
}

// A null gets its own kind, so callers can tell a missing value from one of the wrong type.
// Decoding null as a bool reads: Expected to decode Bool but found null instead.
void throwTypeMismatch(const char* expected, const Value& found)
{
    throw JsonError(found.is_null() ? JsonError::Kind::valueNotFound : JsonError::Kind::typeMismatch,
                    std::string("Expected to decode ") + expected + " but found " + kindName(found) + " instead.");
}

// The key is already put in the path here, which is why required calls this outside its try block:
// passing through within would add the key twice.
void throwKeyNotFound(std::string_view k)
{
    throw JsonError(JsonError::Kind::keyNotFound, "No value associated with key \"" + std::string(k) + "\".", {std::string(k)});
}

void throwCorrupted(const QString& description) { throw JsonError(description.toStdString()); }

// The reference points into value, so it must not outlive it; a temporary passed here leaves it
// dangling after the full expression.
const Object& asObject(const Value& value)
{
    if (!value.is_object())
        throwTypeMismatch("a dictionary", value);
    return value.get_object();
}

const Array& asArray(const Value& value)
{
    if (!value.is_array())
        throwTypeMismatch("an array", value);
    return value.get_array();
}

QString writeDate(const QDateTime& date)
{
    // By hand: a format string is parsed again on every call, and history files hold many dates.
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // The fixed layout below has room for exactly four year digits, so invalid dates and years
    // outside 0 to 9999 go through Qt's formatter.
    if (!d.isValid() || d.year() < 0 || d.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    char buffer[21];
    // Needs n from 0 to 99. The year is written as two such pairs: 2024 becomes 20 and 24.
    // Milliseconds are never written, so they are cut off, not rounded.
    const auto two = [&](int at, int n) {
        buffer[at] = char('0' + n / 10);
        buffer[at + 1] = char('0' + n % 10);
    };
    two(0, d.year() / 100);
    two(2, d.year() % 100);
    buffer[4] = '-';
    two(5, d.month());
    buffer[7] = '-';
    two(8, d.day());
    buffer[10] = 'T';
    two(11, t.hour());
    buffer[13] = ':';
    two(14, t.minute());
    buffer[16] = ':';
    two(17, t.second());
    buffer[19] = 'Z';
    return QString::fromLatin1(buffer, 20);
}

std::optional<QDateTime> readDate(QStringView text)
{
    return dateFrom(text);
}

QString writeUuid(const QUuid& id)
{
    // Hexadecimal digits are ASCII: the byte form upper-cases without a Unicode case mapping.
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

std::optional<QUuid> readUuid(QStringView text)
{
    return uuidFrom(text);
}

QString writeBase64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

std::optional<QByteArray> readBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Besides refusing spaces and the URL-safe letters, this makes toLatin1 below lossless, since
    // only ASCII gets that far.
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'='))
            return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Refuse non-canonical padding such as "=" in the middle.
    if (writeBase64(*result) != text)
        return std::nullopt;
    // Only text that is the exact encoding of these bytes arrives here. "QR==" carries the byte
    // 0x41 with stray low bits, but that byte encodes as "QQ==", so it is refused. An empty text
    // gives an empty byte array, not a refusal.
    return *result;
}

// --- codecs -------------------------------------------------------------------------

bool Codec<bool>::decode(const Value& v)
{
    if (!v.is_bool())
        throwTypeMismatch("Bool", v);
    return v.get_bool();
}

std::int64_t Codec<std::int64_t>::decode(const Value& v)
{
    if (v.is_int64())
        return v.get_int64();
    // Small values can be held unsigned too, since Codec<std::uint32_t>::encode stores them that
    // way, so the size is checked rather than the kind refused.
    if (v.is_uint64()) {
        if (v.get_uint64() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throwCorrupted(QStringLiteral("Number does not fit in Int."));
        return std::int64_t(v.get_uint64());
    }
    if (v.is_double()) {
        const double d = v.get_double();
        // A whole double such as 3.0 is accepted and 3.5 is not. The bounds lie just inside the
        // 64-bit range, about 9.22e18, so the cast is always defined. NaN differs from itself and
        // fails the first comparison.
        if (std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
            throwCorrupted(QStringLiteral("Number %1 does not fit in Int.").arg(d));
        return std::int64_t(d);
    }
    throwTypeMismatch("Int", v);
}

// Reads at full width and then checks the range, because a direct cast would wrap: 3000000000
// would turn into -1294967296.
int Codec<int>::decode(const Value& v)
{
    const std::int64_t i = Codec<std::int64_t>::decode(v);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throwCorrupted(QStringLiteral("Number %1 does not fit in Int.").arg(i));
    return int(i);
}

// Goes through the signed reader, which holds every 32-bit unsigned value, so a negative number is
// still seen as negative and refused.
std::uint32_t Codec<std::uint32_t>::decode(const Value& v)
{
    const std::int64_t i = Codec<std::int64_t>::decode(v);
    if (i < 0 || i > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throwCorrupted(QStringLiteral("Number %1 does not fit in UInt32.").arg(i));
    return std::uint32_t(i);
}

// Integers are accepted because a whole double is written without a fraction. Beyond 2^53 they may
// be rounded: 9007199254740993 becomes 9007199254740992.
double Codec<double>::decode(const Value& v)
{
    if (v.is_double())
        return v.get_double();
    if (v.is_int64())
        return double(v.get_int64());
    if (v.is_uint64())
        return double(v.get_uint64());
    throwTypeMismatch("Double", v);
}

QString Codec<QString>::decode(const Value& v)
{
    if (!v.is_string())
        throwTypeMismatch("String", v);
    return toQString(v.get_string());
}

QDateTime Codec<QDateTime>::decode(const Value& v)
{
    if (!v.is_string())
        throwTypeMismatch("String", v);
    // Reads the UTF-8 bytes in place, with no QString made for each date.
    if (auto d = dateFrom(std::string_view(v.get_string())))
        return *d;
    throwCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted."));
}

QUuid Codec<QUuid>::decode(const Value& v)
{
    if (!v.is_string())
        throwTypeMismatch("String", v);
    if (auto u = uuidFrom(std::string_view(v.get_string())))
        return *u;
    throwCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
}

// Decodes as a string first, so a value of another type is reported as a mismatch with String, and
// only bad text as invalid Base64.
QByteArray Codec<QByteArray>::decode(const Value& v)
{
    const QString text = Codec<QString>::decode(v);
    if (auto b = readBase64(text))
        return *b;
    throwCorrupted(QStringLiteral("Encountered Data is not valid Base64."));
}

QStringList Codec<QStringList>::decode(const Value& v)
{
    QStringList out;
    for (const Value& element : asArray(v)) {
        try {
            out.append(Codec<QString>::decode(element));
        } catch (const JsonError& error) {
            // Nothing was appended for the failing element, so the size of out is its position:
            // for ["a", 3] the path step is "1". The message stays as it was, since mention is
            // false.
            throw error.within(std::to_string(out.size()), false);
        }
    }
    return out;
}

Value Codec<QStringList>::encode(const QStringList& list)
{
    Array array;
    array.reserve(std::size_t(list.size()));
    for (const QString& s : list)
        array.push_back(fromString(s));
    return array;
}

} // namespace qb::json
