#pragma once

#include "api/openapi/APIDocumentation.h"
#include "api/APIFault.h"
#include "api/APIKeyStore.h"
#include "api/resources/APIResources.h"
#include "api/http/HTTPRequest.h"
#include "api/http/HTTPResponse.h"
#include "api/mcp/MCPEndpoint.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qb {

/// Answers every request of the local API on the main thread: checks the key where one is
/// needed, picks the handler by path and method, and turns whatever the handler throws into
/// an answer. Keeps nothing between requests; the API server makes one for every start.
class APIRouter {
public:
    using Handler = std::function<HTTPResponse(const HTTPRequest&)>;
    /// Handlers by method name in capitals.
    using MethodTable = std::map<QString, Handler>;

    /// What the router hands requests on to; all three are required.
    struct Services {
        std::shared_ptr<APIResources> resources;
        std::shared_ptr<APIDocumentation> documentation;
        std::shared_ptr<MCPEndpoint> mcp;
    };

    /// The "Allow" header of every OPTIONS answer.
    static constexpr char allMethods[] = "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS";

    /// `port` is used only to write the base URL into texts.
    APIRouter(Services services, APIKeyStore& keys, quint16 port);

    [[nodiscard]] quint16 port() const { return m_port; }
    /// "http://127.0.0.1:" and the port, without a slash at the end.
    [[nodiscard]] QString baseURL() const;

    /// The answer to `request`; never throws. From any thread: off the main thread it waits
    /// for the main thread to answer.
    [[nodiscard]] HTTPResponse respond(const HTTPRequest& request) const;
    /// The answer to `request`, faults turned into answers; main thread only.
    [[nodiscard]] HTTPResponse route(const HTTPRequest& request) const;
    /// For a request whose body is still to come: the refusal of one that needs the key and
    /// does not carry it, so that no body is read for it; nothing when it may go on.
    [[nodiscard]] std::optional<HTTPResponse> screen(const HTTPRequest& head) const;
    /// Whether the request would change nothing: GET, HEAD and OPTIONS, and an MCP message that
    /// calls no tool that changes something. Main thread only.
    [[nodiscard]] bool changesNothing(const HTTPRequest& request) const;

    /// The answer of the table's handler for the request's method; HEAD runs the GET handler
    /// and leaves out its body; any other method gets the 405 answer. Handler faults pass.
    [[nodiscard]] HTTPResponse dispatch(const HTTPRequest& request, const MethodTable& table) const;
    /// The fault, not thrown, for a collection the API does not have.
    [[nodiscard]] APIFault unknown(const QString& collection) const;
    /// The fault, not thrown, for a path under "/v1" that no table holds.
    [[nodiscard]] APIFault noSuchPath() const;

    /// The route tables under "/v1", by the number of segments after it.
    [[nodiscard]] HTTPResponse route(const HTTPRequest& request, const QString& collection) const;
    [[nodiscard]] HTTPResponse route(const HTTPRequest& request, const QString& collection, const QString& name) const;
    [[nodiscard]] HTTPResponse route(const HTTPRequest& request, const QString& collection, const QString& name,
                                     const QString& leaf) const;

    /// Every route under "/v1" as "METHOD /v1/collection/{}/leaf", a path segment as "{}".
    [[nodiscard]] static QStringList routeTemplates();

    /// The POST handler of "/mcp".
    [[nodiscard]] HTTPResponse mcpPost(const HTTPRequest& request) const;

    /// The JSON answer of a fault, with the fault's status.
    [[nodiscard]] static HTTPResponse answer(const APIFault& fault);

private:
    [[nodiscard]] HTTPResponse dispatch(const HTTPRequest& request) const;
    void authenticate(const HTTPRequest& request) const;
    [[nodiscard]] HTTPResponse documentationPage() const;

    Services m_services;
    APIKeyStore& m_keys;
    quint16 m_port;
};

} // namespace qb
