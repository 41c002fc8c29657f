// The local API under load: clients on loopback, each sending one request per connection
// as the API requires, against the real server, router and state. Every run is bounded in
// requests and in time, and talks to 127.0.0.1 only.
//
// Reports requests per second and the median and 99th-percentile latency of one exchange
// (connect, request, whole answer, close) for GET /v1/status and GET /v1/history?limit=20 at
// 1, 4 and 16 clients at once, and for one client beside 0, 16 and 64 idle connections (open,
// half of them with part of a head sent, none finished); for GET /v1/status sent behind 0 or
// 100 fuzzy searches over a history of 60,000 entries whose clients left at once; and for
// GET /v1/status behind 200 clients that each read an OPTIONS answer and then send a byte a
// second, or that each ask for the OpenAPI document, never read it and send a byte a second, with
// the process's open-file limit at 400; and for a burst of 200 whole requests at once under that
// limit, how many are answered, refused with a 503, or dropped without a word.
#include "api/openapi/APIDocsPage.h"
#include "api/APIServer.h"
#include "api/resources/APIStateResources.h"
#include "api/http/HTTPRequestParser.h"
#include "api/mcp/MCPStateEndpoint.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qb;

namespace {

/// Requests in one measured run, across all clients.
constexpr int requestsPerRun = 4000;
/// A run stops early after this long, whatever it has done.
constexpr auto runLimit = std::chrono::seconds(10);

/// The API on a state with a history of 200 texts, listening on a free loopback port.
struct Service {
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state.imageStore()};
    MemoryListDealer pasteQueue{pasteboard};
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    std::shared_ptr<APIStateResources> resources;
    APIServer server{keys,
                     [this](quint16 port) {
                         resources = std::make_shared<APIStateResources>(APIStateResources::Services{
                             state, &monitor, &pasteQueue, nullptr, QStringLiteral("bench"), port});
                         return APIRouter::Services{resources, std::make_shared<APIDocsPage>(QStringLiteral("bench")),
                                                    std::make_shared<MCPStateEndpoint>(resources)};
                     },
                     nullptr};
    quint16 port = 0;
    QByteArray key;

    /// Listens on the first port from `firstPort` on that it can have.
    explicit Service(quint16 firstPort = 28900)
    {
        History history;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 200; ++i)
            history.push_back(Entry{.versions = {EntryVersion{
                                        .value = QStringLiteral("Copied text number %1, long enough to look like a "
                                                                "sentence someone copied from a page.")
                                                     .arg(i),
                                        .date = now.addSecs(-i * 60)}}});
        state.setHistory(std::move(history));
        server.start(state);
        for (port = firstPort; port < firstPort + 1000; ++port) {
            Settings settings = state.settings();
            settings.api = {true, port};
            state.setSettings(settings);
            QElapsedTimer waited;
            waited.start();
            while (!server.isRunning() && !server.failure() && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (server.isRunning())
                break;
        }
        key = keys.key().value_or(QString()).toUtf8();
    }
};

Service& service()
{
    static Service* const instance = new Service;
    return *instance;
}

/// One exchange on a new connection; its time in microseconds, or -1 when it failed.
double exchange(quint16 port, const QByteArray& request)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[65536];
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (total == 0)
                answered = n >= 12 && std::string_view(buffer + 9, 3) == "200";
            total += n;
        }
    }
    ::close(fd);
    if (!answered)
        return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void load(benchmark::State& state, const char* target, int clients)
{
    Service& api = service();
    const QByteArray request = QByteArray("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(api.port) + "\r\nX-API-Key: " + api.key + "\r\n\r\n";
    if (!api.server.isRunning()) {
        state.SkipWithError("the API did not start");
        return;
    }
    for (auto _ : state) {
        std::atomic<int> issued{0};
        std::atomic<int> failures{0};
        std::atomic<int> running{clients};
        std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
        const auto stopAt = std::chrono::steady_clock::now() + runLimit;
        const auto begin = std::chrono::steady_clock::now();
        QEventLoop loop;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                while (issued.fetch_add(1) < requestsPerRun && std::chrono::steady_clock::now() < stopAt) {
                    const double micros = exchange(api.port, request);
                    if (micros < 0)
                        failures.fetch_add(1);
                    else
                        latencies[std::size_t(c)].push_back(micros);
                }
                if (running.fetch_sub(1) == 1)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        }
        // The handlers answer on this thread, which runs its event loop as the program would.
        loop.exec();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        for (std::thread& thread : threads)
            thread.join();
        state.SetIterationTime(seconds);

        std::vector<double> all;
        for (const auto& some : latencies)
            all.insert(all.end(), some.begin(), some.end());
        std::sort(all.begin(), all.end());
        const auto percentile = [&](double p) { return all.empty() ? 0.0 : all[std::size_t(p * double(all.size() - 1))]; };
        state.counters["requests_per_s"] = double(all.size()) / seconds;
        state.counters["median_us"] = percentile(0.5);
        state.counters["p99_us"] = percentile(0.99);
        state.counters["failed"] = failures.load();
    }
}

