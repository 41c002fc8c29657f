/*
 * Drives an APIRouter over fake services and an in-memory keyring, and compares whole responses,
 * so status, headers and body are checked together. Most tests build a request with the fixture's
 * request(), pass it to route() and compare the result with fault(), notAllowed() or
 * FakeResources::answer(). Between them they fix the order of the router's decisions: OPTIONS,
 * documentation and outside paths need no key, then the key is checked, then path and method. The
 * last tests cover the log, the early check by screen() and calls from another thread.
 */
#include "api/APIRouter.h"
#include "api/http/HTTPRequestParser.h"
#include "platform/memory/MemoryKeychain.h"
#include "APIFakes.h"
#include "ApiPrinters.h"
#include "support/TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qb;
using qbtest::FakeResources;
using qbtest::HandlerCall;

namespace {

// The port in these texts is the one the fixture's router is built with; change both together.
const QString docsHint = "Open http://127.0.0.1:28787/docs for the list.";
const QString sendKey = "Send your key in the “x-api-key” header. Preferences → Advanced has it.";
const QString wrongKey = "That key is not this app's key.";
const QString outside = "No such path. The API lives under /v1, with MCP at /mcp; open http://127.0.0.1:28787/docs to see it.";

// The expected body comes from the router's own APIRouter::answer, so these comparisons check
// status, code and message but would not notice a changed JSON layout.
// TurnsHandlerErrorsIntoAnswers compares the raw bytes once for that.
HTTPResponse fault(int status, const char* code, const QString& message)
{
    return APIRouter::answer({status, QString::fromLatin1(code), message});
}

// Assigning the headers replaces the whole map, which is why the content type is stated again
// beside Allow. The list goes into both the header and the message, in the same order.
HTTPResponse notAllowed(const QString& list)
{
    HTTPResponse response = fault(405, "method_not_allowed", "That path takes " + list + ".");
    response.headers = {{"Allow", list}, {"Content-Type", "application/json; charset=utf-8"}};
    return response;
}

// Members are initialised in the order they are declared: the store needs the keychain, the router
// needs the resources and the store, and the key is made last.
class APIRouterTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    std::shared_ptr<FakeResources> resources = std::make_shared<FakeResources>();
    APIRouter router{qbtest::fakeServices(resources), keys, 28787};
    // The comma operator makes the key first and then reads it back. This is a copy: after
    // keys.revoke() it still holds the old text, and request() goes on sending it.
    QString key = (keys.generate(), keys.key().value_or(QString()));

    /// The request as the parser would give it, with the key unless `withKey` is false.
    HTTPRequest request(const QString& method, const QString& target, bool withKey = true) const
    {
        HTTPRequest r;
        r.method = method;
        r.target = target;
        // Uses the parser's own split, so the path and query have the form they have in a real
        // request.
        std::tie(r.path, r.query) = HTTPRequestParser::split(target);
        if (withKey)
            r.headers["x-api-key"] = key;
        return r;
    }
    HTTPResponse route(const QString& method, const QString& target, bool withKey = true) const
    {
        return router.route(request(method, target, withKey));
    }
};

} // namespace

// OPTIONS is answered before path and key are looked at, so even an unknown path gets the same
// 204, and so does a request made when no key exists.
TEST_F(APIRouterTest, AnswersOptionsEverywhereWithoutAKey)
{
    const HTTPResponse expected(204, {{"Allow", "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS"}});
    for (const char* target : {"/v1/history", "/nothing", "/mcp", "/v1", "/"}) {
        EXPECT_EQ(route("OPTIONS", target, false), expected) << target;
        EXPECT_EQ(route("OPTIONS", target, true), expected) << target;
    }
    keys.revoke();
    EXPECT_EQ(route("OPTIONS", "/v1/history", false), expected);
}

