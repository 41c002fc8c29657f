#include "api/mcp/MCPStateEndpoint.h"
#include "api/ResourceFixture.h"
#include "api/http/HTTPRequestParser.h"

using namespace qb;
using namespace qbtest;

namespace {

class MCPEndpointTest : public ResourceTest {
protected:
    /// One JSON-RPC call to a tool; answers the whole reply.
    Reply rpc(const QByteArray& message, const QByteArray& headers = {}, QByteArray* raw = nullptr)
    {
        return call("POST", "/mcp", message, headers, raw);
    }
    Reply tool(const char* name, const QByteArray& arguments = "{}")
    {
        return rpc(QByteArray(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":")") + name +
                   R"(","arguments":)" + arguments + "}}");
    }
    /// The answer text of a tool call, read as JSON.
    static json::Value answer(const Reply& reply)
    {
        EXPECT_EQ(reply.at("result.isError"), json::Value(false)) << json::writeCompact(reply.body).toStdString();
        return json::parse(str(reply.at("result.content.0.text")).toUtf8());
    }
    /// The refusal text of a tool call marked as an error.
    static QString refusal(const Reply& reply)
    {
        EXPECT_EQ(reply.at("result.isError"), json::Value(true)) << json::writeCompact(reply.body).toStdString();
        return str(reply.at("result.content.0.text"));
    }
    static std::pair<std::int64_t, QString> rpcError(const Reply& reply)
    {
        return {reply.at("error.code").is_int64() ? reply.at("error.code").get_int64() : 0, str(reply.at("error.message"))};
    }
    void addVariable(const QString& name, const QString& value)
    {
        std::vector<Entry> variables = state.variables();
        variables.push_back(Entry{.name = name, .versions = {EntryVersion{.value = value, .date = clock}}});
        state.setVariables(std::move(variables));
    }
};

} // namespace

