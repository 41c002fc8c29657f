#include "api/http/HTTPListener.h"

#include "api/http/HTTPServer.h"

#include <QScopedValueRollback>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace qb {

namespace {
// As many as the system keeps waiting (net.core.somaxconn caps it): a burst of clients is
// queued by the kernel, never refused or made to retry.
constexpr int backlog = 4096;
constexpr std::chrono::milliseconds retryAfter{50};
} // namespace

HTTPListener::HTTPListener(Respond respond, Screen screen, QObject* parent)
    : QObject(parent), m_respond(std::move(respond)), m_screen(std::move(screen)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(retryAfter);
    connect(m_retry, &QTimer::timeout, this, &HTTPListener::resume);
}

HTTPListener::~HTTPListener() { close(); }

void HTTPListener::listen(quint16 port, Limits limits, quint64 generation)
{
    close();
    m_limits = limits;
    m_generation = generation;
    m_server = new QTcpServer(this);
    m_server->setListenBacklogSize(backlog);
    // Loopback only: nothing off this machine may reach the API.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        const QString message = HTTPServer::describe(m_server->serverError(), m_server->errorString(), port);
        delete m_server;
        m_server = nullptr;
        Q_EMIT failed(generation, message);
        return;
    }
    connect(m_server, &QTcpServer::newConnection, this, &HTTPListener::accept);
    connect(m_server, &QTcpServer::acceptError, this, &HTTPListener::acceptFailed);
    Q_EMIT ready(generation, m_server->serverPort());
}

void HTTPListener::close()
{
    m_retry->stop();
    m_full = false;
    delete m_server;
    m_server = nullptr;
    const QHash<HTTPConnection*, quint64> open = std::exchange(m_connections, {});
    m_byId.clear();
    for (HTTPConnection* connection : open.keys()) {
        disconnect(connection, nullptr, this, nullptr);
        connection->close();
        connection->deleteLater();
    }
}

void HTTPListener::accept()
{
    // Every connection is taken as it comes, up to the listener's share of descriptors: an
    // idle one costs a socket and a timer, and its deadline ends it. Past the share one kept
    // only for its client's sake, else the oldest quiet idle one makes room, so the process never
    // runs out of descriptors and a client with a request never waits long behind clients that
    // send nothing or take nothing.
    const QScopedValueRollback accepting(m_accepting, true);
    while (m_server && m_server->hasPendingConnections()) {
        if (qsizetype(m_connections.size()) >= m_limits.connectionShare.value_or(0) && !shed()) {
            // No open connection may make room yet (a burst's requests still on their way, or
            // every one being answered): the newcomers wait in the system's backlog until one of
            // them is read and found waiting, or ends, or time alone lets one go (a client
            // quiet, or no longer taking its answer), which is looked at again shortly.
            m_server->pauseAccepting();
            m_full = true;
            m_retry->start();
            return;
        }
        QTcpSocket* socket = m_server->nextPendingConnection();
        const quint64 generation = m_generation;
        const quint64 id = ++m_lastId;
        auto* connection = new HTTPConnection(
            socket, [this, generation, id](const HTTPRequest& request, HTTPConnection::Gone gone) {
                m_respond(request, generation, id, std::move(gone));
            },
            [this, generation, id](const HTTPRequest& head) { m_screen(head, generation, id); }, m_limits.deadline,
            m_limits.linger, this);
        m_connections.insert(connection, id);
        m_byId.emplace(id, connection);
        connect(connection, &HTTPConnection::finished, this, &HTTPListener::forget);
        connect(connection, &HTTPConnection::waiting, this, &HTTPListener::idle);
        connection->start();
    }
}

bool HTTPListener::shed()
{
    // What is kept only for a client that has its answer goes first, then what is left of an
    // answer its client does not take; a client still waiting for its request to be read has
    // asked for nothing yet, but may, so it is refused with a word rather than dropped, and only
    // once it has been quiet for a moment: in a burst its request is most likely on its way.
    const auto oldest = [this](auto test) {
        return std::find_if(m_byId.begin(), m_byId.end(), [&](const auto& open) { return test(*open.second); });
    };
    auto found = oldest([](HTTPConnection& open) { return open.isLingering(); });
    if (found == m_byId.end())
        found = oldest([](HTTPConnection& open) { return open.isUntaken(); });
    const bool refused = found == m_byId.end();
    if (refused)
        found = oldest([](const HTTPConnection& open) { return open.isQuiet(); });
    if (found == m_byId.end())
        return false;
    if (!std::exchange(m_toldShedding, true))
        qWarning().noquote() << QStringLiteral(
                                    "Quillbarrow: the API has %1 connections open, as many as it keeps; from now on "
                                    "one already answered, or else the oldest that is still waiting for its request, told to "
                                    "try again, makes room for each new one.")
                                    .arg(m_connections.size());
    // Either finishes it, which takes it out of both tables.
    if (refused)
        found->second->refuse();
    else
        found->second->close();
    return true;
}

void HTTPListener::deliver(quint64 id, const std::optional<HTTPResponse>& response, bool head)
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        return;
    HTTPConnection* connection = found->second;
    if (head)
        connection->screened(response);
    else
        connection->answer(response);
}

void HTTPListener::acceptFailed()
{
    // Out of descriptors (or memory): Qt has paused accepting. The clients wait in the
    // system's backlog, unrefused, until a connection ends or a little time has passed.
    if (m_server && !m_retry->isActive())
        m_retry->start();
}

void HTTPListener::forget(HTTPConnection* connection)
{
    m_byId.erase(m_connections.take(connection));
    connection->deleteLater();
    resume();
}

void HTTPListener::idle()
{
    if (m_full)
        resume();
}

void HTTPListener::resume()
{
    // Within `accept` (a connection shed to make room) the loop there goes on by itself.
    if (!m_server || m_accepting)
        return;
    m_retry->stop();
    m_full = false;
    m_server->resumeAccepting();
    // Clients taken from the system while accepting was paused at the share.
    if (m_server->hasPendingConnections())
        accept();
}

} // namespace qb