TEST_F(APIRouterTest, ServesTheDocumentationWithoutAKey)
{
    // A port other than the fixture's shows that the base URL follows the router's port and is not
    // a fixed text.
    const APIRouter moved(qbtest::fakeServices(), keys, 30000);
    const HTTPResponse page(200, {{"Content-Type", "text/html; charset=utf-8"}},
                            "<a href=\"http://127.0.0.1:30000/openapi.json\">http://127.0.0.1:30000</a>");
    // Doubled slashes, a slash at the end and a query do not change which page is meant.
    for (const char* target : {"/", "/docs", "/docs/", "//docs", "/?x=1"})
        EXPECT_EQ(moved.route(request("GET", target, false)), page) << target;
    EXPECT_EQ(moved.route(request("GET", "/openapi.json", false)),
              HTTPResponse::json(JSONValue::object({{"openapi", "3.1.0"}, {"servers", JSONValue::strings({"http://127.0.0.1:30000"})}})));

    const HTTPResponse head = route("HEAD", "/openapi.json", false);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.at("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(head.body, QByteArray());
    // HEAD drops the body but keeps the length that GET would have sent.
    EXPECT_EQ(head.omittedBodyLength, route("GET", "/openapi.json", false).body.size());

    EXPECT_EQ(route("POST", "/docs", false), notAllowed("GET, HEAD, OPTIONS"));
    // The icon path gives an empty 204 even for DELETE, where /docs refuses a method it does not
    // take.
    EXPECT_EQ(route("DELETE", "/favicon.ico", false), HTTPResponse(204));
    EXPECT_EQ(route("GET", "/Docs", false), fault(404, "not_found", outside));
}

// With no key in the store, anything that needs one answers 503. A 404 here shows that the path
// was found to lie outside the API first. /V1 and /MCP are outside because case counts.
TEST_F(APIRouterTest, AnswersPathsOutsideTheAPIWithoutAKey)
{
    keys.revoke();
    for (const char* target : {"/V1/status", "/api/status", "/MCP", "/mcp/x", "/v2"})
        EXPECT_EQ(route("GET", target, false), fault(404, "not_found", outside)) << target;
}

TEST_F(APIRouterTest, ChecksTheKeyOfMCPBeforeItsMethod)
{
    // Without the key this is 401 and not 405: the allowed methods are told only to a caller who
    // has the key.
    EXPECT_EQ(route("GET", "/mcp", false), fault(401, "unauthorized", sendKey));
    EXPECT_EQ(route("GET", "/mcp"), notAllowed("OPTIONS, POST"));
    EXPECT_EQ(route("POST", "/mcp"), HTTPResponse::json(QString("mcp")));

    // The refusal is thrown by FakeMCP, so this also shows that a fault from the MCP endpoint
    // becomes an answer as one from a resource handler does.
    HTTPRequest withOrigin = request("POST", "/mcp");
    withOrigin.headers["origin"] = "http://example.com";
    EXPECT_EQ(router.route(withOrigin), fault(403, "forbidden", "No origins."));
}

TEST_F(APIRouterTest, AcceptsTheKeyOnlyInItsTwoForms)
{
    const auto withHeaders = [&](std::map<QString, QString> headers) {
        HTTPRequest r = request("GET", "/v1/status", false);
        r.headers = std::move(headers);
        return router.route(r);
    };
    // The handler's answer is expected only for the exact key in x-api-key or after "Bearer " in
    // authorization.
    const HTTPResponse ok = FakeResources::answer("status", {});
    EXPECT_EQ(withHeaders({{"x-api-key", key}}), ok);
    EXPECT_EQ(withHeaders({{"authorization", "Bearer " + key}}), ok);

    EXPECT_EQ(withHeaders({}), fault(401, "unauthorized", sendKey));
    // The scheme is matched with its case. Another scheme counts as no key sent, hence the hint on
    // how to send one and not the wrong-key message.
    EXPECT_EQ(withHeaders({{"authorization", "bearer " + key}}), fault(401, "unauthorized", sendKey));
    EXPECT_EQ(withHeaders({{"authorization", "Basic " + key}}), fault(401, "unauthorized", sendKey));
    // When both headers are there x-api-key decides alone; a good bearer key does not make up for
    // a wrong one.
    EXPECT_EQ(withHeaders({{"x-api-key", "wrong"}, {"authorization", "Bearer " + key}}), fault(401, "unauthorized", wrongKey));
    EXPECT_EQ(withHeaders({{"x-api-key", key + " "}}), fault(401, "unauthorized", wrongKey));
    // A header that is present but empty counts as a wrong key, not as a missing one.
    EXPECT_EQ(withHeaders({{"x-api-key", ""}}), fault(401, "unauthorized", wrongKey));
    EXPECT_EQ(withHeaders({{"authorization", "Bearer "}}), fault(401, "unauthorized", wrongKey));
    // Only one space belongs to the prefix. The second becomes part of the key, which then no
    // longer matches.
    EXPECT_EQ(withHeaders({{"authorization", "Bearer  " + key}}), fault(401, "unauthorized", wrongKey));
    // The two accepted requests reached a handler, and the refused ones did not.
    EXPECT_TRUE(resources->calls.size() == 2);
}

// With no key to compare against, the answer is 503 whether the request carries the old key or
// none, and a caller is not told that the key is wrong.
TEST_F(APIRouterTest, AnswersNoKeyWhateverTheRequestSends)
{
    keys.revoke();
    const HTTPResponse noKey = fault(503, "no_api_key", "No API key has been generated. Open Quillbarrow → Preferences → Advanced to make one.");
    EXPECT_EQ(route("GET", "/v1/status"), noKey);
    EXPECT_EQ(route("GET", "/v1/status", false), noKey);
    EXPECT_EQ(route("POST", "/mcp"), noKey);

    // A keyring that could not be read says so instead.
    auto locked = std::make_shared<MemoryKeychain>();
    locked->failWith(Keychain::Status::locked);
    APIKeyStore unreadable(locked);
    const APIRouter lockedOut(qbtest::fakeServices(), unreadable, 28787);
    // Status and code are the same as for a missing key; only the message differs, and it is the
    // store's own.
    EXPECT_EQ(lockedOut.route(request("GET", "/v1/status")), fault(503, "no_api_key", *unreadable.readFailure()));

    // A key made later counts from the next request.
    ASSERT_TRUE(keys.generate().ok());
    // The fixture's copy is renewed because request() sends that one, and the revoked text would
    // now be a wrong key.
    key = *keys.key();
    EXPECT_EQ(route("GET", "/v1/status"), FakeResources::answer("status", {}));
    EXPECT_TRUE(resources->calls.size() == 1);
}

// Without a key a path under /v1 that does not exist answers just like one that does, so the 404
// is seen only with the key.
TEST_F(APIRouterTest, ChecksTheKeyBeforeTheRestOfThePath)
{
    for (const char* target : {"/v1", "/v1/", "/v1/history/x/versions/more", "/v1/things"})
        EXPECT_EQ(route("GET", target, false), fault(401, "unauthorized", sendKey)) << target;
    EXPECT_EQ(route("GET", "/v1"), fault(404, "not_found", "No such path. " + docsHint));
    EXPECT_EQ(route("GET", "/v1/history/x/versions/more"), fault(404, "not_found", "No such path. " + docsHint));
}

TEST_F(APIRouterTest, RoutesEveryPathAndMethodToItsHandler)
{
    struct Case { const char* method; const char* target; HandlerCall call; };
    // Each row gives a request and the one call it must cause. The segment arrives percent-decoded
    // ("$a%20b" as "$a b"), the query plays no part in choosing the handler, and a HEAD request
    // reaches the GET handler with its method still HEAD.
    const Case cases[] = {
        {"GET", "/v1/status", {"status", "", "GET"}},
        {"GET", "/v1/clipboard", {"clipboard", "", "GET"}},
        {"PUT", "/v1/clipboard", {"putClipboard", "", "PUT"}},
        {"GET", "/v1/recording", {"recording", "", "GET"}},
        {"PUT", "/v1/recording", {"putRecording", "", "PUT"}},
        {"GET", "/v1/history?limit=5", {"history", "", "GET"}},
        {"DELETE", "/v1/history", {"deleteHistory", "", "DELETE"}},
        {"GET", "/v1/pins", {"pins", "", "GET"}},
        {"POST", "/v1/pins", {"addPin", "", "POST"}},
        {"GET", "/v1/variables", {"variables", "", "GET"}},
        {"GET", "/v1/actions", {"actions", "", "GET"}},
        {"POST", "/v1/actions", {"addAction", "", "POST"}},
        {"GET", "/v1/triggers", {"triggers", "", "GET"}},
        {"POST", "/v1/triggers", {"addTrigger", "", "POST"}},
        {"GET", "/v1/abbreviations", {"abbreviations", "", "GET"}},
        {"POST", "/v1/abbreviations", {"addAbbreviation", "", "POST"}},
        {"GET", "/v1/history/ID", {"historyEntry", "ID", "GET"}},
        {"PATCH", "/v1/history/ID", {"patchHistoryEntry", "ID", "PATCH"}},
        {"DELETE", "/v1/history/ID", {"deleteHistoryEntry", "ID", "DELETE"}},
        {"DELETE", "/v1/pins/ID", {"removePin", "ID", "DELETE"}},
        {"GET", "/v1/variables/$a%20b", {"variable", "$a b", "GET"}},
        {"PUT", "/v1/variables/x", {"putVariable", "x", "PUT"}},
        {"DELETE", "/v1/variables/x", {"deleteVariable", "x", "DELETE"}},
        {"GET", "/v1/actions/kw", {"action", "kw", "GET"}},
        {"DELETE", "/v1/actions/kw", {"deleteAction", "kw", "DELETE"}},
        {"GET", "/v1/triggers/ID", {"trigger", "ID", "GET"}},
        {"DELETE", "/v1/triggers/ID", {"deleteTrigger", "ID", "DELETE"}},
        {"GET", "/v1/abbreviations/ID", {"abbreviation", "ID", "GET"}},
        {"DELETE", "/v1/abbreviations/ID", {"deleteAbbreviation", "ID", "DELETE"}},
        {"GET", "/v1/history/ID/versions", {"historyVersions", "ID", "GET"}},
        {"GET", "/v1/variables/x/history", {"variableHistory", "x", "GET"}},
        {"DELETE", "/v1/variables/x/history", {"deleteVariableHistory", "x", "DELETE"}},
        {"POST", "/v1/variables/x/sequence", {"startSequence", "x", "POST"}},
        // The actions are also reached under "rules", and the segments are joined loosely.
        {"GET", "/v1/rules", {"actions", "", "GET"}},
        {"DELETE", "/v1/rules/kw", {"deleteAction", "kw", "DELETE"}},
        {"GET", "//v1//status/", {"status", "", "GET"}},
        // HEAD runs the GET handler.
        {"HEAD", "/v1/history", {"history", "", "HEAD"}},
        {"HEAD", "/v1/variables/x/history", {"variableHistory", "x", "HEAD"}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the comparison below demands exactly one call and not
        // merely the right one among several.
        resources->calls.clear();
        const HTTPResponse response = route(c.method, c.target);
        EXPECT_EQ(resources->calls, std::vector<HandlerCall>{c.call}) << c.method << ' ' << c.target;
        const HTTPResponse expected = FakeResources::answer(c.call.handler, c.call.name);
        // The fake answers HEAD with a full body; taking it off is the router's work.
        EXPECT_EQ(response, QString(c.method) == "HEAD" ? expected.withoutBody() : expected) << c.method << ' ' << c.target;
    }
}

TEST_F(APIRouterTest, AnswersMethodsAPathDoesNotTake)
{
    struct Case { const char* method; const char* target; const char* list; };
    // The lists are in alphabetical order. OPTIONS is in each of them, and HEAD goes with GET:
    // /v1/pins/X has no GET, so HEAD is refused there too. A method unknown to HTTP, such as BREW,
    // also gets 405 on a path that exists.
    const Case cases[] = {
        {"DELETE", "/v1/pins", "GET, HEAD, OPTIONS, POST"},
        {"POST", "/v1/variables", "GET, HEAD, OPTIONS"},
        {"GET", "/v1/pins/X", "DELETE, OPTIONS"},
        {"HEAD", "/v1/pins/X", "DELETE, OPTIONS"},
        {"POST", "/v1/variables/name/history", "DELETE, GET, HEAD, OPTIONS"},
        {"POST", "/v1/clipboard", "GET, HEAD, OPTIONS, PUT"},
        {"POST", "/v1/history", "DELETE, GET, HEAD, OPTIONS"},
        {"PUT", "/v1/history/ID", "DELETE, GET, HEAD, OPTIONS, PATCH"},
        {"POST", "/v1/variables/x", "DELETE, GET, HEAD, OPTIONS, PUT"},
        {"GET", "/v1/variables/x/sequence", "OPTIONS, POST"},
        {"BREW", "/v1/status", "GET, HEAD, OPTIONS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(route(c.method, c.target), notAllowed(c.list)) << c.method << ' ' << c.target;
    EXPECT_TRUE(resources->calls.empty());
}

TEST_F(APIRouterTest, AnswersPathsNoTableHolds)
{
    struct Case { const char* target; QString message; };
    // The message depends on the number of segments after /v1. With one or two, the first is
    // named, as in "/v1/status/x", which names “status”; with three, the answer is the general
    // one. “Rules” fails where “rules” is served, since case counts.
    const Case cases[] = {
        {"/v1/status/x", "There is no “status” in this API. " + docsHint},
        {"/v1/recording/x", "There is no “recording” in this API. " + docsHint},
        {"/v1/things", "There is no “things” in this API. " + docsHint},
        {"/v1/Rules", "There is no “Rules” in this API. " + docsHint},
        {"/v1/things/x/y", "No such path. " + docsHint},
        {"/v1/pins/x/versions", "No such path. " + docsHint},
        {"/v1/history/x/history", "No such path. " + docsHint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(route("GET", c.target), fault(404, "not_found", c.message)) << c.target;
}

// The fake forgets a failure once it has run, so each request here needs its own.
TEST_F(APIRouterTest, TurnsHandlerErrorsIntoAnswers)
{
    resources->failure = [] { throw APIFault{409, "conflict", "Taken."}; };
    EXPECT_EQ(route("POST", "/v1/actions"), fault(409, "conflict", "Taken."));
    // A failing GET fails its HEAD alike, body and all.
    resources->failure = [] { throw APIFault{400, "bad_request", "Bad limit."}; };
    EXPECT_EQ(route("HEAD", "/v1/pins?limit=0"), fault(400, "bad_request", "Bad limit."));
    // An exception that is not an APIFault becomes a 500 whose text says nothing of the cause;
    // "disk on fire" must not reach the client.
    resources->failure = [] { throw std::runtime_error("disk on fire"); };
    const HTTPResponse internal = route("GET", "/v1/status");
    EXPECT_EQ(internal, fault(500, "internal_error", "The request could not be completed."));
    // The literal bytes fix the layout clients receive: two-space indent, keys in alphabetical
    // order and a line break at the end.
    EXPECT_EQ(internal.body, "{\n  \"error\": \"internal_error\",\n  \"message\": \"The request could not be completed.\",\n  \"status\": 500\n}\n");
}

TEST_F(APIRouterTest, LogsWhatAFailedRequestThrew)
{
    // Created before the requests, so that it is in place when their failures are logged.
    qbtest::CapturedLog log;
    resources->failure = [] { throw std::runtime_error("disk on fire"); };
    (void)route("GET", "/v1/status");
    // An int carries no what() text, so the log line can only say that the exception was unknown.
    resources->failure = [] { throw 42; };
    (void)route("GET", "/v1/status");
    EXPECT_EQ(log.lines, (QStringList{"GET /v1/status failed: disk on fire",
                                      "GET /v1/status failed on an unknown exception"}));
}

// screen() gives the refusal, or nullopt when the request may go on. Its refusals are the same
// ones route() gives for a missing or wrong key.
TEST_F(APIRouterTest, ScreensHeadsThatLackTheKey)
{
    EXPECT_EQ(router.screen(request("POST", "/v1/pins", false)), fault(401, "unauthorized", sendKey));
    EXPECT_EQ(router.screen(request("POST", "/mcp", false)), fault(401, "unauthorized", sendKey));
    HTTPRequest wrong = request("PUT", "/v1/variables/x", false);
    wrong.headers["x-api-key"] = "wrong";
    EXPECT_EQ(router.screen(wrong), fault(401, "unauthorized", wrongKey));
    // Passing here does not mean success: POST /docs is still answered 405 by route() and an
    // unknown path 404. These pass because the key is not what they fail on.
    for (const HTTPRequest& passes : {request("POST", "/v1/pins"), request("OPTIONS", "/v1/pins", false),
                                      request("POST", "/docs", false), request("POST", "/elsewhere", false)})
        EXPECT_EQ(router.screen(passes), std::nullopt) << passes.method.toStdString() << ' ' << passes.path.toStdString();
}

TEST_F(APIRouterTest, AnswersFromOtherThreadsOnTheMainThread)
{
    QThread* handlerThread = nullptr;
    // A failure that only notes the thread and returns, so record() goes on to its normal 200.
    resources->failure = [&] { handlerThread = QThread::currentThread(); };
    std::optional<HTTPResponse> response;
    // Atomic because the caller sets it while the main thread polls it. It is set after the
    // response is stored, so seeing true means that the response is complete.
    std::atomic<bool> answered = false;
    std::thread caller([&] {
        response = router.respond(request("GET", "/v1/status"));
        answered = true;
    });
    // The wait comes before join(): the handler has to run on this thread, and a thread blocked in
    // join() could not run it, so respond() would never return.
    EXPECT_TRUE(qbtest::spinUntil([&] { return answered.load(); }));
    caller.join();
    EXPECT_EQ(response, FakeResources::answer("status", {}));
    EXPECT_EQ(handlerThread, QThread::currentThread());
}
