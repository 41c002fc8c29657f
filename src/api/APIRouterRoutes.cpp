/*
 * Maps paths under "/v1" to member functions of APIResources through three constant tables, one
 * for each number of segments. A route overload gathers the rows that fit its path into a
 * MethodTable and leaves the choice of method, HEAD and the 405 answer to dispatch. A path without
 * a fitting row is thrown as a 404 fault, which the public route turns into an answer.
 * routeTemplates lists the same tables as text, so a new row shows up in both.
 */
#include "api/APIRouter.h"

namespace qb {

namespace {

using CollectionHandler = HTTPResponse (APIResources::*)(const HTTPRequest&);
using NamedHandler = HTTPResponse (APIResources::*)(const QString&, const HTTPRequest&);

struct CollectionRoute {
    const char* collection;
    const char* method;
    CollectionHandler handler;
};

// The handler gets the name first and then the request, so it need not take the path apart again.
struct NamedRoute {
    const char* collection;
    const char* method;
    NamedHandler handler;
};

// The leaf serves only to pick the row and is not passed on, so two leaves of one collection need
// handlers of their own.
struct LeafRoute {
    const char* collection;
    const char* leaf;
    const char* method;
    NamedHandler handler;
};

// /v1/<collection>
constexpr CollectionRoute collectionRoutes[] = {
    {"status", "GET", &APIResources::status},
    {"clipboard", "GET", &APIResources::clipboard},
    {"clipboard", "PUT", &APIResources::putClipboard},
    {"recording", "GET", &APIResources::recording},
    {"recording", "PUT", &APIResources::putRecording},
    {"history", "GET", &APIResources::history},
    {"history", "DELETE", &APIResources::deleteHistory},
    {"pins", "GET", &APIResources::pins},
    {"pins", "POST", &APIResources::addPin},
    {"variables", "GET", &APIResources::variables},
    {"actions", "GET", &APIResources::actions},
    {"actions", "POST", &APIResources::addAction},
    {"triggers", "GET", &APIResources::triggers},
    {"triggers", "POST", &APIResources::addTrigger},
    {"abbreviations", "GET", &APIResources::abbreviations},
    {"abbreviations", "POST", &APIResources::addAbbreviation},
};

// /v1/<collection>/<name>
constexpr NamedRoute namedRoutes[] = {
    {"history", "GET", &APIResources::historyEntry},
    {"history", "PATCH", &APIResources::patchHistoryEntry},
    {"history", "DELETE", &APIResources::deleteHistoryEntry},
    {"pins", "DELETE", &APIResources::removePin},
    {"variables", "GET", &APIResources::variable},
    {"variables", "PUT", &APIResources::putVariable},
    {"variables", "DELETE", &APIResources::deleteVariable},
    {"actions", "GET", &APIResources::action},
    {"actions", "DELETE", &APIResources::deleteAction},
    {"triggers", "GET", &APIResources::trigger},
    {"triggers", "DELETE", &APIResources::deleteTrigger},
    {"abbreviations", "GET", &APIResources::abbreviation},
    {"abbreviations", "DELETE", &APIResources::deleteAbbreviation},
};

// /v1/<collection>/<name>/<leaf>
constexpr LeafRoute leafRoutes[] = {
    {"history", "versions", "GET", &APIResources::historyVersions},
    {"variables", "history", "GET", &APIResources::variableHistory},
    {"variables", "history", "DELETE", &APIResources::deleteVariableHistory},
    {"variables", "sequence", "POST", &APIResources::startSequence},
};

} // namespace

// PUT "/v1/clipboard" gathers the GET and PUT rows, and dispatch runs putClipboard. DELETE on the
// same path finds the same two rows and gets a 405 that allows "GET, HEAD, OPTIONS, PUT".
HTTPResponse APIRouter::route(const HTTPRequest& request, const QString& collection) const
{
    // A plain pointer is enough for the handlers: the table is gone when this call returns, and
    // m_services holds the resources for longer than that.
    APIResources* resources = m_services.resources.get();
    MethodTable table;
    // The rows of one collection must differ in method, because emplace keeps the first of two
    // equal keys and drops the second without a word.
    for (const CollectionRoute& row : collectionRoutes) {
        if (collection == QLatin1String(row.collection))
            table.emplace(QString::fromLatin1(row.method),
                          [resources, handler = row.handler](const HTTPRequest& r) { return (resources->*handler)(r); });
    }
    // An empty table means that no row names the collection. A known collection with the wrong
    // method has rows and goes on to the 405 answer.
    if (table.empty())
        throw unknown(collection);
    return dispatch(request, table);
}

HTTPResponse APIRouter::route(const HTTPRequest& request, const QString& collection, const QString& name) const
{
    APIResources* resources = m_services.resources.get();
    MethodTable table;
    // GET "/v1/pins/x" finds the DELETE row alone, so the 405 answer allows "DELETE, OPTIONS";
    // HEAD is missing there because it depends on a GET row.
    for (const NamedRoute& row : namedRoutes) {
        if (collection == QLatin1String(row.collection))
            table.emplace(QString::fromLatin1(row.method), [resources, handler = row.handler, name](const HTTPRequest& r) {
                return (resources->*handler)(name, r);
            });
    }
    if (table.empty())
        throw unknown(collection);
    return dispatch(request, table);
}

HTTPResponse APIRouter::route(const HTTPRequest& request, const QString& collection, const QString& name,
                              const QString& leaf) const
{
    APIResources* resources = m_services.resources.get();
    MethodTable table;
    // Collection and leaf have to fit the same row: "sequence" exists under "variables" and not
    // under "history".
    for (const LeafRoute& row : leafRoutes) {
        if (collection == QLatin1String(row.collection) && leaf == QLatin1String(row.leaf))
            table.emplace(QString::fromLatin1(row.method), [resources, handler = row.handler, name](const HTTPRequest& r) {
                return (resources->*handler)(name, r);
            });
    }
    // Every other pair, whatever the collection, is a path that does not exist.
    if (table.empty())
        throw noSuchPath();
    return dispatch(request, table);
}

// The rows for variables/history give "GET /v1/variables/{}/history" and the same with DELETE. The
// braces are plain text to arg, which replaces just the numbered places. The "rules" spelling and
// "/mcp" are not in the list, since neither has a row here.
QStringList APIRouter::routeTemplates()
{
    QStringList templates;
    for (const CollectionRoute& row : collectionRoutes)
        templates.append(QStringLiteral("%1 /v1/%2").arg(row.method, row.collection));
    for (const NamedRoute& row : namedRoutes)
        templates.append(QStringLiteral("%1 /v1/%2/{}").arg(row.method, row.collection));
    for (const LeafRoute& row : leafRoutes)
        templates.append(QStringLiteral("%1 /v1/%2/{}/%3").arg(row.method, row.collection, row.leaf));
    return templates;
}

} // namespace qb
