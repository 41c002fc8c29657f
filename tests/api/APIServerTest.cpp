/*
 * Runs the API server against fake services and an in-memory keychain, then talks to it over real
 * sockets and compares the raw bytes that come back. Most tests call start with the app state and
 * drive the server by changing settings; one calls apply directly to see what is done before it
 * returns. Changes made through settings take effect on a later pass of the event loop, so the
 * tests spin until the server reports the expected state before they check it. The key store, the
 * recorded notices and the server's port, router and failure are shared through the fixture, which
 * is built anew for each test.
 */
#include "api/APIServer.h"
#include "platform/memory/MemoryKeychain.h"
#include "APIFakes.h"
#include "ApiPrinters.h"
#include "RawClient.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using qbtest::exchange;
using qbtest::freePort;
using qbtest::spinUntil;

namespace {

// Tries one connection and reports whether it ended unconnected. If the wait gives up while the
// socket is still connecting, the answer is false, so callers poll this until the port has closed.
bool refusesConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Both in-between states have to be excluded: stopping during host lookup would return before
    // the connection had been tried.
    spinUntil([&] { return socket.state() != QAbstractSocket::ConnectingState && socket.state() != QAbstractSocket::HostLookupState; });
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// The pair the key is filed under in the keychain's items. Tests use it both to read what the key
// store wrote and to plant a key before the server looks.
const std::pair<QString, QString> keyItem{"app.quillbarrow.api", "api-key"};

// Member order matters here, since members are built from top to bottom: the key store needs the
// keychain, the server needs the keys and notices, and the state needs the folder's path.
class APIServerTest : public ::testing::Test {
protected:
    // Shared with the key store, so a test can inspect or change the stored items, or make the
    // keychain fail, while the server is using it.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    std::shared_ptr<qbtest::RecordingNotices> notices = std::make_shared<qbtest::RecordingNotices>();
    std::vector<quint16> servicePorts;
    // The factory records the port of each call in order, which lets a test see when services were
    // built afresh and for which port.
    APIServer server{keys,
                     [this](quint16 port) {
                         servicePorts.push_back(port);
                         return qbtest::fakeServices();
                     },
                     notices};
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};

    // Changes the API part of a copy of the settings and puts the whole copy back, so the other
    // settings keep their values. It returns before the server has acted on the change.
    void setAPI(bool enabled, quint16 port)
    {
        Settings settings = state.settings();
        settings.api = {enabled, port};
        state.setSettings(settings);
    }
    // Flips a value rather than setting a fixed one, so the settings really differ afterwards
    // while the API part stays the same.
    void touchOtherSetting()
    {
        Settings settings = state.settings();
        settings.stickyOverlay = !settings.stickyOverlay;
        state.setSettings(settings);
    }

    /// Switches the API on at `port` and waits until it listens.
    void runOn(quint16 port)
    {
        setAPI(true, port);
        // Both conditions are needed. During a move the server may still be running on the old
        // port, and the new port is reported before the listener is ready. A failed assertion here
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return server.isRunning() && server.listeningPort() == port; }));
    }
    // Each header passed in must end with its own CRLF, because the last CRLF added here is the
    // blank line that closes the head.
    QByteArray get(quint16 port, const QByteArray& target, const QByteArray& headers = {})
    {
        return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }
};

// Builds the expected answer with the router's own writer, so comparisons cover status, code,
// message and layout together. The answers spelled out byte by byte further down are what pin that
// layout.
QByteArray faultBytes(int status, const char* code, const QString& message)
{
    return APIRouter::answer({status, QString::fromLatin1(code), message}).data();
}

} // namespace