TEST_F(MCPEndpointTest, HttpLevelRefusalsAndStatuses)
{
    QByteArray raw;
    // Origin is refused before the body is read; the key check comes before both.
    Reply origin = rpc("not json", "Origin: null\r\n", &raw);
    EXPECT_EQ(origin.status, 403);
    EXPECT_EQ(origin.text("error"), "forbidden");
    EXPECT_EQ(origin.message(), "MCP is not reachable from a web page. This request came from null.");
    const QByteArray noKey = exchange(port, "POST /mcp HTTP/1.1\r\nOrigin: null\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_TRUE(noKey.startsWith("HTTP/1.1 401 ")) << noKey.toStdString();

    Reply oldVersion = rpc(R"({"id":1,"method":"ping"})", "MCP-Protocol-Version: 2024-11-05\r\n");
    EXPECT_EQ(oldVersion.status, 400);
    EXPECT_EQ(oldVersion.message(), "This server speaks MCP 2025-06-18 and 2025-03-26, not 2024-11-05.");
    EXPECT_EQ(rpc(R"({"id":1,"method":"ping"})", "MCP-Protocol-Version: 2025-03-26\r\n").status, 200);

    Reply ping = rpc(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", {}, &raw);
    EXPECT_EQ(ping.status, 200);
    EXPECT_EQ(json::writeCompact(ping.body, true), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_FALSE(raw.contains("Access-Control-Allow-Origin"));

    Reply broken = rpc("{nope");
    EXPECT_EQ(broken.status, 200);
    EXPECT_EQ(rpcError(broken), std::make_pair(std::int64_t(-32700), QString("The body is not valid JSON.")));
    EXPECT_TRUE(broken.at("id").is_null());
    Reply noMethod = rpc(R"({"id":5,"method":""})");
    EXPECT_TRUE(noMethod.at("id").is_null());

    // A notification is acknowledged and never carried out.
    rpc(R"({"method":"tools/call","params":{"name":"set_clipboard","arguments":{"text":"sneaky"}}})", {}, &raw);
    EXPECT_TRUE(raw.startsWith("HTTP/1.1 202 ")) << raw.toStdString();
    EXPECT_TRUE(raw.endsWith("\r\n\r\n"));
    EXPECT_NE(pasteboard.text().value_or(QString()), "sneaky");
    EXPECT_TRUE(state.history().empty());

    const QByteArray get = exchange(port, "GET /mcp HTTP/1.1\r\nX-API-Key: " + key + "\r\n\r\n");
    EXPECT_TRUE(get.startsWith("HTTP/1.1 405 ")) << get.toStdString();
    EXPECT_TRUE(get.contains("Allow: OPTIONS, POST\r\n"));

    EXPECT_EQ(rpcError(rpc(R"({"id":2,"method":"resources/list"})")),
              std::make_pair(std::int64_t(-32601),
                             QString("This server does not do “resources/list”. It offers tools and nothing else.")));
}

TEST_F(MCPEndpointTest, InitializeChoosesAVersion)
{
    const auto chosen = [&](const QByteArray& params) {
        return str(rpc(R"({"id":1,"method":"initialize")" + params + "}").at("result.protocolVersion"));
    };
    EXPECT_EQ(chosen(R"(,"params":{"protocolVersion":"2025-03-26"})"), "2025-03-26");
    EXPECT_EQ(chosen(R"(,"params":{"protocolVersion":"2024-11-05"})"), "2025-06-18");
    EXPECT_EQ(chosen(""), "2025-06-18");
    Reply init = rpc(R"({"id":1,"method":"initialize"})");
    EXPECT_EQ(json::writeCompact(init.at("result.serverInfo"), true),
              R"({"name":"quillbarrow","title":"Quillbarrow","version":"1.2.3"})");
    EXPECT_EQ(json::writeCompact(init.at("result.capabilities"), true), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(str(init.at("result.instructions")), MCPStateEndpoint::instructions);
}

TEST_F(MCPEndpointTest, ReadsMessagesNestedDownToTheDepthLimit)
{
    for (const int depth : qbtest::jsonDepths) {
        SCOPED_TRACE(depth);
        // The message and its params are two levels; the rest is in a member nobody reads.
        const Reply reply = rpc(R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"_meta":)" +
                                qbtest::nestedArrays(depth - 2) + "}}");
        if (depth <= 1000) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_TRUE(reply.at("result").is_object()) << json::writeCompact(reply.body).toStdString();
        } else {
            EXPECT_EQ(rpcError(reply),
                      std::make_pair(std::int64_t(-32700), QString("The body is nested too deeply (more than 1000 levels).")));
        }
    }
}

TEST_F(MCPEndpointTest, CallsThatAreRefused)
{
    EXPECT_EQ(rpcError(rpc(R"({"id":1,"method":"tools/call","params":{}})")),
              std::make_pair(std::int64_t(-32602), QString("A tool call needs “name”.")));
    EXPECT_EQ(rpcError(tool("Get_Clipboard_Entry")).second,
              "There is no tool called “Get_Clipboard_Entry”. Call tools/list for the ones there are.");
    // A number past a double's range is still a number, refused as far below one.
    for (const QByteArray limit : {"0", "-1e300", "-1e309"})
        EXPECT_EQ(rpcError(tool("search_clipboard_history", R"({"limit":)" + limit + "}")).second,
                  "“limit” has to be at least 1.")
            << limit.constData();
    EXPECT_EQ(rpcError(tool("search_clipboard_history", R"({"pinned":"yes"})")).second,
              "“pinned” should be true or false.");
    EXPECT_EQ(refusal(tool("search_clipboard_history", R"({"kind":"TEXT"})")),
              "“TEXT” is not a kind. Use text, image or files.");
    EXPECT_EQ(refusal(tool("get_clipboard_entry", R"({"id":"abc"})")),
              "“abc” is not an id. Ids look like the ones GET /v1/history hands back.");
    EXPECT_EQ(refusal(tool("get_clipboard_entry", R"({"id":"7B5E4F4C-0000-4000-8000-000000000000"})")),
              "No history entry has that id. It may have aged out.");
}

TEST_F(MCPEndpointTest, SearchAndReadTheHistory)
{
    for (int i = 0; i < 30; ++i)
        copied(QString("item %1").arg(i), 100 - i);
    const Entry cafe = copied("Café au lait", 0, SourceApp{"org.example.Mail", "Mail"});

    json::Value page = answer(tool("search_clipboard_history"));
    EXPECT_EQ(page.at("total"), json::Value(31));
    EXPECT_EQ(page.at("returned"), json::Value(20));
    EXPECT_EQ(str(page.at("items").at(0).at("value")), "Café au lait");
    EXPECT_EQ(str(page.at("items").at(0).at("app")), "Mail");
    EXPECT_EQ(answer(tool("search_clipboard_history", R"({"limit":500})")).at("returned"), json::Value(31));

    page = answer(tool("search_clipboard_history", R"({"query":"cafe"})"));
    EXPECT_EQ(page.at("total"), json::Value(1));
    EXPECT_EQ(str(page.at("items").at(0).at("id")), json::writeUuid(cafe.id));

    History history = state.history();
    for (int i = 0; i < 6; ++i)
        history.front().addVersion(EntryVersion{.value = QString("rewrite %1").arg(i), .date = clock});
    state.setHistory(history);
    const json::Value full = answer(tool("get_clipboard_entry", "{\"id\":\"" + json::writeUuid(cafe.id).toLower().toUtf8() + "\"}"));
    EXPECT_EQ(full.at("versionCount"), json::Value(7));
    EXPECT_EQ(full.at("versions").as_array().size(), 5u);
    EXPECT_EQ(str(full.at("versions").at(0).at("value")), "rewrite 4");
}

TEST_F(MCPEndpointTest, Variables)
{
    addVariable("greeting", "hello");
    addVariable("!note", "secret");
    addVariable("other", "x");

    json::Value page = answer(tool("list_variables", R"({"query":"GREET"})"));
    EXPECT_EQ(page.at("total"), json::Value(1));
    EXPECT_EQ(str(page.at("items").at(0).at("token")), "$greeting");
    EXPECT_EQ(answer(tool("list_variables", R"({"query":"gréet"})")).at("total"), json::Value(0));
    EXPECT_EQ(answer(tool("list_variables")).at("total"), json::Value(2));

    for (const char* name : {"greeting", "$greeting", "@greeting"})
        EXPECT_EQ(str(answer(tool("get_variable", QByteArray(R"({"name":")") + name + "\"}")).at("value")), "hello");
    EXPECT_EQ(refusal(tool("get_variable", R"({"name":"!note"})")), "No variable is called “!note”.");
    EXPECT_EQ(refusal(tool("get_variable", R"({"name":"nosuch"})")), "No variable is called “nosuch”.");
}

TEST_F(MCPEndpointTest, SetClipboardAndStatus)
{
    state.setRecording(false);
    json::Value result = answer(tool("set_clipboard", R"({"text":"hello"})"));
    EXPECT_EQ(str(result.at("message")), "On the clipboard, and kept in the history.");
    EXPECT_EQ(str(result.at("entry").at("source")), "API");
    EXPECT_EQ(pasteboard.text().value_or(QString()), "hello");
    ASSERT_EQ(state.history().size(), 1u);

    for (const char* arguments : {R"({"text":"quiet","record":false})", R"({"text":""})"}) {
        result = answer(tool("set_clipboard", arguments));
        EXPECT_EQ(str(result.at("message")), "On the clipboard. It was not added to the history.");
        EXPECT_FALSE(result.as_object().contains("entry"));
    }
    EXPECT_EQ(state.history().size(), 1u);

    for (const char* arguments : {R"({"text":5})", R"({"text":null})", R"("text")", R"({"text":"x","record":"no"})"}) {
        const auto [code, message] = rpcError(tool("set_clipboard", arguments));
        EXPECT_EQ(code, -32602) << arguments;
        EXPECT_TRUE(message == "This tool needs “text”, as a string." || message == "“record” should be true or false.");
        EXPECT_EQ(pasteboard.text().value_or(QString()), "") << arguments;
    }

    const json::Value status = answer(tool("quillbarrow_status", "[1,2]"));
    EXPECT_EQ(status.at("recording"), json::Value(false));
    EXPECT_EQ(status.at("historyCount"), json::Value(1));
    EXPECT_EQ(str(status.at("version")), "1.2.3");
}

namespace {

/// A clipboard whose next write throws what the test sets.
class FailingPasteboard : public MemoryPasteboard {
public:
    std::function<void()> failure;
    bool write(const Contents& contents) override
    {
        if (failure)
            std::exchange(failure, nullptr)();
        return MemoryPasteboard::write(contents);
    }
};

using MCPFailingToolTest = ResourceTestOn<FailingPasteboard>;

} // namespace

TEST_F(MCPFailingToolTest, WhatAToolThrewIsLoggedAndTheCallerToldOnlyThatItFailed)
{
    CapturedLog log;
    const QByteArray setClipboard = R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"set_clipboard","arguments":{"text":"x"}}})";
    pasteboard.failure = [] { throw std::runtime_error("clipboard on fire"); };
    const Reply thrown = call("POST", "/mcp", setClipboard);
    pasteboard.failure = [] { throw 42; };
    const Reply unknown = call("POST", "/mcp", setClipboard);
    for (const Reply& reply : {thrown, unknown}) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.at("error.code"), json::Value(-32603));
        EXPECT_EQ(str(reply.at("error.message")), "The call could not be completed.");
    }
    EXPECT_TRUE(log.lines.contains("MCP tools/call failed: clipboard on fire")) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.contains("MCP tools/call failed on an unknown exception")) << log.lines.join('\n').toStdString();
}

