#include "api/APIFault.h"
#include "api/http/HTTPServer.h"
#include "support/TestSupport.h"
#include "api/ApiPrinters.h"
#include "api/RawClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qb;
using qbtest::Client;
using qbtest::spinUntil;

namespace {

// What the handler sends back: enough of the request to see it arrived whole.
HTTPResponse echo(const HTTPRequest& request)
{
    json::Object object;
    json::put(object, "method", request.method);
    json::put(object, "path", request.path);
    json::put(object, "query", json::encode(request.query));
    json::put(object, "body", QString::fromUtf8(request.body));
    json::putOptional(object, "type", request.headers.contains("content-type")
                                          ? std::optional<QString>(request.headers.at("content-type"))
                                          : std::nullopt);
    return HTTPResponse::json(json::Value(object));
}

/// A client as plain programs are, with blocking calls on a thread of its own: it sends what it
/// was given in full, then reads until the server closes. The owner thread goes on answering.
struct PlainClient {
    QByteArray received;
    /// The error a send met, and the one that ended the reading (0: the server closed plainly).
    int sendError = 0;
    int receiveError = 0;
    std::atomic<bool> done = false;
    std::thread thread;

    struct Options {
        /// Its receive buffer, in bytes: a small one keeps much of a large answer in the server's.
        int receiveBuffer = 0;
        /// Sent after the parts, all at once, as a body that follows its head.
        qsizetype trailingBytes = 0;
        /// Sent once the answer has begun to arrive.
        QByteArray whileAnswered;
    };

    PlainClient(quint16 port, QList<QByteArray> parts, Options options)
    {
        thread = std::thread([this, port, parts = std::move(parts), options] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (options.receiveBuffer > 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
            const timeval patience{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                sendError = errno;
            const QByteArray trailing(options.trailingBytes, 'b');
            QList<QByteArray> all = parts;
            if (!trailing.isEmpty())
                all.append(trailing);
            for (const QByteArray& part : std::as_const(all)) {
                for (qsizetype sent = 0; !sendError && sent < part.size();) {
                    const ssize_t n = ::send(fd, part.constData() + sent, std::size_t(part.size() - sent), MSG_NOSIGNAL);
                    if (n < 0)
                        sendError = errno;
                    else
                        sent += n;
                }
            }
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n < 0)
                    receiveError = errno;
                if (n <= 0)
                    break;
                if (received.isEmpty() && !options.whileAnswered.isEmpty()
                    && ::send(fd, options.whileAnswered.constData(), std::size_t(options.whileAnswered.size()), MSG_NOSIGNAL) < 0)
                    sendError = errno;
                received.append(buffer, n);
            }
            ::close(fd);
            done = true;
        });
    }
    ~PlainClient() { thread.join(); }
    /// Runs the owner thread's events until the client is done.
    bool finish() { return spinUntil([this] { return done.load(); }, 60000); }
};

/// How many sockets this process holds open, the test's own and the server's together.
int openSockets()
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        if (::readlink(descriptors.filePath(name).toLocal8Bit().constData(), target, sizeof target - 1) > 0
            && std::strncmp(target, "socket:", 7) == 0)
            ++count;
    }
    return count;
}

/// A 503 that tells the client when to send its request again.
bool isRefusal(const QByteArray& answer)
{
    return answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n") && answer.contains("\r\nRetry-After: 1\r\n")
        && answer.contains("\"error\": \"unavailable\"");
}

/// Opens `count` connections to the server in turn; none on failure.
std::vector<int> connectAll(quint16 port, int count)
{
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0)
            sockets.push_back(fd);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "client " << i << " could not connect: " << std::strerror(errno);
            for (int open : sockets)
                ::close(open);
            return {};
        }
    }
    return sockets;
}

/// What each of many clients read until the server closed, and the error that ended the reading.
struct Answers {
    std::vector<QByteArray> received;
    std::vector<int> errors;
    bool allClosed = false;
};

/// Reads on every socket, without blocking, while the owner thread runs its events, until the
/// server has closed them all; then closes them.
Answers readToTheEnd(const std::vector<int>& sockets)
{
    Answers answers{std::vector<QByteArray>(sockets.size()), std::vector<int>(sockets.size(), 0)};
    std::vector<bool> closed(sockets.size(), false);
    for (int fd : sockets)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    answers.allClosed = spinUntil(
        [&] {
            for (std::size_t i = 0; i < sockets.size(); ++i) {
                char buffer[4096];
                ssize_t n = 0;
                while (!closed[i] && (n = ::recv(sockets[i], buffer, sizeof buffer, 0)) > 0)
                    answers.received[i].append(buffer, n);
                if (closed[i])
                    continue;
                if (n == 0) {
                    closed[i] = true;
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    closed[i] = true;
                    answers.errors[i] = errno;
                }
            }
            return std::all_of(closed.begin(), closed.end(), [](bool c) { return c; });
        },
        60000);
    for (int fd : sockets)
        ::close(fd);
    return answers;
}

