/*
 * Gives handlers typed values from a request that has already been parsed, and answers what it
 * cannot read with a thrown 400 whose sentence says what was wrong. Query parameters are looked up
 * in the decoded map and then converted; a body goes through the JSON parser to the caller's
 * reader, and its errors are put into words on the way out. Nothing here changes the request, so
 * the calls may come in any order and be repeated.
 */
#include "api/http/HTTPRequest.h"

#include "api/APIFault.h"
#include "util/Json.h"
#include "util/Text.h"

#include <limits>

namespace qb {

namespace {

QString quoted(const QString& text) { return QStringLiteral("“%1”").arg(text); }

// Null means the parameter was not given, which callers tell apart from one given empty. The
// pointer leads into the map, so it holds only while that entry stays.
const QString* queryValue(const std::map<QString, QString>& query, const QString& name)
{
    const auto found = query.find(name);
    return found == query.end() ? nullptr : &found->second;
}

} // namespace

QStringList HTTPRequest::segments() const { return path.split(u'/', Qt::SkipEmptyParts); }

std::optional<std::int64_t> HTTPRequest::wholeNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Gathered as a negative number so that the 64-bit minimum fits too.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // The bound is worked out before multiplying, since signed overflow is undefined. After
        // 922337203685477580 a last digit 8 still fits, while a 9 moves the bound to
        // -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus gets
        // this far and must be refused before the sign is turned.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::int64_t HTTPRequest::integer(const QString& name, std::int64_t fallback, std::int64_t minimum) const
{
    const QString* value = queryValue(query, name);
    if (!value || value->isEmpty())
        return fallback;
    const auto number = wholeNumber(*value);
    // Both texts go into a single arg call, so a "%1" or "%2" inside the client's value is not
    // taken for a placeholder.
    if (!number)
        throw APIFault{400, QStringLiteral("bad_request"),
                       QStringLiteral("%1 should be a whole number, not %2.").arg(quoted(name), quoted(*value))};
    if (*number < minimum)
        throw APIFault{400, QStringLiteral("bad_request"),
                       QStringLiteral("%1 cannot be less than %2.").arg(quoted(name)).arg(minimum)};
    return *number;
}

std::optional<bool> HTTPRequest::flag(const QString& name) const
{
    const QString* value = queryValue(query, name);
    if (!value)
        return std::nullopt;
    const QString word = text::lowercased(*value);
    static const QStringList yes{"true", "1", "yes", "on", ""};
    static const QStringList no{"false", "0", "no", "off"};
    if (yes.contains(word))
        return true;
    if (no.contains(word))
        return false;
    throw APIFault{400, QStringLiteral("bad_request"),
                   QStringLiteral("%1 should be true or false, not %2.").arg(quoted(name), quoted(word))};
}

QString HTTPRequest::describe(const JsonError& error)
{
    QStringList steps;
    for (const std::string& step : error.path())
        steps.append(QString::fromStdString(step));
    switch (error.kind()) {
    case JsonError::Kind::keyNotFound:
        // Names only the last step of the path; value() gives an empty string instead of failing
        // when the path has no steps.
        return QStringLiteral("The JSON body is missing %1.").arg(quoted(steps.value(steps.size() - 1)));
    case JsonError::Kind::typeMismatch:
        if (steps.isEmpty())
            return QStringLiteral("The JSON body is not the right shape.");
        return QStringLiteral("%1 in the JSON body is the wrong type.").arg(quoted(steps.join(u'.')));
    case JsonError::Kind::valueNotFound:
        return QStringLiteral("%1 in the JSON body cannot be null.").arg(quoted(steps.join(u'.')));
    case JsonError::Kind::dataCorrupted:
        return QStringLiteral("The body is not valid JSON.");
    case JsonError::Kind::tooDeep:
        return QStringLiteral("The JSON body is nested too deeply (more than %1 levels).").arg(json::maxDepth);
    }
    return QStringLiteral("The JSON body could not be read.");
}

void HTTPRequest::readJSON(const std::function<void(const json::Value&)>& read) const
{
    const auto refuse = [](const QString& message) {
        return APIFault{400, QStringLiteral("bad_request"), message};
    };
    if (body.isEmpty())
        throw refuse(QStringLiteral("This request needs a JSON body."));
    try {
        read(json::parse(body));
    } catch (const JsonError& error) {
        throw refuse(describe(error));
    } catch (const APIFault&) {
        // A fault raised by the reader itself passes through unchanged, keeping its own status and
        // message instead of the general sentence below.
        throw;
    } catch (const std::exception&) {
        throw refuse(QStringLiteral("The JSON body could not be read."));
    }
}

} // namespace qb
