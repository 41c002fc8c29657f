#pragma once

#include "api/http/HTTPRequest.h"
#include "api/http/HTTPResponse.h"

namespace qb {

/// The Model Context Protocol endpoint at "/mcp".
class MCPEndpoint {
public:
    virtual ~MCPEndpoint() = default;

    /// Answers a POST whose key has been checked, on the main thread: 200 with a JSON-RPC
    /// answer, or 202 without a body for a message that carries no "id". Throws APIFault 403
    /// for a request with an "origin" header, 400 for a protocol version it does not speak.
    [[nodiscard]] virtual HTTPResponse post(const HTTPRequest& request) = 0;
    /// Whether the POST would only read: a message that names no tool that changes something.
    /// Such a request whose client has gone need not be carried out.
    [[nodiscard]] virtual bool readsOnly(const HTTPRequest& request) const
    {
        (void)request;
        return false;
    }
};

} // namespace qb