/// Waits on this thread without running its events, as a handler that holds the owner thread does.
bool spinUntilWithoutEvents(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

class HTTPServerTest : public ::testing::Test {
protected:
    HTTPServer server;
    std::optional<quint16> readyPort;
    std::optional<QString> failure;

    void SetUp() override
    {
        server.onReady = [this](quint16 port) { readyPort = port; };
        server.onFailure = [this](const QString& message) { failure = message; };
        server.setHandler(echo);
    }

    quint16 start(quint16 port = 0)
    {
        readyPort.reset();
        server.start(port);
        EXPECT_TRUE(spinUntil([this] { return readyPort.has_value() || failure.has_value(); }));
        return readyPort.value_or(0);
    }

    QByteArray exchange(const QByteArray& request) { return qbtest::exchange(*server.port(), request); }

    /// Connects a raw socket of the test's own to the server's port on 127.0.0.1.
    static bool connectToLoopback(int fd, quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
};

} // namespace

TEST_F(HTTPServerTest, AnswersARawClientOnTheOwnerThread)
{
    QThread* handlerThread = nullptr;
    server.setHandler([&](const HTTPRequest& request) {
        handlerThread = QThread::currentThread();
        return echo(request);
    });
    const quint16 port = start();
    ASSERT_NE(port, 0);
    EXPECT_EQ(server.port(), port);

    const QByteArray request = "POST /v1/a%20b?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
    HTTPRequestParser parser;
    parser.buffer = request;
    EXPECT_EQ(exchange(request), echo(std::get<HTTPRequest>(parser.parse())).data());
    EXPECT_EQ(handlerThread, QThread::currentThread());
}

TEST_F(HTTPServerTest, AnswersCurl)
{
    const quint16 port = start();
    QProcess curl;
    curl.start("curl", {"--silent", "--include", "--max-time", "20", "--data-binary", "{\"a\":1}", "-H",
                        "Content-Type: application/json", QString("http://127.0.0.1:%1/v1/status?q=a+b").arg(port)});
    ASSERT_TRUE(spinUntil([&] { return curl.state() == QProcess::NotRunning; }, 25000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().constData();
    const HTTPResponse expected = echo({"POST", "/v1/status?q=a+b", "/v1/status", {{"q", "a b"}}, {{"content-type", "application/json"}}, "{\"a\":1}"});
    EXPECT_EQ(curl.readAllStandardOutput(), expected.data());
}

TEST_F(HTTPServerTest, AnswersARequestSentInPiecesAfterItsLastByte)
{
    start();
    Client client(*server.port());
    const QByteArray request = "PUT /v1/variables/x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
    for (char byte : request) {
        qbtest::spinFor(2);
        EXPECT_TRUE(client.received.isEmpty());
        client.send(QByteArray(1, byte));
    }
    ASSERT_TRUE(client.waitForClose());
    EXPECT_TRUE(client.received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(client.received.endsWith("\"body\": \"abc\",\n  \"method\": \"PUT\",\n  \"path\": \"/v1/variables/x\",\n  \"query\": {}\n}\n"))
        << client.received.constData();
}

TEST_F(HTTPServerTest, SendsALargeAnswerWholeAndInOrder)
{
    // Many pieces' worth, each byte telling where it stands, and not a whole number of pieces.
    QByteArray body(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 7 + i / 4096) & 0xFF);
    const HTTPResponse large(200, {{"Content-Type", "application/octet-stream"}}, body);
    server.setHandler([&](const HTTPRequest&) { return large; });
    start();
    const QByteArray received = exchange("GET /large HTTP/1.1\r\n\r\n");
    const QByteArray expected = large.data();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "differs first at byte "
                                      << std::mismatch(received.begin(), received.end(), expected.begin()).first - received.begin();
}

TEST_F(HTTPServerTest, AnswersParserFailuresWithAFaultBody)
{
    start();
    const auto fault = [](int status, const char* message) {
        return HTTPResponse::json(APIFault::Body{"bad_request", message, status}, status).data();
    };
    EXPECT_EQ(exchange("GET\r\n\r\n"), fault(400, "The request line could not be read."));
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'a')), fault(413, "The request head is too large."));
    EXPECT_EQ(exchange("POST / HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n"), fault(413, "The request body is too large."));
}