TEST_F(APIServerTest, FollowsTheSettingsOnAndOffAndAcrossPorts)
{
    server.start(state);
    // There is no event to wait for when nothing should happen, so the loop is given a short while
    // in which a wrong start would show.
    qbtest::spinFor(50);
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.failure(), std::nullopt);
    EXPECT_EQ(server.listeningPort(), std::nullopt);
    EXPECT_TRUE(keychain->items.empty());

    // Switching on without a key makes one before the listener opens.
    const quint16 first = freePort();
    setAPI(true, first);
    EXPECT_EQ(server.listeningPort(), std::nullopt); // applied on a later pass of the event loop
    ASSERT_TRUE(spinUntil([&] { return server.isRunning(); }));
    const std::optional<QString> key = keys.key();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(keychain->items[keyItem], key->toUtf8());
    EXPECT_TRUE(get(first, "/v1/status", "X-API-Key: " + key->toUtf8() + "\r\n").startsWith("HTTP/1.1 200 OK\r\n"));

    // Another setting changing leaves the listener as it is.
    const auto router = server.router();
    touchOtherSetting();
    qbtest::spinFor(50);
    EXPECT_EQ(server.router(), router);

    // A new port: a new router writing the new base URL, and the old port closed.
    qbtest::Client open(first);
    // An unfinished request keeps this connection open across the change of port. It must be
    // closed without a single byte of answer.
    open.send("GET /v1/st");
    const quint16 second = freePort();
    runOn(second);
    EXPECT_NE(server.router(), router);
    EXPECT_EQ(servicePorts, (std::vector<quint16>{first, second}));
    ASSERT_TRUE(open.waitForClose());
    EXPECT_EQ(open.received, QByteArray());
    // The listener closes on its own thread, a moment after the switch.
    EXPECT_TRUE(spinUntil([&] { return refusesConnections(first); }));
    EXPECT_EQ(get(second, "/nowhere"),
              faultBytes(404, "not_found",
                         QString("No such path. The API lives under /v1, with MCP at /mcp; open http://127.0.0.1:%1/docs to see it.")
                             .arg(second)));

    // Off and on again: a new router, the same key.
    setAPI(false, second);
    ASSERT_TRUE(spinUntil([&] { return !server.isRunning(); }));
    EXPECT_EQ(server.router(), nullptr);
    EXPECT_EQ(server.failure(), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return refusesConnections(second); }));
    runOn(second);
    // Making a key is a step for an empty keychain, not for each start: clients that hold the key
    // keep working after a restart.
    EXPECT_EQ(keys.key(), key);
    EXPECT_TRUE(notices->shown.empty());
}

TEST_F(APIServerTest, MakesTheKeyFirstAndRunsOnlyOnceTheListenerIsReady)
{
    const quint16 port = freePort();
    // Called without start or a settings change, so the work done before it returns can be told
    // apart from what follows. The key and the port are there at once, while running turns true
    // later.
    server.apply({true, port});
    EXPECT_TRUE(keys.key().has_value());
    EXPECT_EQ(keychain->items.size(), 1u);
    EXPECT_EQ(server.listeningPort(), port);
    EXPECT_FALSE(server.isRunning());
    ASSERT_TRUE(spinUntil([&] { return server.isRunning(); }));
    EXPECT_EQ(server.failure(), std::nullopt);
}

