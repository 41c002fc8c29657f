// The endpoint as a real MCP client sees it: the official TypeScript SDK, run by Node.js.
#include "api/ResourceFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace qb;
using namespace qbtest;

TEST_F(ResourceTest, AnMCPClientOnTheOfficialSDKUsesEveryTool)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QB_NEEDS_TOOL(!node.isEmpty(), "node not found: the MCP client test needs Node.js");
    const QString tools = QStringLiteral(QB_SOURCE_DIR "/tests/js");
    ASSERT_TRUE(QFileInfo::exists(tools + "/node_modules/@modelcontextprotocol/sdk/package.json"))
        << "The MCP SDK is not installed in tests/js: run scripts/bootstrap.";

    const Entry cafe = copied("Café au lait");
    std::vector<Entry> variables{Entry{.name = "greeting", .versions = {EntryVersion{.value = "hello"}}},
                                 Entry{.name = "!note", .versions = {EntryVersion{.value = "hidden"}}}};
    state.setVariables(variables);

    QProcess client;
    client.setWorkingDirectory(tools);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QB_ENTRY_ID"), json::writeUuid(cafe.id));
    client.setProcessEnvironment(environment);
    client.start(node, {tools + "/mcp-client.mjs", QStringLiteral("http://127.0.0.1:%1").arg(port), QString::fromUtf8(key)});
    // The server answers on this thread's event loop, so the loop runs while the client works.
    ASSERT_TRUE(spinUntil([&] { return client.state() == QProcess::NotRunning; }, 60000)) << "the client did not finish";
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    const json::Value seen = json::parse(client.readAllStandardOutput());
    const auto text = [&](const char* label) { return str(seen.at("calls").at(label).at("text")); };
    const auto isError = [&](const char* label) { return seen.at("calls").at(label).at("isError") == json::Value(true); };

    EXPECT_EQ(str(seen.at("server").at("name")), "quillbarrow");
    EXPECT_EQ(str(seen.at("server").at("version")), "1.2.3");
    EXPECT_TRUE(str(seen.at("instructions")).startsWith("Quillbarrow holds this computer's clipboard history"));
    EXPECT_EQ(json::writeCompact(seen.at("tools")),
              R"(["search_clipboard_history","get_clipboard_entry","list_variables","get_variable","set_clipboard","quillbarrow_status"])");

    EXPECT_TRUE(text("status").contains("\"historyCount\":1")) << text("status").toStdString();
    EXPECT_TRUE(text("search").contains("Café au lait"));
    EXPECT_TRUE(text("entry").contains(json::writeUuid(cafe.id)));
    EXPECT_TRUE(text("variables").contains("\"token\":\"$greeting\""));
    EXPECT_TRUE(text("variable").contains("\"value\":\"hello\""));
    EXPECT_TRUE(text("set").contains("On the clipboard, and kept in the history."));
    EXPECT_TRUE(isError("secret"));
    EXPECT_EQ(text("secret"), "No variable is called “!note”.");
    EXPECT_EQ(seen.at("calls").at("badLimit").at("code"), json::Value(-32602));
    EXPECT_TRUE(str(seen.at("calls").at("badLimit").at("message")).contains("“limit” has to be at least 1."));

    // What the assistant changed, seen from this side.
    EXPECT_EQ(pasteboard.text(), "from the assistant");
    ASSERT_EQ(state.history().size(), 2u);
    EXPECT_EQ(state.history().front().value(), "from the assistant");
    EXPECT_EQ(state.history().front().current().source, "API");
}