// A client that sends the next request while a large answer is on its way gets the whole of the
// answer and a plain end, never a reset: the request behind it is read away, not answered, and the
// client sends it again on a connection of its own, as the answer's "Connection: close" asks.
TEST_F(HTTPServerTest, ARequestSentBehindALargeAnswerLeavesItWhole)
{
    QByteArray body(8 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 13 + i / 65536) & 0xFF);
    const HTTPResponse large(200, {{"Content-Type", "application/octet-stream"}}, body);
    QStringList handled;
    server.setHandler([&](const HTTPRequest& request) {
        handled.append(request.path);
        return request.path == "/large" ? large : echo(request);
    });
    const quint16 port = start();

    // A small receive buffer keeps most of the answer in the server's hands when it is done writing.
    PlainClient client(port, {"GET /large HTTP/1.1\r\n\r\n"},
                       {.receiveBuffer = 65536, .trailingBytes = 0, .whileAnswered = "GET /second HTTP/1.1\r\n\r\n"});
    ASSERT_TRUE(client.finish());
    EXPECT_EQ(client.sendError, 0) << std::strerror(client.sendError);
    EXPECT_EQ(client.receiveError, 0) << std::strerror(client.receiveError);
    const QByteArray expected = large.data();
    ASSERT_EQ(client.received.size(), expected.size());
    EXPECT_TRUE(client.received == expected);
    EXPECT_TRUE(client.received.left(200).contains("Connection: close\r\n"));
    EXPECT_EQ(handled, QStringList{"/large"});

    const QByteArray again = exchange("GET /second HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(again.startsWith("HTTP/1.1 200 OK\r\n")) << again.left(200).constData();
    EXPECT_TRUE(again.contains("\"path\": \"/second\""));
}

// A body over the limit is refused as soon as its head is read, while the client is still sending
// it: a client that sends all of it before reading, as most do, still reads the 413 and a plain end.
TEST_F(HTTPServerTest, AClientStillSendingAnOverLargeBodyReadsItsRefusal)
{
    int handled = 0;
    server.setHandler([&](const HTTPRequest& request) {
        ++handled;
        return echo(request);
    });
    const quint16 port = start();
    constexpr qsizetype bodyBytes = 9 << 20;
    PlainClient client(port, {"POST /v1/clipboard HTTP/1.1\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n\r\n"},
                       {.receiveBuffer = 0, .trailingBytes = bodyBytes, .whileAnswered = {}});
    ASSERT_TRUE(client.finish());
    EXPECT_EQ(client.sendError, 0) << std::strerror(client.sendError);
    EXPECT_EQ(client.receiveError, 0) << std::strerror(client.receiveError);
    EXPECT_EQ(client.received,
              HTTPResponse::json(APIFault::Body{"bad_request", "The request body is too large.", 413}, 413).data());
    EXPECT_EQ(handled, 0);
}

// No answer to HEAD carries a body, whoever refuses the request: the handler, the screen that reads
// only the head, or the parser.
TEST_F(HTTPServerTest, AnswersHeadWithTheHeadAloneWhateverTheStatus)
{
    const HTTPResponse missing = HTTPResponse::json(APIFault::Body{"not_found", "No such path.", 404}, 404);
    const HTTPResponse locked = HTTPResponse::json(APIFault::Body{"unauthorized", "No key.", 401}, 401);
    server.setHandler([&](const HTTPRequest& request) { return request.path == "/nope" ? missing : echo(request); });
    server.setScreen([&](const HTTPRequest& head) -> std::optional<HTTPResponse> {
        return head.path == "/locked" ? std::optional(locked) : std::nullopt;
    });
    start();
    const HTTPResponse tooLarge =
        HTTPResponse::json(APIFault::Body{"bad_request", "The request body is too large.", 413}, 413);
    const struct {
        QByteArray request;
        HTTPResponse answer;
    } cases[] = {
        {"HEAD /nope HTTP/1.1\r\n\r\n", missing.withoutBody()},
        {"head /nope HTTP/1.1\r\n\r\n", missing.withoutBody()},
        {"HEAD /locked HTTP/1.1\r\nContent-Length: 5\r\n\r\n", locked.withoutBody()},
        {"HEAD / HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n", tooLarge.withoutBody()},
        // The same requests by GET keep their bodies.
        {"GET /nope HTTP/1.1\r\n\r\n", missing},
        {"GET / HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n", tooLarge},
    };
    for (const auto& c : cases) {
        const QByteArray expected = c.answer.data();
        EXPECT_EQ(exchange(c.request), expected) << c.request.constData();
    }
    EXPECT_TRUE(missing.withoutBody().data().contains("Content-Length: " + QByteArray::number(missing.body.size())));
}