TEST_F(APIServerTest, AnswersOverARealSocket)
{
    server.start(state);
    const quint16 port = freePort();
    runOn(port);
    const QByteArray key = keys.key()->toUtf8();
    const QString sendKey = "Send your key in the “x-api-key” header. Preferences → Advanced has it.";
    const QString wrongKey = "That key is not this app's key.";

    // Refused: no key, a wrong key, the key in a form that is not taken.
    EXPECT_EQ(get(port, "/v1/status"), faultBytes(401, "unauthorized", sendKey));
    EXPECT_EQ(get(port, "/v1/status", "X-API-Key: qba_wrong\r\n"), faultBytes(401, "unauthorized", wrongKey));
    // The scheme is matched with its capital B. A lower-case one counts as no key at all, so the
    // message asks for a key instead of calling it wrong.
    EXPECT_EQ(get(port, "/v1/status", "Authorization: bearer " + key + "\r\n"), faultBytes(401, "unauthorized", sendKey));
    EXPECT_EQ(get(port, "/v1/status", "Authorization: " + key + "\r\n"), faultBytes(401, "unauthorized", sendKey));
    // The key header is judged first, and a wrong value there is not rescued by a valid bearer
    // token.
    EXPECT_EQ(get(port, "/v1/status", "X-API-Key: wrong\r\nAuthorization: Bearer " + key + "\r\n"),
              faultBytes(401, "unauthorized", wrongKey));
    // Pins the exact bytes. The length counts UTF-8 bytes, not characters: the two curly quotes
    // and the arrow take three bytes each, so a body of 135 characters is announced as 141.
    EXPECT_EQ(get(port, "/v1/status"),
              QByteArray("HTTP/1.1 401 Unauthorized\r\n"
                         "Connection: close\r\n"
                         "Content-Length: 141\r\n"
                         "Content-Type: application/json; charset=utf-8\r\n"
                         "X-Content-Type-Options: nosniff\r\n"
                         "\r\n"
                         "{\n"
                         "  \"error\": \"unauthorized\",\n"
                         "  \"message\": \"Send your key in the \xE2\x80\x9Cx-api-key\xE2\x80\x9D header. Preferences \xE2\x86\x92 Advanced has it.\",\n"
                         "  \"status\": 401\n"
                         "}\n"));

    // Accepted: the key header in any spelling, or a bearer token.
    const QByteArray ok = qbtest::FakeResources::answer("status", {}).data();
    EXPECT_EQ(get(port, "/v1/status", "x-api-key: " + key + "\r\n"), ok);
    EXPECT_EQ(get(port, "/v1/status", "X-Api-Key: " + key + "\r\n"), ok);
    EXPECT_EQ(get(port, "/v1/status", "Authorization: Bearer " + key + "\r\n"), ok);

    // HEAD: the GET answer's head, its Content-Length included, and no body.
    const QByteArray getPins = get(port, "/v1/pins", "X-API-Key: " + key + "\r\n");
    const QByteArray headPins = exchange(port, "HEAD /v1/pins HTTP/1.1\r\nX-API-Key: " + key + "\r\n\r\n");
    EXPECT_EQ(headPins, getPins.left(getPins.indexOf("\r\n\r\n") + 4));
    // A length of 38 with no body following shows that HEAD reports the size of the GET body, not
    // of its own empty one.
    EXPECT_TRUE(headPins.contains("Content-Length: 38\r\n")) << headPins.constData();
    // HEAD on an error, whichever part of the API refuses it: the head alone, never the body.
    for (const QByteArray& target : {QByteArray("/nope"), QByteArray("/v1/status"), QByteArray("/v1/things")}) {
        // The three targets are refused at different points: an unknown path, a missing key, and
        // an unknown resource. The last needs the key, or it would stop at the 401 as well.
        const QByteArray refused = get(port, target, target == "/v1/things" ? "X-API-Key: " + key + "\r\n" : QByteArray());
        ASSERT_FALSE(refused.startsWith("HTTP/1.1 2")) << refused.constData();
        const QByteArray head = exchange(port, "HEAD " + target + " HTTP/1.1\r\n"
                                                   + (target == "/v1/things" ? "X-API-Key: " + key + "\r\n" : QByteArray())
                                                   + "\r\n");
        EXPECT_EQ(head, refused.left(refused.indexOf("\r\n\r\n") + 4)) << target.constData();
    }

    // Sent without a key on purpose: OPTIONS is answered before a key is asked for.
    EXPECT_EQ(exchange(port, "OPTIONS /v1/history HTTP/1.1\r\n\r\n"),
              QByteArray("HTTP/1.1 204 No Content\r\n"
                         "Allow: GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS\r\n"
                         "Connection: close\r\n"
                         "Content-Length: 0\r\n"
                         "X-Content-Type-Options: nosniff\r\n"
                         "\r\n"));
    EXPECT_EQ(get(port, "/v1/things", "X-API-Key: " + key + "\r\n"),
              faultBytes(404, "not_found", QString("There is no “things” in this API. Open http://127.0.0.1:%1/docs for the list.").arg(port)));
    EXPECT_EQ(exchange(port, "DELETE /v1/pins HTTP/1.1\r\nX-API-Key: " + key + "\r\n\r\n"),
              QByteArray("HTTP/1.1 405 Method Not Allowed\r\n"
                         "Allow: GET, HEAD, OPTIONS, POST\r\n"
                         "Connection: close\r\n"
                         "Content-Length: 111\r\n"
                         "Content-Type: application/json; charset=utf-8\r\n"
                         "X-Content-Type-Options: nosniff\r\n"
                         "\r\n"
                         "{\n"
                         "  \"error\": \"method_not_allowed\",\n"
                         "  \"message\": \"That path takes GET, HEAD, OPTIONS, POST.\",\n"
                         "  \"status\": 405\n"
                         "}\n"));

    // The documentation needs no key.
    const QByteArray page = get(port, "/docs");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(page.endsWith(QString("<a href=\"http://127.0.0.1:%1/openapi.json\">http://127.0.0.1:%1</a>").arg(port).toUtf8()));
    EXPECT_EQ(get(port, "/"), page);
    EXPECT_TRUE(get(port, "/openapi.json").contains(QString("\"http://127.0.0.1:%1\"").arg(port).toUtf8()));
    EXPECT_TRUE(get(port, "/favicon.ico").startsWith("HTTP/1.1 204 No Content\r\n"));
}

TEST_F(APIServerTest, RefusesABodyWithoutTheKeyBeforeReadingIt)
{
    server.start(state);
    const quint16 port = freePort();
    runOn(port);
    // Only the head is sent: the answer comes without waiting for the eight megabytes announced.
    qbtest::Client client(port);
    client.send("PUT /v1/clipboard HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 8000000\r\n\r\n{");
    ASSERT_TRUE(client.waitForClose());
    EXPECT_EQ(client.received, faultBytes(401, "unauthorized",
                                          "Send your key in the “x-api-key” header. Preferences → Advanced has it."));

    // With the key the body is read and handed on.
    qbtest::Client keyed(port);
    keyed.send("PUT /v1/clipboard HTTP/1.1\r\nX-API-Key: " + keys.key()->toUtf8() + "\r\nContent-Length: 4\r\n\r\n");
    // The pause lets the head arrive by itself, so the body has to be picked up from a later read.
    qbtest::spinFor(50);
    // Exactly the four bytes announced: two braces, a carriage return and a line feed.
    keyed.send("{}\r\n");
    ASSERT_TRUE(keyed.waitForClose());
    EXPECT_EQ(keyed.received, qbtest::FakeResources::answer("putClipboard", {}).data());
}

