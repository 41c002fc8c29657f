#include "api/http/HTTPListener.h"

#include "api/http/HTTPServer.h"

#include <QTcpServer>
#include <QTcpSocket>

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
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_server)
            m_server->resumeAccepting();
    });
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
    // Every connection is taken as it comes: an idle one costs a socket and a timer, and its
    // deadline ends it, so it never keeps another client waiting.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        const quint64 generation = m_generation;
        const quint64 id = ++m_lastId;
        auto* connection = new HTTPConnection(
            socket, [this, generation, id](const HTTPRequest& request) { m_respond(request, generation, id); },
            [this, generation, id](const HTTPRequest& head) { m_screen(head, generation, id); }, m_limits.deadline,
            this);
        m_connections.insert(connection, id);
        m_byId.insert(id, connection);
        connect(connection, &HTTPConnection::finished, this, &HTTPListener::forget);
        connection->start();
    }
}

void HTTPListener::deliver(quint64 id, const std::optional<HTTPResponse>& response, bool head)
{
    HTTPConnection* connection = m_byId.value(id);
    if (!connection)
        return;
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
    m_byId.remove(m_connections.take(connection));
    connection->deleteLater();
    if (m_server && m_retry->isActive()) {
        m_retry->stop();
        m_server->resumeAccepting();
    }
}

} // namespace qb