/// The router alone, on this thread: what one answer costs without the sockets and the hand-off.
void route(benchmark::State& state, const char* target)
{
    Service& api = service();
    HTTPRequestParser parser;
    parser.buffer = QByteArray("GET ") + target + " HTTP/1.1\r\nX-API-Key: " + api.key + "\r\n\r\n";
    const HTTPRequest request = std::get<HTTPRequest>(parser.parse());
    const std::shared_ptr<const APIRouter> router = api.server.router();
    for (auto _ : state)
        benchmark::DoNotOptimize(router->route(request).data());
}

void routeStatus(benchmark::State& state) { route(state, "/v1/status"); }
void routeHistory(benchmark::State& state) { route(state, "/v1/history?limit=20"); }
BENCHMARK(routeStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(routeHistory)->Unit(benchmark::kMicrosecond);

void status(benchmark::State& state) { load(state, "/v1/status", int(state.range(0))); }
void history(benchmark::State& state) { load(state, "/v1/history?limit=20", int(state.range(0))); }

/// One client while other connections stay open and say nothing more: they are accepted
/// first, then held for the whole run (well inside the server's deadline for an idle client).
void statusBesideIdle(benchmark::State& state)
{
    Service& api = service();
    std::vector<int> idle;
    for (int i = 0; i < int(state.range(0)); ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(api.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("an idle connection could not be opened");
            break;
        }
        idle.push_back(fd);
        if (i % 2)
            ::send(fd, "GET /v1/status HTTP/1.1\r\n", 25, MSG_NOSIGNAL);
    }
    QElapsedTimer accepting;
    accepting.start();
    while (accepting.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (idle.size() == std::size_t(state.range(0)))
        load(state, "/v1/status", 1);
    for (int fd : idle)
        ::close(fd);
}

/// Clients that ask for a fuzzy search over a history of 60,000 entries and leave at once, then
/// one that asks for the status: how long that one waits for its answer (status_ms, also the
/// time reported). Each search costs the main thread a long while; one whose client has gone by
/// its turn should not be run, so the status should wait for a search or two at most, however
/// many were abandoned.
void statusBehindAbandonedSearches(benchmark::State& state)
{
    Service& api = service();
    const History kept = api.state.history();
    History history;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 60000; ++i)
        history.push_back(Entry{.versions = {EntryVersion{
                                    .value = QStringLiteral("Entry %1: the quick brown fox jumps over the lazy dog, "
                                                            "then copies a line of a report about week %2.")
                                                 .arg(i)
                                                 .arg(i % 52),
                                    .date = now.addSecs(-i)}}});
    api.state.setHistory(std::move(history));
    const QByteArray keyed = " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " + api.key + "\r\n\r\n";
    const QByteArray search = "GET /v1/history?q=qbfjold+rprt+wk&fuzzy=true&limit=20" + keyed;
    const QByteArray status = "GET /v1/status" + keyed;
    const int abandoned = int(state.range(0));
    // The first search over a new history prepares it for every later one: done beforehand, so
    // that what is measured is the searches themselves.
    {
        QEventLoop loop;
        std::thread warm([&] {
            exchange(api.port, search);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        warm.join();
    }
    for (auto _ : state) {
        double statusMicros = -1;
        QEventLoop loop;
        std::thread clients([&] {
            for (int i = 0; i < abandoned; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(api.port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    ::send(fd, search.constData(), size_t(search.size()), MSG_NOSIGNAL);
                if (fd >= 0)
                    ::close(fd);
            }
            statusMicros = exchange(api.port, status);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // The handlers answer on this thread, which runs its event loop as the program would.
        loop.exec();
        clients.join();
        state.SetIterationTime(std::max(0.0, statusMicros) / 1e6);
        state.counters["status_ms"] = statusMicros / 1000;
        // Let whatever is still queued run out before the next round.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    api.state.setHistory(kept);
}

/// What a client process started with this flag does: see `lingeringClients`.
constexpr char lingeringFlag[] = "--lingering-clients";

/// The other end of `statusBehindLingeringClients`, run in a process of its own so that its
/// sockets are not counted against the server's open-file limit: `count` clients each send
/// OPTIONS and read the answer, then send a byte a second for as long as the server keeps their
/// connection; or, `hoarding`, each ask for the OpenAPI document with a small receive buffer, never
/// read it, and send a byte a second from the start. Prints "ready" and how many were answered (or,
/// hoarding, still open) once every client has sent its request and 1.5 s have passed, then goes on
/// until it is killed (or a minute has passed).
int lingeringClients(quint16 port, int count, bool hoarding)
{
    using Clock = std::chrono::steady_clock;
    struct Lingerer {
        int fd = -1;
        bool answered = false;
        /// The server has ended its sending: the answer is whole, and nothing more is read.
        bool ended = false;
        Clock::time_point nextByte;
    };
    std::vector<Lingerer> clients(static_cast<std::size_t>(count));
    const QByteArray request = hoarding ? "GET /openapi.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                        : "OPTIONS /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (Lingerer& client : clients) {
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (hoarding) {
            const int small = 4096;
            ::setsockopt(client.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            client.answered = true;
            client.nextByte = Clock::now();
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (client.fd < 0 || ::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::send(client.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
            std::fprintf(stderr, "a lingering client could not send: %s\n", std::strerror(errno));
            return 1;
        }
        ::fcntl(client.fd, F_SETFL, O_NONBLOCK);
    }
    const auto start = Clock::now();
    bool told = false;
    while (Clock::now() - start < std::chrono::minutes(1)) {
        std::vector<pollfd> open;
        for (const Lingerer& client : clients)
            open.push_back(pollfd{client.ended || hoarding ? -1 : client.fd, POLLIN, 0});
        ::poll(open.data(), nfds_t(open.size()), 50);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Lingerer& client = clients[i];
            if (client.fd < 0)
                continue;
            if (open[i].revents != 0) {
                char buffer[4096];
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (got > 0 && !client.answered) {
                    client.answered = true;
                    client.nextByte = now;
                } else if (got == 0) {
                    // The answer is whole; this client sends on regardless.
                    client.ended = true;
                } else if (got < 0 && errno != EAGAIN) {
                    ::close(client.fd);
                    client.fd = -1;
                    continue;
                }
            }
            // Only the server's close ends it: the send then fails.
            if (client.answered && now >= client.nextByte) {
                if (::send(client.fd, "x", 1, MSG_NOSIGNAL) != 1) {
                    ::close(client.fd);
                    client.fd = -1;
                    continue;
                }
                client.nextByte += std::chrono::seconds(1);
            }
        }
        if (!told && now - start >= std::chrono::milliseconds(1500)) {
            told = true;
            std::printf("ready %d\n", int(std::count_if(clients.begin(), clients.end(), [](const Lingerer& client) {
                            return client.fd >= 0 && client.answered;
                        })));
            std::fflush(stdout);
        }
    }
    return 0;
}

/// An API of its own under an open-file limit of 400, which leaves it a share of 144 connections;
/// null, with the benchmark skipped, when the limit cannot be lowered. The limit stays lowered
/// until `kept` is put back.
Service* underLoweredLimit(benchmark::State& state, rlimit& kept)
{
    // The server raises its soft limit to the hard one once, as it first starts: started first, so
    // that the lowered soft limit is what the next start divides.
    service();
    ::getrlimit(RLIMIT_NOFILE, &kept);
    rlimit lowered = kept;
    lowered.rlim_cur = 400;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
        state.SkipWithError("the open-file limit could not be lowered");
        return nullptr;
    }
    // Kept for the process's life, as the shared one is.
    static Service* const api = new Service(29900);
    if (!api->server.isRunning()) {
        state.SkipWithError("the API did not start under the lowered limit");
        ::setrlimit(RLIMIT_NOFILE, &kept);
        return nullptr;
    }
    return api;
}

/// What a client process started with this flag does: see `burstClients`.
constexpr char burstFlag[] = "--burst-clients";

/// The other end of `burstUnderLoweredLimit`, in a process of its own: `count` clients connect,
/// then, 50 ms later, each sends OPTIONS /v1/status and reads until the server closes. Prints how many got an
/// answer, a 503 with Retry-After, and nothing at all, and the milliseconds the whole burst took.
int burstClients(quint16 port, int count)
{
    const QByteArray request = QByteArray("OPTIONS /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "a client could not connect: %s\n", std::strerror(errno));
            return 1;
        }
        sockets.push_back(fd);
    }
    // The requests trail their connections a little, as they do when many clients start at once:
    // the server has taken its share before the first request arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int fd : sockets)
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    std::vector<std::thread> readers;
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> dropped{0};
    for (int fd : sockets)
        readers.emplace_back([&, fd] {
            QByteArray received;
            char buffer[65536];
            for (ssize_t n = 0; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                received.append(buffer, n);
            ::close(fd);
            if (received.startsWith("HTTP/1.1 2"))
                ++answered;
            else if (received.startsWith("HTTP/1.1 503") && received.contains("Retry-After"))
                ++refused;
            else
                ++dropped;
        });
    for (std::thread& reader : readers)
        reader.join();
    std::printf("%d %d %d %.1f\n", answered.load(), refused.load(), dropped.load(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

/// GET /v1/status from one client behind 200 others under an open-file limit of 400: how long the
/// status waits for its answer (status_ms, also the time reported). Argument 0: the others each
/// read an OPTIONS answer and then send a byte a second, so connections kept only to read away what
/// an answered client sends should make room at once. Argument 1: the others each ask for the
/// OpenAPI document and never read it, sending a byte a second: what is left of answers their
/// clients do not take should make room soon after.
void statusBehindLingeringClients(benchmark::State& state)
{
    constexpr int lingering = 200;
    rlimit kept{};
    Service* const api = underLoweredLimit(state, kept);
    if (!api)
        return;
    const QByteArray status = "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " + api->key + "\r\n\r\n";
    for (auto _ : state) {
        QProcess clients;
        clients.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(lingeringFlag), QString::number(api->port), QString::number(lingering),
                       QString::number(state.range(0))});
        // The OPTIONS answers are made on this thread: it runs its events while the clients start.
        QElapsedTimer waited;
        waited.start();
        while (!clients.canReadLine() && clients.state() != QProcess::NotRunning && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QByteArray ready = clients.readLine().trimmed();
        if (!ready.startsWith("ready ")) {
            state.SkipWithError(("the lingering clients did not start: " + clients.readAllStandardError()).constData());
            clients.kill();
            clients.waitForFinished();
            break;
        }
        double statusMicros = -1;
        QEventLoop loop;
        std::thread asking([&] {
            statusMicros = exchange(api->port, status);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        asking.join();
        clients.kill();
        clients.waitForFinished();
        state.SetIterationTime(std::max(0.0, statusMicros) / 1e6);
        state.counters["status_ms"] = statusMicros / 1000;
        state.counters["answered_before"] = ready.mid(6).toInt();
        // Let the server see every client go before the next round.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ::setrlimit(RLIMIT_NOFILE, &kept);
}

BENCHMARK(status)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(history)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(statusBesideIdle)->Arg(0)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(statusBehindAbandonedSearches)->Arg(0)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
/// 200 clients that connect at once, then each send a whole OPTIONS request, under an open-file limit
/// of 400: how many are answered (answered), refused with a 503 and Retry-After (refused), and left
/// with nothing at all (dropped), and how long the last one waits (the time reported).
void burstUnderLoweredLimit(benchmark::State& state)
{
    constexpr int burst = 200;
    rlimit kept{};
    Service* const api = underLoweredLimit(state, kept);
    if (!api)
        return;
    for (auto _ : state) {
        QProcess clients;
        clients.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(burstFlag), QString::number(api->port), QString::number(burst)});
        QElapsedTimer waited;
        waited.start();
        while (clients.state() != QProcess::NotRunning && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QList<QByteArray> counts = clients.readAllStandardOutput().trimmed().split(' ');
        if (counts.size() != 4) {
            state.SkipWithError(("the burst did not finish: " + clients.readAllStandardError()).constData());
            clients.kill();
            clients.waitForFinished();
            break;
        }
        state.SetIterationTime(counts[3].toDouble() / 1000);
        state.counters["answered"] = counts[0].toInt();
        state.counters["refused"] = counts[1].toInt();
        state.counters["dropped"] = counts[2].toInt();
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ::setrlimit(RLIMIT_NOFILE, &kept);
}

BENCHMARK(statusBehindLingeringClients)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(burstUnderLoweredLimit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], lingeringFlag) == 0)
        return lingeringClients(quint16(std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]) != 0);
    if (argc == 4 && std::strcmp(argv[1], burstFlag) == 0)
        return burstClients(quint16(std::atoi(argv[2])), std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
