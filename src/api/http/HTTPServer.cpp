#include "api/http/HTTPServer.h"

#include "api/APIFault.h"
#include "util/AppIdentity.h"
#include "util/Logging.h"

#include <sys/resource.h>

#include <algorithm>

namespace qb {

namespace {

/// Lets the process hold as many descriptors as the system allows it: every open connection
/// is one, and the usual soft limit of 1024 is soon reached by clients that connect and wait.
void raiseOpenFileLimit()
{
    static const bool raised = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
            return false;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return true;
        // An unlimited hard limit still stops at the kernel's own ceiling (fs.nr_open).
        limit.rlim_cur = 1048576;
        return limit.rlim_max == RLIM_INFINITY && ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }();
    (void)raised;
}

/// The connections the listener may hold: the open-file limit less a reserve that saving, the
/// display, new threads (each wants a descriptor for its event loop), the update check and
/// reading images always find free, however many clients connect.
qsizetype connectionShare()
{
    constexpr qsizetype reserve = 256;
    constexpr qsizetype least = 16;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return least;
    const qsizetype open = limit.rlim_cur == RLIM_INFINITY ? qsizetype(1) << 20 : qsizetype(limit.rlim_cur);
    return std::max(least, std::min(open - reserve, open - open / 4));
}

} // namespace

HTTPServer::HTTPServer(QObject* parent)
    : QObject(parent),
      m_listener(new HTTPListener(
          [this](const HTTPRequest& request, quint64 generation, quint64 connection, HTTPConnection::Gone gone) {
              respond(request, generation, connection, Stage::whole, std::move(gone));
          },
          [this](const HTTPRequest& head, quint64 generation, quint64 connection) {
              respond(head, generation, connection, Stage::head);
          }))
{
    m_thread.setObjectName(identity::qualified(u".api"));
    m_listener->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    connect(m_listener, &HTTPListener::ready, this, &HTTPServer::listenerReady);
    connect(m_listener, &HTTPListener::failed, this, &HTTPServer::listenerFailed);
    m_thread.start();
    m_encoding = std::make_unique<SerialQueue>(identity::qualified(u".api.answers"));
}

HTTPServer::~HTTPServer()
{
    // Its last answers still go to the listener, which must be there to drop them.
    m_encoding.reset();
    // The listener closes its socket and connections as it is deleted, on its own thread.
    m_thread.quit();
    m_thread.wait();
}

void HTTPServer::setHandler(Handler handler) { m_handler = std::move(handler); }

void HTTPServer::setScreen(Screen screen) { m_screen = std::move(screen); }

void HTTPServer::setChangesNothing(std::function<bool(const HTTPRequest&)> changesNothing)
{
    m_changesNothing = std::move(changesNothing);
}

void HTTPServer::start(quint16 port)
{
    raiseOpenFileLimit();
    stop();
    m_port = port;
    const quint64 generation = ++m_generation;
    Limits limits = m_limits;
    if (!limits.connectionShare)
        limits.connectionShare = connectionShare();
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener, port, limits, generation] { listener->listen(port, limits, generation); },
        Qt::QueuedConnection);
}

void HTTPServer::stop()
{
    // A new generation makes every request still on its way to the handler go unanswered.
    ++m_generation;
    m_port.reset();
    QMetaObject::invokeMethod(m_listener, [listener = m_listener] { listener->close(); }, Qt::QueuedConnection);
}

void HTTPServer::listenerReady(quint64 generation, quint16 port)
{
    if (generation != m_generation)
        return;
    m_port = port;
    if (onReady)
        onReady(port);
}

void HTTPServer::listenerFailed(quint64 generation, const QString& message)
{
    if (generation != m_generation)
        return;
    stop();
    if (onFailure)
        onFailure(message);
}

void HTTPServer::respond(const HTTPRequest& request, quint64 generation, quint64 connection, Stage stage,
                         HTTPConnection::Gone gone)
{
    // On the server's queue, which does not wait: the answer is sent back to it as it comes.
    QMetaObject::invokeMethod(
        this,
        [this, request, generation, connection, stage, gone = std::move(gone)] {
            // A read whose client has gone is not carried out: nobody takes its answer, and a long
            // search would hold the owner thread, and every request queued behind it, for nothing.
            // A request that may change something still is, as its client expects.
            if (gone && gone->load()) {
                // A copy, since the owner may replace it while it runs.
                const std::function<bool(const HTTPRequest&)> readsOnly = m_changesNothing;
                if (readsOnly ? readsOnly(request) : changesNothing(request))
                    return;
            }
            const std::optional<HTTPResponse> response = answer(request, generation, stage);
            if (!response || !response->isDeferred()) {
                deliver(connection, response, stage);
                return;
            }
            m_encoding->post([this, generation, connection, response, stage, gone] {
                // Nothing is made for a listener that has been stopped or started again, nor for a
                // client that has gone: a large answer for one that left would hold up every
                // answer queued behind it.
                if (generation == m_generation && !(gone && gone->load()))
                    deliver(connection, response->made(), stage);
            });
        },
        Qt::QueuedConnection);
}

void HTTPServer::deliver(quint64 connection, const std::optional<HTTPResponse>& response, Stage stage)
{
    QMetaObject::invokeMethod(
        m_listener,
        [listener = m_listener, connection, response, stage] {
            listener->deliver(connection, response, stage == Stage::head);
        },
        Qt::QueuedConnection);
}

namespace {

/// What was thrown is told in the log only: the caller learns that the request failed.
HTTPResponse internalError(const HTTPRequest& request, const QString& what)
{
    qCWarning(logAPI).noquote() << QStringLiteral("%1 %2 failed: %3").arg(request.method, request.path, what);
    return HTTPResponse::json(
        APIFault::Body{QStringLiteral("internal_error"), QStringLiteral("The request could not be completed."), 500},
        500);
}

} // namespace

std::optional<HTTPResponse> HTTPServer::answer(const HTTPRequest& request, quint64 generation, Stage stage)
{
    if (generation != m_generation)
        return std::nullopt;
    std::optional<HTTPResponse> response;
    // No exception may cross back over the event loop.
    try {
        response = run(request, stage);
    } catch (const APIFault& fault) {
        response = HTTPResponse::json(fault.body(), fault.status);
    } catch (const std::exception& error) {
        response = internalError(request, QString::fromUtf8(error.what()));
    } catch (...) {
        response = internalError(request, QStringLiteral("an unknown exception"));
    }
    // The handler itself may have stopped or restarted the server.
    if (generation != m_generation)
        response.reset();
    return response;
}

std::optional<HTTPResponse> HTTPServer::run(const HTTPRequest& request, Stage stage) const
{
    // Copies, since the handler or the screen may replace itself while it runs.
    if (stage == Stage::head) {
        const Screen screen = m_screen;
        return screen ? screen(request) : std::nullopt;
    }
    const Handler handler = m_handler;
    return handler ? handler(request) : placeholder();
}

QString HTTPServer::describe(QAbstractSocket::SocketError error, const QString& errorString, quint16 port)
{
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Linux would not let Quillbarrow listen on port %1. Ports below 1024 need privileges it does not have.")
            .arg(port);
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Port %1 is already in use by something else. Choose another.").arg(port);
    default:
        return QStringLiteral("The API server stopped: ") + errorString;
    }
}

bool HTTPServer::changesNothing(const HTTPRequest& request)
{
    return request.method == u"GET" || request.method == u"HEAD";
}

HTTPResponse HTTPServer::placeholder()
{
    return {503, {{QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=utf-8")}}, QByteArrayLiteral("No handler")};
}

} // namespace qb
