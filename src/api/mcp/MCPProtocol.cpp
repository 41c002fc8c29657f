/*
 * Reads JSON-RPC messages and tool arguments, and wraps results or errors in the reply envelope. A
 * body is checked in stages, from syntax to shape to method name, and the first stage that fails
 * throws an MCPError. The argument readers share one lookup that treats a missing member and a
 * null alike; each then decides whether absence is an error, a fallback or nothing. A caught
 * MCPError can go straight into the error form of response().
 */
#include "api/mcp/MCPProtocol.h"

#include "util/Text.h"

#include <cmath>

namespace qb {

namespace {

MCPError invalidParams(const QString& message) { return {-32602, message}; }

QString quoted(const QString& name) { return text::curlyQuoted(name); }

} // namespace

namespace mcp {

JSONValue response(const std::optional<JSONValue>& id, const JSONValue& result)
{
    return JSONValue::object({{QStringLiteral("jsonrpc"), "2.0"},
                              {QStringLiteral("id"), id.value_or(JSONValue(nullptr))},
                              {QStringLiteral("result"), result}});
}

JSONValue response(const std::optional<JSONValue>& id, const MCPError& error)
{
    return JSONValue::object(
        {{QStringLiteral("jsonrpc"), "2.0"},
         {QStringLiteral("id"), id.value_or(JSONValue(nullptr))},
         {QStringLiteral("error"), JSONValue::object({{QStringLiteral("code"), error.code},
                                                      {QStringLiteral("message"), error.message}})}});
}

} // namespace mcp

MCPMessage MCPMessage::parse(const QByteArray& body)
{
    // Tested before parsing so that an empty body gets its own message; the code is the same
    // -32700 as for broken JSON.
    if (body.isEmpty())
        throw MCPError{-32700, QStringLiteral("The request has no body. Send one JSON-RPC message.")};
    json::Value parsed;
    try {
        parsed = json::parse(body);
    } catch (const JsonError& error) {
        throw MCPError{-32700, error.kind() == JsonError::Kind::tooDeep
                                   ? QStringLiteral("The body is nested too deeply (more than %1 levels).").arg(json::maxDepth)
                                   : QStringLiteral("The body is not valid JSON.")};
    }
    // This conversion serves the shape checks, the method and the id. The parsed tree is kept
    // because params are converted from it a second time, with another rule for huge numbers.
    const JSONValue value = JSONValue::fromJson(parsed);
    // Has to come before the object test, which would also refuse an array but without saying that
    // batches are the reason.
    if (value.is<JSONValue::Array>())
        throw MCPError{-32600, QStringLiteral("This server takes one message at a time, not a batch.")};
    const auto* object = value.get<JSONValue::Object>();
    if (!object)
        throw MCPError{-32600, QStringLiteral("A JSON-RPC message is an object.")};

    MCPMessage message;
    const auto method = object->find(QStringLiteral("method"));
    // Null both when the member is missing and when it is not a string, so {"method": 5} is
    // refused like a message without one.
    const QString* name = method == object->end() ? nullptr : method->second.get<QString>();
    if (!name || name->isEmpty())
        throw MCPError{-32600, QStringLiteral("The message has no “method”.")};
    message.method = *name;
    // The id is taken whatever its type. An explicit null fills the optional, which keeps it
    // distinct from a message without an id.
    if (const auto id = object->find(QStringLiteral("id")); id != object->end())
        message.id = id->second;
    // The arguments keep a number too large for a double as the largest of its sign: a limit of
    // -1e400 is as far below one as -1e300 is, not an absent limit.
    if (const auto params = object->find(QStringLiteral("params")); params != object->end())
        if (const auto* whole = parsed.if_object(); whole && whole->contains("params"))
            message.params = JSONValue::fromJson(whole->at("params"), JSONValue::Beyond::largest);
    return message;
}

// The pointer leads into m_values, so it is valid only while this object lives and must not be
// kept beyond it.
const JSONValue* MCPArguments::member(const QString& name) const
{
    const auto* object = m_values.get<JSONValue::Object>();
    if (!object)
        return nullptr;
    const auto found = object->find(name);
    if (found == object->end() || found->second.is<std::nullptr_t>())
        return nullptr;
    return &found->second;
}

QString MCPArguments::string(const QString& name) const
{
    const JSONValue* value = member(name);
    if (!value)
        throw invalidParams(QStringLiteral("This tool needs %1.").arg(quoted(name)));
    const QString* text = value->get<QString>();
    if (!text)
        throw invalidParams(QStringLiteral("%1 should be a string.").arg(quoted(name)));
    // Only a text of length zero is refused; one made of spaces passes and is returned untrimmed.
    if (text->isEmpty())
        throw invalidParams(QStringLiteral("%1 cannot be empty.").arg(quoted(name)));
    return *text;
}

std::optional<QString> MCPArguments::optionalString(const QString& name) const
{
    const JSONValue* value = member(name);
    if (!value)
        return std::nullopt;
    const QString* text = value->get<QString>();
    // Being optional covers absence only: a value of another type is still refused rather than
    // ignored.
    if (!text)
        throw invalidParams(QStringLiteral("%1 should be a string.").arg(quoted(name)));
    if (text->isEmpty())
        return std::nullopt;
    return *text;
}

std::int64_t MCPArguments::integer(const QString& name, std::int64_t fallback, std::int64_t maximum) const
{
    const JSONValue* value = member(name);
    // The fallback is returned as it stands, neither raised to 1 nor capped at the maximum.
    if (!value)
        return fallback;
    const QString atLeastOne = QStringLiteral("%1 has to be at least 1.").arg(quoted(name));
    if (const auto whole = value->intValue()) {
        if (*whole < 1)
            throw invalidParams(atLeastOne);
        // With a maximum of 50, a given 200 becomes 50 and 20 stays 20, while 0 has already been
        // refused above.
        return std::min(*whole, maximum);
    }
    // A whole number beyond 64 bits (1e19, or a literal too long for an integer) is bounded
    // like any other large number, not refused as if it had a fraction.
    if (const auto* number = value->get<double>(); number && std::isfinite(*number) && std::trunc(*number) == *number) {
        if (*number < 1)
            throw invalidParams(atLeastOne);
        // No comparison is needed, since a whole number that did not fit 64 bits exceeds the
        // maximum once it is known to be positive. So 1e19 gives the maximum, -1e19 is refused
        // just above, and 2.5 fails the truncation test and reaches the last throw.
        return maximum;
    }
    throw invalidParams(QStringLiteral("%1 should be a whole number.").arg(quoted(name)));
}

std::optional<bool> MCPArguments::flag(const QString& name) const
{
    const JSONValue* value = member(name);
    // Nothing, rather than false, lets the caller tell an argument left out from one switched off.
    if (!value)
        return std::nullopt;
    if (const bool* flag = value->get<bool>())
        return *flag;
    throw invalidParams(QStringLiteral("%1 should be true or false.").arg(quoted(name)));
}

} // namespace qb
