#pragma once

#include "api/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qb {

/// A JSON-RPC error of the MCP endpoint: what the client is told, with its code.
struct MCPError {
    int code = -32603;
    QString message;

    bool operator==(const MCPError&) const = default;
};

namespace mcp {

/// The protocol versions spoken; the first is what `initialize` falls back to.
inline const QStringList supportedVersions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26")};

/// The success envelope; an absent id is written as null.
[[nodiscard]] JSONValue response(const std::optional<JSONValue>& id, const JSONValue& result);
/// The error envelope, carrying only the code and the message.
[[nodiscard]] JSONValue response(const std::optional<JSONValue>& id, const MCPError& error);

} // namespace mcp

/// One JSON-RPC message as read from a request body.
struct MCPMessage {
    /// Never empty.
    QString method;
    /// Absent for a notification; a JSON null is an id like any other.
    std::optional<JSONValue> id;
    /// The empty object when the message had none.
    JSONValue params = JSONValue::Object{};

    bool operator==(const MCPMessage&) const = default;

    /// Reads one message; throws MCPError -32700 or -32600 for a body that is not one.
    [[nodiscard]] static MCPMessage parse(const QByteArray& body);
};

/// The arguments of one tool call, with the readers the tools take them apart with. A null
/// member, or arguments that are not an object, count as missing. Every refusal is an
/// MCPError -32602 naming the argument.
class MCPArguments {
public:
    explicit MCPArguments(JSONValue values = JSONValue::Object{}) : m_values(std::move(values)) {}

    [[nodiscard]] const JSONValue& values() const { return m_values; }

    /// A required, non-empty text, unchanged.
    [[nodiscard]] QString string(const QString& name) const;
    /// A text when one was given; the empty text counts as none.
    [[nodiscard]] std::optional<QString> optionalString(const QString& name) const;
    /// A whole number of at least 1, at most `maximum`; `fallback` when it was not given.
    [[nodiscard]] std::int64_t integer(const QString& name, std::int64_t fallback, std::int64_t maximum) const;
    /// A JSON true or false when one was given.
    [[nodiscard]] std::optional<bool> flag(const QString& name) const;

private:
    /// The member, or null when it is missing, null, or the arguments are no object.
    [[nodiscard]] const JSONValue* member(const QString& name) const;

    JSONValue m_values;
};

} // namespace qb