// A read whose client has gone before its turn is not carried out: a hundred abandoned searches would
// hold the owner thread for nothing. A request that may change something still is.
TEST_F(HTTPServerTest, AReadWhoseClientHasGoneIsNotCarriedOut)
{
    constexpr int abandoned = 20;
    QStringList handled;
    bool everyoneLeft = false;
    server.setHandler([&](const HTTPRequest& request) {
        handled.append(request.method + ' ' + request.path);
        if (request.path != "/first")
            return echo(request);
        // While this one is answered the others arrive, are handed on behind it, and leave.
        const int before = openSockets();
        std::thread clients([port = *server.port()] {
            std::vector<int> sockets;
            for (int i = 0; i <= abandoned; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                const timeval patience{20, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ::close(fd);
                    continue;
                }
                const QByteArray request = i < abandoned
                    ? "GET /search?q=" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n"
                    : QByteArray("PUT /write HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi");
                ::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
                sockets.push_back(fd);
            }
            for (int fd : sockets) {
                // The server asks whether a client that stopped sending is still there only once
                // its request has been handed on: then it leaves, at once.
                char probe[16];
                ::recv(fd, probe, sizeof probe, 0);
                const linger reset{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(fd);
            }
        });
        clients.join();
        // Every one of them has been seen to go once the server holds no socket of theirs.
        everyoneLeft = spinUntilWithoutEvents([&] { return openSockets() <= before; }, 20000);
        return echo(request);
    });
    const quint16 port = start();
    PlainClient first(port, {"GET /first HTTP/1.1\r\n\r\n"}, {});
    ASSERT_TRUE(first.finish());
    EXPECT_TRUE(first.received.startsWith("HTTP/1.1 200 OK\r\n"));
    ASSERT_TRUE(everyoneLeft) << "the server still holds sockets of clients that left";
    // The write came last; once it is carried out, every read before it has had its turn.
    ASSERT_TRUE(spinUntil([&] { return handled.contains("PUT /write"); }));
    EXPECT_EQ(handled, QStringList({"GET /first", "PUT /write"}));
}

TEST_F(HTTPServerTest, AnswersAClientThatStoppedSendingAfterAWholeRequest)
{
    start();
    Client whole(*server.port());
    whole.send("GET /x HTTP/1.1\r\n\r\n");
    whole.finishSending();
    ASSERT_TRUE(whole.waitForClose());
    EXPECT_TRUE(whole.received.startsWith("HTTP/1.1 200 OK\r\n"));

    Client partial(*server.port());
    partial.send("GET /x HTTP/1.1\r\n");
    partial.finishSending();
    ASSERT_TRUE(partial.waitForClose());
    EXPECT_EQ(partial.received, QByteArray());
}

// Answers are made one at a time. One for a client that asked and left is never made, so it holds
// up no one; and the time a client waits behind the answers ahead of it is not its own slowness,
// so its deadline does not cut it: a request that was carried out is answered.
TEST_F(HTTPServerTest, AnAbandonedLargeAnswerNeitherDelaysNorCutsTheNextClients)
{
    const std::chrono::milliseconds deadline(qbtest::scaledTimeout(300));
    server.setLimits({.deadline = deadline, .connectionShare = std::nullopt});
    std::atomic<int> largeMade = 0;
    std::atomic<bool> release = false;
    QStringList applied;
    const auto later = [](std::function<HTTPResponse()> make) {
        HTTPResponse response;
        response.later = std::make_shared<const std::function<HTTPResponse()>>(std::move(make));
        return response;
    };
    server.setHandler([&](const HTTPRequest& request) {
        applied.append(request.method + ' ' + request.path);
        if (request.path != "/v1/history/large")
            return later([request] { return echo(request); });
        return later([&] {
            // The first holds the queue until the test lets it go; none should follow it.
            ++largeMade;
            for (int waited = 0; !release && waited < 20000; ++waited)
                QThread::msleep(1);
            return HTTPResponse(200, {{"Content-Type", "text/plain"}}, QByteArray(8 << 20, 'x'));
        });
    });
    start();

    Client first(*server.port());
    first.send("GET /v1/history/large HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return largeMade == 1; }));
    // The first leaves while its answer is made; more ask for the same and leave at once, some
    // closing, some resetting.
    first.socket->abort();
    std::vector<std::unique_ptr<Client>> abandoned;
    for (int i = 0; i < 6; ++i) {
        abandoned.push_back(std::make_unique<Client>(*server.port()));
        abandoned.back()->send("GET /v1/history/large HTTP/1.1\r\n\r\n");
    }
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 7; }));
    for (std::size_t i = 0; i < abandoned.size(); ++i) {
        if (i % 2) {
            const linger reset{1, 0};
            ::setsockopt(int(abandoned[i]->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        abandoned[i]->socket->abort();
    }

    // Behind them: a write whose client stopped sending after it, and a page.
    Client put(*server.port());
    put.send("PUT /v1/clipboard HTTP/1.1\r\nContent-Length: 13\r\n\r\n{\"text\":\"hi\"}");
    put.finishSending();
    Client page(*server.port());
    page.send("GET /v1/history?limit=5 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 9; }));
    EXPECT_EQ(applied.mid(7), QStringList({"PUT /v1/clipboard", "GET /v1/history"}));

    // Well past the deadline both still wait, then are answered as soon as the queue is free.
    qbtest::spinFor(int(2 * deadline.count()));
    EXPECT_EQ(put.socket->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(page.socket->state(), QAbstractSocket::ConnectedState);
    release = true;
    ASSERT_TRUE(put.waitForClose());
    ASSERT_TRUE(page.waitForClose());
    EXPECT_TRUE(put.received.startsWith("HTTP/1.1 200 OK\r\n")) << put.received.left(200).constData();
    EXPECT_TRUE(put.received.contains("\"body\": \"{\\\"text\\\":\\\"hi\\\"}\""))
        << put.received.constData();
    EXPECT_TRUE(page.received.startsWith("HTTP/1.1 200 OK\r\n")) << page.received.left(200).constData();
    EXPECT_TRUE(page.received.contains("\"path\": \"/v1/history\""));
    // Only the first was made; nothing was made for the ones that had left.
    EXPECT_EQ(largeMade, 1);
}

TEST_F(HTTPServerTest, AnswersOnlyTheFirstRequestOfAConnection)
{
    int calls = 0;
    server.setHandler([&](const HTTPRequest& request) {
        ++calls;
        return echo(request);
    });
    start();
    const QByteArray reply = exchange("GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reply.contains("/one"));
    EXPECT_FALSE(reply.contains("/two"));
    EXPECT_EQ(reply.count("HTTP/1.1"), 1);
}

TEST_F(HTTPServerTest, ClosesSlowAndSilentClientsAtTheDeadline)
{
    server.setLimits({.deadline = std::chrono::milliseconds(400), .connectionShare = std::nullopt});
    start();
    Client silent(*server.port());
    Client slow(*server.port());
    const QByteArray request = "GET /slow HTTP/1.1\r\nX-Pad: " + QByteArray(200, 'a') + "\r\n\r\n";
    // A byte every 10 ms would take over two seconds to finish the request.
    qsizetype sent = 0;
    const bool closed = spinUntil(
        [&] {
            if (sent < request.size() && slow.socket->state() == QAbstractSocket::ConnectedState)
                slow.send(request.mid(sent++, 1));
            QThread::msleep(10);
            return slow.socket->state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    EXPECT_TRUE(closed);
    EXPECT_LT(sent, request.size());
    EXPECT_EQ(slow.received, QByteArray());
    ASSERT_TRUE(silent.waitForClose());
    EXPECT_EQ(silent.received, QByteArray());
    // The server goes on serving.
    EXPECT_TRUE(exchange("GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200 OK"));
}

TEST_F(HTTPServerTest, IdleConnectionsDoNotKeepAnotherClientWaiting)
{
    server.setLimits({.deadline = std::chrono::seconds(60), .connectionShare = std::nullopt});
    start();
    // Sixteen used to be every place there was; a few more show there is no such count.
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<Client>(*server.port()));
        if (i % 2)
            idle.back()->send("GET /idle HTTP/1.1\r\n");
    }
    qbtest::spinFor(50);

    // Answered while every idle one is still open, long before their deadline.
    Client next(*server.port());
    next.send("GET /next HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(next.waitForClose());
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 200 OK")) << next.received.constData();
    EXPECT_TRUE(next.received.contains("/next"));
    for (const auto& client : idle) {
        EXPECT_EQ(client->socket->state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(client->received, QByteArray());
    }
}

TEST_F(HTTPServerTest, AtItsShareANewClientDisplacesTheOldestIdleConnection)
{
    constexpr qsizetype share = 8;
    server.setLimits({.deadline = std::chrono::seconds(60), .connectionShare = share});
    start();
    qbtest::CapturedLog log;
    // Idle in both ways: silent, and part of a head whose rest never comes.
    std::vector<std::unique_ptr<Client>> idle;
    for (qsizetype i = 0; i < share; ++i) {
        idle.push_back(std::make_unique<Client>(*server.port()));
        if (i % 2)
            idle.back()->send("GET /idle HTTP/1.1\r\n");
        // In order, so that the server's oldest is the test's first.
        qbtest::spinFor(20);
    }
    for (const auto& client : idle)
        EXPECT_EQ(client->socket->state(), QAbstractSocket::ConnectedState) << "nothing is displaced below the share";

    // Each newcomer has the oldest refused, with a word that says when to try again; the rest
    // stay open.
    std::vector<std::unique_ptr<Client>> late;
    for (int i = 0; i < 3; ++i) {
        late.push_back(std::make_unique<Client>(*server.port()));
        ASSERT_TRUE(idle[std::size_t(i)]->waitForClose()) << i;
        EXPECT_TRUE(isRefusal(idle[std::size_t(i)]->received)) << i << ": " << idle[std::size_t(i)]->received.constData();
    }
    for (std::size_t i = 3; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->socket->state(), QAbstractSocket::ConnectedState) << i;

    // A client with a request is answered at once, however many idle ones came before it.
    Client next(*server.port());
    next.send("GET /next HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(next.waitForClose());
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 200 OK")) << next.received.constData();
    // Read once the listener's thread is done with it.
    const qsizetype told = std::count_if(log.lines.begin(), log.lines.end(),
                                         [](const QString& line) { return line.contains("as many as it keeps"); });
    EXPECT_EQ(told, 1) << log.lines.join('\n').toStdString();
}

TEST_F(HTTPServerTest, AFloodOfHalfSentRequestsDoesNotKeepARequestWaiting)
{
    // Far more clients than the share, each sending part of a head and waiting: many are taken
    // from the system before their bytes are read, so at first none of them is idle.
    constexpr qsizetype share = 8;
    constexpr int flood = 400;
    server.setLimits({.deadline = std::chrono::seconds(60), .connectionShare = share});
    const quint16 port = start();
    ASSERT_NE(port, 0);
    std::vector<int> sockets;
    const auto closeAll = [&] {
        for (int fd : sockets)
            ::close(fd);
    };
    const QByteArray part = "POST /half HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc";
    for (int i = 0; i < flood; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << i;
        sockets.push_back(fd);
        if (!connectToLoopback(fd, port)) {
            closeAll();
            FAIL() << "client " << i << " could not connect: " << std::strerror(errno);
        }
        ::send(fd, part.constData(), size_t(part.size()), MSG_NOSIGNAL);
    }

    // Answered once the half-sent ones ahead of it have made room, long before their deadline.
    Client next(port);
    next.send("GET /next HTTP/1.1\r\n\r\n");
    const bool answered = next.waitForClose();
    closeAll();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 200 OK")) << next.received.constData();
}

namespace {

/// A client that reads its answer and goes on sending after it, whatever the server does: only
/// the server's close stops it, which its next sends learn (a Qt socket would close at the end
/// of the answer).
struct ChattyClient {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QByteArray received;
    /// The server has ended its sending: the answer is whole.
    bool ended = false;
    /// A send failed: the server has closed the connection.
    bool cut = false;

    explicit ChattyClient(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~ChattyClient() { ::close(fd); }
    void send(const QByteArray& bytes)
    {
        if (!cut && ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) < 0)
            cut = true;
    }
    /// Takes in what has come of the answer.
    void read()
    {
        char buffer[4096];
        ssize_t n = 0;
        while (!ended && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, n);
        if (n == 0)
            ended = true;
    }
};

} // namespace

// A client that goes on sending after its answer is kept only for its own sake: at the share such
// connections make room before any client that has not been answered yet.
TEST_F(HTTPServerTest, AtItsShareConnectionsReadingAwayAfterTheirAnswerGoFirst)
{
    // Neither the deadline nor the time for lingering ends anything here: only displacing does.
    server.setLimits({.deadline = std::chrono::minutes(10), .connectionShare = 4, .linger = std::chrono::minutes(10)});
    start();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<Client>(*server.port()));
        qbtest::spinFor(20);
    }
    std::vector<std::unique_ptr<ChattyClient>> answered;
    for (int i = 0; i < 2; ++i) {
        answered.push_back(std::make_unique<ChattyClient>(*server.port()));
        answered.back()->send("OPTIONS /v1/status HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(spinUntil([&] {
            answered.back()->read();
            return answered.back()->ended;
        })) << i;
    }
    // The answered clients go on sending, as the newcomers arrive.
    const auto keepSending = [&] {
        for (const auto& client : answered)
            client->send("x");
        QThread::msleep(5);
    };
    const auto cut = [&](std::size_t i) {
        return spinUntil([&] {
            keepSending();
            return answered[i]->cut;
        });
    };
    const auto connected = [](const std::vector<std::unique_ptr<Client>>& clients) {
        std::vector<bool> open;
        for (const auto& client : clients)
            open.push_back(client->socket->state() == QAbstractSocket::ConnectedState);
        return open;
    };

    // Newcomers that stay, each needing room: the answered clients make it first, oldest first,
    // although the idle ones came before them; then the oldest idle one.
    std::vector<std::unique_ptr<Client>> late;
    late.push_back(std::make_unique<Client>(*server.port()));
    EXPECT_TRUE(cut(0));
    EXPECT_FALSE(answered[1]->cut);
    EXPECT_EQ(connected(idle), (std::vector<bool>{true, true}));
    late.push_back(std::make_unique<Client>(*server.port()));
    EXPECT_TRUE(cut(1));
    EXPECT_EQ(connected(idle), (std::vector<bool>{true, true}));
    late.push_back(std::make_unique<Client>(*server.port()));
    EXPECT_TRUE(idle[0]->waitForClose());
    EXPECT_EQ(connected(idle), (std::vector<bool>{false, true}));
    EXPECT_EQ(connected(late), (std::vector<bool>{true, true, true}));
    for (const auto& client : answered)
        EXPECT_TRUE(client->received.startsWith("HTTP/1.1 200 OK")) << client->received.constData();

    // And a request is answered, at its share as it is.
    Client next(*server.port());
    next.send("GET /next HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(next.waitForClose());
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 200 OK")) << next.received.constData();
}

// Reading away after the answer ends a fixed time after the answer: a client that keeps sending
// does not hold its connection until the deadline.
TEST_F(HTTPServerTest, ReadingAwayAfterTheAnswerEndsWhateverTheClientSends)
{
    server.setLimits({.deadline = std::chrono::minutes(10), .connectionShare = std::nullopt,
                      .linger = std::chrono::milliseconds(300)});
    start();
    ChattyClient client(*server.port());
    client.send("GET /chatty HTTP/1.1\r\n\r\n");
    // A byte every 20 ms, far more often than the time for lingering.
    const bool cut = spinUntil(
        [&] {
            client.read();
            client.send("x");
            QThread::msleep(20);
            return client.cut;
        },
        10000);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(client.ended);
    EXPECT_TRUE(client.received.startsWith("HTTP/1.1 200 OK")) << client.received.constData();
    EXPECT_TRUE(client.received.contains("\"path\": \"/chatty\""));
}

TEST_F(HTTPServerTest, AnswersAThousandClientsThatAllConnectBeforeSending)
{
    constexpr int clients = 1000;
    // Both ends of every connection are in this process.
    const rlim_t descriptors = qbtest::raisedOpenFileLimit();
    if (descriptors < rlim_t(2 * clients + 100))
        GTEST_SKIP() << "this process may open only " << descriptors << " descriptors";
    const quint16 port = start();
    ASSERT_NE(port, 0);

    // This thread answers the requests and does not run its event loop while the clients
    // connect and send: every connection is open at once before the first answer.
    const std::vector<int> sockets = connectAll(port, clients);
    ASSERT_EQ(sockets.size(), std::size_t(clients));
    for (int i = 0; i < clients; ++i) {
        const QByteArray request = "GET /client/" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n";
        EXPECT_EQ(::send(sockets[std::size_t(i)], request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size()) << i;
    }
    const Answers answers = readToTheEnd(sockets);
    EXPECT_TRUE(answers.allClosed);
    int answered = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        // A reset would show as an error here: load is never shed that way.
        EXPECT_EQ(answers.errors[i], 0) << i << ": " << std::strerror(answers.errors[i]);
        const bool ok = answers.received[i].startsWith("HTTP/1.1 200 OK")
            && answers.received[i].contains("/client/" + QByteArray::number(qsizetype(i)) + "\"");
        EXPECT_TRUE(ok) << i << ": " << answers.received[i].left(40).toStdString();
        answered += ok;
    }
    EXPECT_EQ(answered, clients);
}

// At its share, a burst of whole requests whose clients all connect before they send: the first
// taken look idle until their requests arrive, yet each request that comes is answered, or
// refused with a word, and none is dropped.
TEST_F(HTTPServerTest, AtItsShareABurstOfWholeRequestsIsAnsweredEveryOne)
{
    constexpr qsizetype share = 8;
    constexpr int clients = 3 * share;
    server.setLimits({.deadline = std::chrono::minutes(10), .connectionShare = share});
    const quint16 port = start();
    ASSERT_NE(port, 0);
    const int before = openSockets();
    const std::vector<int> sockets = connectAll(port, clients);
    ASSERT_EQ(sockets.size(), std::size_t(clients));
    // The requests follow once the server has taken its share of the connections, as happens when
    // many clients connect at once and the first are taken before they have sent a byte.
    EXPECT_TRUE(spinUntil([&] { return openSockets() >= before + clients + share; }));
    for (int i = 0; i < clients; ++i) {
        const QByteArray request = "GET /burst/" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n";
        // A send the server has already closed against fails here, or shows as a reset below.
        EXPECT_EQ(::send(sockets[std::size_t(i)], request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size())
            << i << ": " << std::strerror(errno);
    }
    const Answers answers = readToTheEnd(sockets);
    EXPECT_TRUE(answers.allClosed);
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        EXPECT_EQ(answers.errors[i], 0) << i << ": " << std::strerror(answers.errors[i]);
        const QByteArray& answer = answers.received[i];
        const bool ok = answer.startsWith("HTTP/1.1 200 OK") && answer.contains("/burst/" + QByteArray::number(qsizetype(i)) + "\"");
        EXPECT_TRUE(ok || isRefusal(answer)) << i << ": " << answer.left(120).toStdString();
    }
}

// A client that never reads its answer, and goes on sending now and then, is kept only for its own
// sake: at the share what is left of such answers makes room for a request, long before any
// deadline.
TEST_F(HTTPServerTest, AtItsShareAnswersTheirClientsDoNotTakeMakeRoom)
{
    constexpr qsizetype share = 8;
    server.setLimits({.deadline = std::chrono::minutes(10), .connectionShare = share, .linger = std::chrono::minutes(10)});
    // Far more than a small receive buffer and the server's send buffer hold between them.
    const QByteArray large(1 << 20, 'x');
    server.setHandler([&](const HTTPRequest& request) {
        return request.path == "/large" ? HTTPResponse(200, {{"Content-Type", "text/plain"}}, large) : echo(request);
    });
    const quint16 port = start();
    ASSERT_NE(port, 0);
    // Twice the share: the second half waits for room as the request behind them does.
    std::vector<int> hoarders;
    for (int i = 0; i < 2 * share; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        hoarders.push_back(fd);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_TRUE(connectToLoopback(fd, port)) << std::strerror(errno);
        const QByteArray request = "GET /large HTTP/1.1\r\n\r\n";
        ::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL);
    }
    Client next(port);
    next.send("GET /next HTTP/1.1\r\n\r\n");
    const bool answered = spinUntil([&] {
        // A byte a tenth of a second from each, never reading: a closed one just fails to send.
        for (int fd : hoarders)
            ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        QThread::msleep(100);
        return next.socket->state() == QAbstractSocket::UnconnectedState;
    });
    for (int fd : hoarders)
        ::close(fd);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(next.received.startsWith("HTTP/1.1 200 OK")) << next.received.left(200).constData();
    EXPECT_TRUE(next.received.contains("\"path\": \"/next\""));
}

TEST_F(HTTPServerTest, ReportsAPortInUse)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();
    server.start(port);
    ASSERT_TRUE(spinUntil([&] { return failure.has_value() || readyPort.has_value(); }));
    EXPECT_EQ(failure, QString("Port %1 is already in use by something else. Choose another.").arg(port));
    EXPECT_FALSE(readyPort.has_value());
    EXPECT_FALSE(server.hasListener());
    EXPECT_EQ(server.port(), std::nullopt);
}

TEST_F(HTTPServerTest, RestartingClosesTheOldListenerAndItsConnections)
{
    const quint16 oldPort = start();
    Client open(oldPort);
    open.send("GET /");
    const quint16 newPort = start();
    EXPECT_NE(newPort, oldPort);
    ASSERT_TRUE(open.waitForClose());
    EXPECT_EQ(open.received, QByteArray());

    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, oldPort);
    EXPECT_TRUE(spinUntil([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(exchange("GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200 OK"));

    server.stop();
    EXPECT_FALSE(server.hasListener());
    server.stop(); // harmless when already stopped
}

TEST_F(HTTPServerTest, StoppingFromTheHandlerDropsItsAnswer)
{
    server.setHandler([&](const HTTPRequest& request) {
        server.stop();
        return echo(request);
    });
    start();
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\n\r\n"), QByteArray());
}

TEST_F(HTTPServerTest, AnswersWithThePlaceholderWithoutAHandler)
{
    server.setHandler(nullptr);
    start();
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\n\r\n"), HTTPServer::placeholder().data());
    EXPECT_EQ(HTTPServer::placeholder().body, "No handler");
    EXPECT_EQ(HTTPServer::placeholder().status, 503);
}

TEST_F(HTTPServerTest, NoExceptionLeavesTheHandler)
{
    server.setHandler([](const HTTPRequest&) -> HTTPResponse { throw std::runtime_error("boom"); });
    start();
    const QByteArray reply = exchange("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 500 Internal Server Error\r\n"));
    EXPECT_TRUE(reply.contains("\"error\": \"internal_error\""));
}

TEST_F(HTTPServerTest, LogsWhatTheHandlerThrew)
{
    server.setHandler([](const HTTPRequest&) -> HTTPResponse { throw std::runtime_error("boom"); });
    start();
    qbtest::CapturedLog log;
    EXPECT_TRUE(exchange("GET /here HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 500 "));
    EXPECT_TRUE(log.lines.contains("GET /here failed: boom")) << log.lines.join('\n').toStdString();
}

TEST_F(HTTPServerTest, ScreensAHeadBeforeItsBodyArrives)
{
    std::vector<QString> screened;
    QThread* screenThread = nullptr;
    server.setScreen([&](const HTTPRequest& head) -> std::optional<HTTPResponse> {
        screened.push_back(head.path);
        screenThread = QThread::currentThread();
        if (head.path == "/locked")
            return HTTPResponse(401, {}, "no");
        return std::nullopt;
    });
    int handled = 0;
    server.setHandler([&](const HTTPRequest& request) {
        ++handled;
        return echo(request);
    });
    start();

    // Refused on its head alone: the megabyte it announces is never sent, and never waited for.
    Client refused(*server.port());
    refused.send("POST /locked HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n");
    ASSERT_TRUE(refused.waitForClose());
    EXPECT_EQ(refused.received, HTTPResponse(401, {}, "no").data());
    EXPECT_EQ(screenThread, QThread::currentThread());

    // Let through: the body is read and the handler answers.
    Client passed(*server.port());
    passed.send("POST /open HTTP/1.1\r\nContent-Length: 3\r\n\r\n");
    EXPECT_TRUE(spinUntil([&] { return screened.size() == 2; }));
    passed.send("abc");
    ASSERT_TRUE(passed.waitForClose());
    EXPECT_TRUE(passed.received.contains("\"body\": \"abc\""));

    // A request that arrives whole goes straight to the handler.
    EXPECT_TRUE(exchange("POST /locked HTTP/1.1\r\nContent-Length: 1\r\n\r\nx").startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(screened, (std::vector<QString>{"/locked", "/open"}));
    EXPECT_EQ(handled, 2);
}

TEST(HTTPServerMessages, DescribeListenFailures)
{
    EXPECT_EQ(HTTPServer::describe(QAbstractSocket::AddressInUseError, "in use", 28787),
              "Port 28787 is already in use by something else. Choose another.");
    EXPECT_EQ(HTTPServer::describe(QAbstractSocket::SocketAccessError, "denied", 80),
              "Linux would not let Quillbarrow listen on port 80. Ports below 1024 need privileges it does not have.");
    EXPECT_EQ(HTTPServer::describe(QAbstractSocket::UnknownSocketError, "Something odd", 28787),
              "The API server stopped: Something odd");
}