TEST_F(APIServerTest, RefusesPortsOutsideTheRange)
{
    server.start(state);
    // 1023 and 49152 lie just outside the two ends of the accepted range, 1024 to 49151.
    for (quint16 port : {quint16(80), quint16(1023), quint16(49152), quint16(50000)}) {
        setAPI(true, port);
        ASSERT_TRUE(spinUntil([&] { return server.failure().has_value(); }));
        EXPECT_EQ(server.failure(),
                  QString("Port %1 is not one the app can listen on. Choose one between 1024 and 49151.").arg(port));
        EXPECT_FALSE(server.isRunning());
        EXPECT_EQ(server.listeningPort(), std::nullopt);
        EXPECT_EQ(server.router(), nullptr);
        EXPECT_TRUE(keychain->items.empty());
        // Switching off clears the failure. Without this the next round's wait would be met by the
        // old failure before the new port had been looked at.
        setAPI(false, port);
        ASSERT_TRUE(spinUntil([&] { return !server.failure().has_value(); }));
    }
    // Goes from a refused port straight to a good one, with no switching off between, to show that
    // a successful start clears the failure too.
    setAPI(true, 50000);
    ASSERT_TRUE(spinUntil([&] { return server.failure().has_value(); }));
    const quint16 allowed = freePort();
    runOn(allowed);
    EXPECT_EQ(server.failure(), std::nullopt);
    // A port out of range is reported through failure alone, unlike a taken port, which also shows
    // a notice.
    EXPECT_TRUE(notices->shown.empty());
}

TEST_F(APIServerTest, SaysWhenThePortIsTaken)
{
    QTcpServer holder;
    const quint16 port = freePort();
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    server.start(state);
    setAPI(true, port);
    ASSERT_TRUE(spinUntil([&] { return server.failure().has_value(); }));
    const QString message = QString("Port %1 is already in use by something else. Choose another.").arg(port);
    EXPECT_EQ(server.failure(), message);
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(notices->shown, (std::vector<qbtest::RecordingNotices::Shown>{{message, Notices::Tone::failure, 6}}));

    // It stays down, even once the port is free, until the settings change.
    holder.close();
    // The settings do change here, but not their API part, so the server does not try the port
    // again.
    touchOtherSetting();
    qbtest::spinFor(100);
    EXPECT_EQ(server.listeningPort(), std::nullopt);
    const quint16 other = freePort();
    runOn(other);
    EXPECT_EQ(server.failure(), std::nullopt);
}

TEST_F(APIServerTest, AKeyringThatCannotBeReadKeepsTheUsersKey)
{
    keychain->items[keyItem] = "qba_the_users_own";
    // Set before the server starts, so its first look at the keyring already fails.
    keychain->failWith(Keychain::Status::locked);
    server.start(state);
    const quint16 port = freePort();
    // The listener opens even though the key cannot be read; requests are then told why.
    runOn(port);

    const QString why = "The API key could not be read from the keyring: the keyring is locked. No new key was made; "
                        "it is read again once the keyring answers.";
    EXPECT_EQ(keys.key(), std::nullopt);
    EXPECT_EQ(keychain->items[keyItem], "qba_the_users_own");
    EXPECT_EQ(notices->shown, (std::vector<qbtest::RecordingNotices::Shown>{{why, Notices::Tone::failure, 6}}));
    // The right key still gets a 503 rather than a 401, since there is nothing to compare it with.
    EXPECT_EQ(get(port, "/v1/status", "X-API-Key: qba_the_users_own\r\n"), faultBytes(503, "no_api_key", why));

    // Switching off and on again still makes no key.
    setAPI(false, port);
    ASSERT_TRUE(spinUntil([&] { return !server.isRunning(); }));
    runOn(port);
    EXPECT_EQ(keys.key(), std::nullopt);
    // One notice for each time the API was switched on.
    EXPECT_EQ(notices->shown.size(), 2u);
}

TEST(APIServerMessages, AnswersRequestsAfterItsRouterIsGone)
{
    // Called on the class with no server built, so the answer cannot depend on a router being
    // alive.
    const HTTPResponse answer = APIServer::shuttingDown();
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body, "{\n  \"error\": \"unavailable\",\n  \"message\": \"The API is shutting down.\",\n  \"status\": 503\n}\n");
}