TEST_F(MCPEndpointTest, AToolCallIsWrittenWhereTheAnswerIsSentFromWhatItReadThen)
{
    const Entry log = copied(QString(30000, u'a') + QStringLiteral("\u00e9"));
    MCPStateEndpoint endpoint(resources);
    HTTPRequest request;
    request.method = QStringLiteral("POST");
    request.target = request.path = QStringLiteral("/mcp");
    request.body = R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_clipboard_entry","arguments":{"id":")" +
                   json::writeUuid(log.id).toUtf8() + R"("}}})";
    const HTTPResponse response = endpoint.post(request);
    ASSERT_TRUE(response.isDeferred());
    EXPECT_EQ(response.body, QByteArray()) << "nothing is clipped or encoded on the main thread";

    // The entry changes before the answer is made: the answer is of the entry as the call read it.
    state.setHistory({});
    const json::Value reply = json::parse(response.made().body);
    const json::Value entry = json::parse(str(reply.at("result").at("content").at(0).at("text")).toUtf8());
    EXPECT_EQ(str(entry.at("value")).size(), 20000);
    EXPECT_EQ(entry.at("truncated"), json::Value(true));
    EXPECT_EQ(entry.at("length"), json::Value(30001));
}

// A request whose client has gone is dropped only when carrying it out would change nothing: so
// the server asks the router, which reads an MCP message for the tool it calls.
TEST_F(MCPEndpointTest, TellsTheCallsThatOnlyRead)
{
    const std::shared_ptr<const APIRouter> router = server.router();
    ASSERT_TRUE(router);
    const auto request = [](const char* method, const char* target, const QByteArray& body = {}) {
        HTTPRequestParser parser;
        parser.buffer = QByteArray(method) + ' ' + target + " HTTP/1.1\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return std::get<HTTPRequest>(parser.parse());
    };
    const auto call = [](const char* tool) {
        return QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")") + tool
            + R"(","arguments":{}}})";
    };
    const struct {
        HTTPRequest request;
        bool readsOnly;
    } cases[] = {
        {request("GET", "/v1/history?q=a&fuzzy=true"), true},
        {request("HEAD", "/v1/status"), true},
        {request("OPTIONS", "/v1/history"), true},
        {request("POST", "/mcp", call("search_clipboard_history")), true},
        {request("POST", "/mcp", call("get_clipboard_entry")), true},
        {request("POST", "/mcp", R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"), true},
        {request("POST", "/mcp", call("set_clipboard")), false},
        {request("PUT", "/v1/clipboard", R"({"text":"hi"})"), false},
        {request("POST", "/v1/pins", "{}"), false},
        {request("DELETE", "/v1/history"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(router->changesNothing(c.request), c.readsOnly) << c.request.method.toStdString() << ' '
                                                                  << c.request.target.toStdString();
}
