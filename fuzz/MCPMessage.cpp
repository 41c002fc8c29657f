// Feeds arbitrary bytes to the MCP endpoint's reader of one JSON-RPC message, as a client on
// the loopback port sends them: no crash and no runaway depth; a body is either one message
// with a method, or refused with a parse (-32700) or request (-32600) error; the tool-argument
// readers take any params apart without failing otherwise; an answer to a message writes.
#include "api/mcp/MCPProtocol.h"

#include "FuzzSupport.h"

using qb::JSONValue;
using qb::MCPArguments;
using qb::MCPError;
using qb::MCPMessage;
using qb::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = qb::fuzz::bytes(data, size);
    MCPMessage message;
    try {
        message = MCPMessage::parse(body);
    } catch (const MCPError& error) {
        require(error.code == -32700 || error.code == -32600);
        require(!error.message.isEmpty());
        return 0;
    }
    require(!message.method.isEmpty());

    const JSONValue* arguments = nullptr;
    if (const auto* params = message.params.get<JSONValue::Object>())
        if (const auto found = params->find(QStringLiteral("arguments")); found != params->end())
            arguments = &found->second;
    const MCPArguments reader(arguments ? *arguments : JSONValue(JSONValue::Object{}));
    for (const QString& name : {QStringLiteral("query"), QStringLiteral("id"), QStringLiteral("limit"),
                               QStringLiteral("pinned"), QStringLiteral("name")}) {
        try {
            (void)reader.string(name);
        } catch (const MCPError& error) {
            require(error.code == -32602);
        }
        try {
            (void)reader.optionalString(name);
        } catch (const MCPError& error) {
            require(error.code == -32602);
        }
        try {
            const std::int64_t n = reader.integer(name, 20, 500);
            require(n >= 1 && n <= 500);
        } catch (const MCPError& error) {
            require(error.code == -32602);
        }
        try {
            (void)reader.flag(name);
        } catch (const MCPError& error) {
            require(error.code == -32602);
        }
    }

    // The answers echo the id and may carry what was sent: they always write.
    const JSONValue answer = qb::mcp::response(message.id, message.params);
    const JSONValue refusal = qb::mcp::response(message.id, MCPError{-32601, QStringLiteral("No such method.")});
    try {
        require(!qb::json::writeCompact(answer.toJson()).isEmpty());
        require(!qb::json::writeCompact(refusal.toJson()).isEmpty());
    } catch (const qb::JsonError& error) {
        // Only a message nested to the very limit can be too deep once wrapped in an answer.
        require(error.kind() == qb::JsonError::Kind::tooDeep);
    }
    return 0;
}
