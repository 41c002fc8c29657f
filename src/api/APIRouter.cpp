/*
 * Takes one HTTP request to one answer. The work moves to the application's thread in respond,
 * route turns exceptions into JSON faults, and the dispatch without a table picks by path, checks
 * the key, and hands a table of methods to the dispatch that takes one. Code further down
 * therefore refuses a request by throwing an APIFault. The server can also ask screen and
 * changesNothing about a request without running its handler, and needsKey has to agree with
 * dispatch on which paths need the key.
 */
#include "api/APIRouter.h"
#include "api/http/HTTPServer.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QThread>

namespace qb {

namespace {

const QString get = QStringLiteral("GET");
const QString head = QStringLiteral("HEAD");
const QString options = QStringLiteral("OPTIONS");

// "/mcp" and everything under "/v1" need the key.
bool needsKey(const QStringList& segments)
{
    // "/v1" alone counts, while "/mcp/x" does not and ends as a 404 in dispatch. The empty check
    // has to precede front(), which must not be called on the empty list.
    return segments == QStringList{QStringLiteral("mcp")} || (!segments.isEmpty() && segments.front() == u"v1");
}

} // namespace

// The key store is kept by reference and has to outlive the router; the services are shared and
// live at least as long as it does.
APIRouter::APIRouter(Services services, APIKeyStore& keys, quint16 port)
    : m_services(std::move(services)), m_keys(keys), m_port(port)
{
    Q_ASSERT(m_services.resources && m_services.documentation && m_services.mcp);
}

QString APIRouter::baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

HTTPResponse APIRouter::respond(const HTTPRequest& request) const
{
    QCoreApplication* application = QCoreApplication::instance();
    // A blocking call queued to the thread that makes it would wait for itself for ever, so on the
    // application's own thread the work runs directly.
    if (!application || QThread::currentThread() == application->thread())
        return route(request);
    HTTPResponse response;
    // Returns once the application's event loop has run the call, so the captured references stay
    // valid throughout. Since route catches what handlers throw, no exception passes through the
    // event loop.
    QMetaObject::invokeMethod(application, [&] { response = route(request); }, Qt::BlockingQueuedConnection);
    return response;
}

HTTPResponse APIRouter::route(const HTTPRequest& request) const
{
    try {
        return dispatch(request);
    } catch (const APIFault& fault) {
        return answer(fault);
    } catch (const std::exception& error) {
        // Whatever it was stays here: the caller learns only that it failed.
        qCWarning(logAPI).noquote() << QStringLiteral("%1 %2 failed: %3")
                                           .arg(request.method, request.path, QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(logAPI).noquote()
            << QStringLiteral("%1 %2 failed on an unknown exception").arg(request.method, request.path);
    }
    return answer({500, QStringLiteral("internal_error"), QStringLiteral("The request could not be completed.")});
}

std::optional<HTTPResponse> APIRouter::screen(const HTTPRequest& head) const
{
    // Here `head` is the parameter and hides the constant of that name. OPTIONS passes because
    // dispatch answers it without the key.
    if (head.method == options || !needsKey(head.segments()))
        return std::nullopt;
    try {
        authenticate(head);
    } catch (const APIFault& fault) {
        return answer(fault);
    }
    return std::nullopt;
}

bool APIRouter::changesNothing(const HTTPRequest& request) const
{
    if (HTTPServer::changesNothing(request) || request.method == options)
        return true;
    // For a POST to "/mcp" the method does not settle it, so the endpoint judges the message
    // itself, which needs the body.
    return request.method == u"POST" && request.segments() == QStringList{QStringLiteral("mcp")}
        && m_services.mcp->readsOnly(request);
}

HTTPResponse APIRouter::dispatch(const HTTPRequest& request) const
{
    // Comes before any look at the path, so OPTIONS gets 204 without a key, even for a path that
    // does not exist.
    if (request.method == options)
        return HTTPResponse(204, {{QStringLiteral("Allow"), QString::fromLatin1(allMethods)}});

    QStringList segments = request.segments();
    // Joined, so that "/docs", "/docs/" and "//docs" are one path.
    const QString joined = segments.join(u'/');
    if (joined.isEmpty() || joined == u"docs")
        return dispatch(request, {{get, [this](const HTTPRequest&) { return documentationPage(); }}});
    if (joined == u"openapi.json")
        return dispatch(request, {{get, [this](const HTTPRequest&) {
                                       return HTTPResponse::json(m_services.documentation->openAPIDocument(baseURL()));
                                   }}});
    if (joined == u"favicon.ico")
        return HTTPResponse(204);

    if (segments == QStringList{QStringLiteral("mcp")}) {
        // Checked before the method, so a GET without the key is refused for the key and not with
        // a 405.
        authenticate(request);
        return dispatch(request, {{QStringLiteral("POST"), [this](const HTTPRequest& r) { return mcpPost(r); }}});
    }

    if (!segments.isEmpty() && segments.front() == u"v1") {
        segments.removeFirst();
        // Before anything of the rest of the path is looked at.
        authenticate(request);
        // "rules" is a second name for "actions": "/v1/rules/x" goes on as "actions" and "x", so
        // the route tables need no rows for it.
        if (!segments.isEmpty() && segments.front() == u"rules")
            segments.front() = QStringLiteral("actions");
        // Counted after "v1" is gone: "/v1/variables/x/history" leaves three. "/v1" alone leaves
        // none and, like four or more, is no path.
        switch (segments.size()) {
        case 1: return route(request, segments[0]);
        case 2: return route(request, segments[0], segments[1]);
        case 3: return route(request, segments[0], segments[1], segments[2]);
        default: throw noSuchPath();
        }
    }

    throw APIFault{404, QStringLiteral("not_found"),
                   QStringLiteral("No such path. The API lives under /v1, with MCP at /mcp; open %1/docs to see it.")
                       .arg(baseURL())};
}

void APIRouter::authenticate(const HTTPRequest& request) const
{
    if (!m_keys.key()) {
        if (std::optional<QString> why = m_keys.readFailure())
            throw APIFault{503, QStringLiteral("no_api_key"), *why};
        throw APIFault{503, QStringLiteral("no_api_key"),
                       QStringLiteral("No API key has been generated. Open Quillbarrow → Preferences → Advanced to make one.")};
    }

    std::optional<QString> candidate;
    if (const auto found = request.headers.find(QStringLiteral("authorization")); found != request.headers.end()) {
        static const QString bearer = QStringLiteral("Bearer ");
        // Matched exactly, space included: "Bearer qba_x" gives "qba_x", while "bearer qba_x"
        // gives no candidate.
        if (found->second.startsWith(bearer))
            candidate = found->second.mid(bearer.size());
    }
    // The key header wins over a bearer token, whatever either holds.
    if (const auto found = request.headers.find(QStringLiteral("x-api-key")); found != request.headers.end())
        candidate = found->second;
    if (!candidate)
        throw APIFault{401, QStringLiteral("unauthorized"),
                       QStringLiteral("Send your key in the “x-api-key” header. Preferences → Advanced has it.")};

    // Asked for again, as the key may have been revoked or replaced since the first look. An empty
    // key is refused before the comparison, where an empty header would match it.
    const std::optional<QString> key = m_keys.key();
    if (!key || key->isEmpty() || !APIKeyStore::constantTimeEquals(*candidate, *key))
        throw APIFault{401, QStringLiteral("unauthorized"), QStringLiteral("That key is not this app's key.")};
}

HTTPResponse APIRouter::dispatch(const HTTPRequest& request, const MethodTable& table) const
{
    if (const auto found = table.find(request.method); found != table.end())
        return found->second(request);
    // HEAD gets this far when the table has no handler of its own for it; the GET handler then
    // runs in full.
    const auto getter = table.find(get);
    if (request.method == head && getter != table.end())
        return getter->second(request).withoutBody();

    // A table of GET and PUT ends as "GET, HEAD, OPTIONS, PUT". It is sorted because HEAD and
    // OPTIONS are added after the table's own names.
    QStringList allowed;
    for (const auto& [method, handler] : table)
        allowed.append(method);
    if (getter != table.end())
        allowed.append(head);
    allowed.append(options);
    allowed.sort();
    const QString list = allowed.join(QStringLiteral(", "));
    HTTPResponse response = answer({405, QStringLiteral("method_not_allowed"), QStringLiteral("That path takes %1.").arg(list)});
    // This replaces the headers set by answer(), so the content type has to be given again beside
    // "Allow".
    response.headers = {{QStringLiteral("Allow"), list},
                        {QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")}};
    return response;
}

APIFault APIRouter::unknown(const QString& collection) const
{
    // Both texts go in with one arg call, so a "%2" inside the collection name, which comes from
    // the path, is not taken for a placeholder.
    return {404, QStringLiteral("not_found"),
            QStringLiteral("There is no “%1” in this API. Open %2/docs for the list.").arg(collection, baseURL())};
}

APIFault APIRouter::noSuchPath() const
{
    return {404, QStringLiteral("not_found"), QStringLiteral("No such path. Open %1/docs for the list.").arg(baseURL())};
}

HTTPResponse APIRouter::mcpPost(const HTTPRequest& request) const { return m_services.mcp->post(request); }

HTTPResponse APIRouter::answer(const APIFault& fault) { return HTTPResponse::json(fault.body(), fault.status); }

HTTPResponse APIRouter::documentationPage() const
{
    QString page = m_services.documentation->page();
    page.replace(QLatin1String(APIDocumentation::baseURLPlaceholder), baseURL());
    return HTTPResponse(200, {{QStringLiteral("Content-Type"), QStringLiteral("text/html; charset=utf-8")}}, page.toUtf8());
}

} // namespace qb
