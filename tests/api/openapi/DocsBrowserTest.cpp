// The served document and page as outside tools see them: an OpenAPI linter, and Debian's
// chromium driven by puppeteer-core against the real server.
#include "api/ResourceFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <iostream>

using namespace qb;
using namespace qbtest;

namespace {

// QB_SOURCE_DIR has to expand to a string literal, because it is joined to the rest at compile
// time. The path is then fixed, whatever directory the tests are started from.
const QString tools = QStringLiteral(QB_SOURCE_DIR "/tests/js");

/// Runs a program while the event loop serves the API; answers its standard output.
QByteArray run(const QString& program, const QStringList& arguments, int* exitCode,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(tools);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The child sends its requests to a server living in this same process, so the wait has to
    // keep the event loop turning. A blocking waitForFinished() would leave those requests
    // unanswered and both sides waiting.
    EXPECT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; }, 120000)) << program.toStdString();
    *exitCode = process.exitCode();
    const QByteArray errors = process.readAllStandardError();
    // This records a failure without ending the test, so a caller that needs the output still has
    // to check the exit code itself.
    if (*exitCode != 0)
        ADD_FAILURE() << errors.toStdString();
    return process.readAllStandardOutput();
}

} // namespace

class DocsBrowserTest : public ResourceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the tests below use the port, key and folder it provides.
        ResourceTest::SetUp();
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        QB_NEEDS_TOOL(!node.isEmpty(), "node not found: the documentation tests need Node.js");
        // Both packages are checked for either test, although the linter needs one and the browser
        // script the other. A fatal failure in SetUp makes googletest skip the test body, so no
        // test runs with half the tools.
        ASSERT_TRUE(QFileInfo::exists(tools + "/node_modules/puppeteer-core/package.json") &&
                    QFileInfo::exists(tools + "/node_modules/@redocly/cli/package.json"))
            << "The test tools are not installed in tests/js: run scripts/bootstrap.";
    }
    QString node;
};

TEST_F(DocsBrowserTest, TheServedDocumentPassesTheLinter)
{
    const QByteArray answer = exchange(port, "GET /openapi.json HTTP/1.1\r\n\r\n");
    // The exchange answers the raw response, headers included. The body starts after the blank
    // line, hence the 4 for the length of "\r\n\r\n": a separator found at 120 puts the body at
    // 124.
    const QByteArray document = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    ASSERT_TRUE(writeFile(folder.filePath("openapi.json"), document));

    // The environment given to a QProcess replaces the inherited one, so the two settings are
    // added to a copy of the system's rather than to an empty one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REDOCLY_TELEMETRY"), QStringLiteral("off"));
    environment.insert(QStringLiteral("REDOCLY_SUPPRESS_UPDATE_NOTICE"), QStringLiteral("true"));
    int exitCode = -1;
    const QByteArray report = run(node, {tools + "/node_modules/@redocly/cli/bin/cli.js", "lint", "--format=stylish", folder.filePath("openapi.json")},
        &exitCode, environment);
    EXPECT_EQ(exitCode, 0) << report.toStdString();
    // Its warnings, for whoever reads the log.
    std::cout << report.toStdString();
}

TEST_F(DocsBrowserTest, APersonTriesTheAPIInABrowser)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QB_NEEDS_TOOL(!chromium.isEmpty(), "chromium not found: the documentation page test needs Debian's chromium");
    copied("something to read");
    // The browser profile lives in the test's own folder so that its files can be searched for the
    // key at the end.
    const QString profile = folder.filePath("profile");
    // Setting QB_SCREENSHOTS sends the pictures to another folder. When it is unset they go to the
    // test's own.
    const QString shots = qEnvironmentVariable("QB_SCREENSHOTS", folder.path());
    int exitCode = -1;
    const QByteArray output = run(node,
                                  {tools + "/docs-page.mjs", QStringLiteral("http://127.0.0.1:%1").arg(port),
                                   QString::fromUtf8(key), profile, shots},
                                  &exitCode);
    // This has to be fatal: everything below reads the JSON object the script prints, which a
    // failed run may not have written.
    ASSERT_EQ(exitCode, 0);
    const json::Value seen = json::parse(output);
    const auto text = [&](const char* name) { return str(seen.at(name)); };

    EXPECT_EQ(text("heading"), "Quillbarrow API 1.2.3");
    // The page shows one section per tag and one card per operation. OpenAPITest.cpp expects the
    // same 9 and 33 of the document, so the numbers change together.
    EXPECT_EQ(seen.at("tagSections"), json::Value(9));
    EXPECT_EQ(seen.at("cards"), json::Value(33));
    EXPECT_EQ(str(seen.at("placeholders").at("limit")), "50");
    EXPECT_EQ(str(seen.at("placeholders").at("offset")), "0");
    EXPECT_EQ(text("wrongKey"), "key refused");
    EXPECT_EQ(text("rightKey"), "key works");
    EXPECT_TRUE(seen.at("errors").as_array().empty()) << json::writeCompact(seen.at("errors")).toStdString();

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The command names a shell variable in double quotes, so the shell fills in the key and the
    // text shown does not contain it.
    EXPECT_EQ(text("statusCurl"), "curl -s -X GET '" + base + "/v1/status' \\\n  -H \"x-api-key: $QUILLBARROW_KEY\"");
    EXPECT_EQ(text("statusCurlCode"), "200");
    // A single quote cannot be escaped inside a single-quoted shell string, so '\'' closes the
    // string, adds a quote and opens it again. The shell then passes on {"value": "it's fine"}.
    EXPECT_EQ(text("putCurl"), "curl -s -X PUT '" + base + "/v1/variables/motto' \\\n  -H \"x-api-key: $QUILLBARROW_KEY\" \\\n"
                               "  -H 'content-type: application/json' \\\n  -d '{\"value\": \"it'\\''s fine\"}'");
    EXPECT_EQ(text("putCurlCode"), "201");
    const Entry* motto = named(state.variables(), u"motto");
    ASSERT_NE(motto, nullptr);
    // Reading the state directly shows that the apostrophe reached the store unchanged, which the
    // 201 alone would not.
    EXPECT_EQ(motto->value(), "it's fine");

    bool sawEllipsis = false;
    for (const json::Value& request : seen.at("requests").as_array()) {
        const QString url = str(request);
        // The slash after the base matters: without it, port 4000 would also match an address on
        // port 40001.
        EXPECT_TRUE(url.startsWith(base + "/") || url.startsWith("data:")) << url.toStdString();
        // %E2%80%A6 is the ellipsis character in percent-encoded UTF-8. One matching request among
        // them all is enough to set the flag.
        sawEllipsis = sawEllipsis || url == base + "/v1/history/%E2%80%A6";
    }
    EXPECT_TRUE(sawEllipsis);

    EXPECT_EQ(str(seen.at("afterReload").at("field")), "");
    EXPECT_EQ(seen.at("afterReload").at("local"), json::Value(0));
    EXPECT_EQ(seen.at("afterReload").at("session"), json::Value(0));
    EXPECT_EQ(text("darkBackground"), "rgb(23, 23, 26)");
    EXPECT_EQ(text("dataPage"), "blocked");

    // Once the browser is closed, nothing it kept holds the key.
    for (QDirIterator files(profile, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); files.hasNext();) {
        // Calling next() is what advances the loop, so it must run once per pass. QDir::Hidden is
        // needed above because dot files are otherwise left out of the search.
        const QString file = files.next();
        EXPECT_FALSE(readFile(file).contains(key)) << file.toStdString();
    }
}
