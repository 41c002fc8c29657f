#pragma once

#include "api/resources/APIStateResources.h"
#include "api/JSONValue.h"
#include "api/mcp/MCPEndpoint.h"
#include "api/mcp/MCPProtocol.h"

#include <functional>
#include <memory>

namespace qb {

/// The MCP endpoint over the application state: the protocol's HTTP transport without
/// streaming, offering tools and nothing else. Keeps nothing between requests; its tools go
/// through the same resources as "/v1", so ids, secrets and filters agree.
class MCPStateEndpoint : public MCPEndpoint {
public:
    explicit MCPStateEndpoint(std::shared_ptr<APIStateResources> resources);

    /// The answer to a tool call is made later (`HTTPResponse::isDeferred`), on the server's
    /// queue: the call gathers what it read on the main thread, and its records are written there.
    [[nodiscard]] HTTPResponse post(const HTTPRequest& request) override;
    [[nodiscard]] bool readsOnly(const HTTPRequest& request) const override;

    /// The result of a method other than tools/call; throws MCPError.
    [[nodiscard]] JSONValue result(const MCPMessage& message) const;
    [[nodiscard]] JSONValue initialize(const JSONValue& params) const;
    /// Carries out a tools/call and answers how to write its result; throws MCPError, or what
    /// a tool throws that is not an API fault.
    [[nodiscard]] std::function<JSONValue()> call(const JSONValue& params);
    /// The result object of a tool call.
    [[nodiscard]] static JSONValue content(const QString& text, bool isError);

    /// What `initialize` tells an assistant about the server.
    static const QString instructions;

private:
    std::shared_ptr<APIStateResources> m_resources;
};

} // namespace qb
