#include "api/http/HTTPListener.h"

#include "api/http/HTTPServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qb {

HTTPListener::HTTPListener(Respond respond, Screen screen, QObject* parent)
    : QObject(parent), m_respond(std::move(respond)), m_screen(std::move(screen))
{
}

HTTPListener::~HTTPListener() { close(); }

void HTTPListener::listen(quint16 port, Limits limits, quint64 generation)
{
    close();
    m_limits = limits;
    m_generation = generation;
    m_server = new QTcpServer(this);
    // Loopback only: nothing off this machine may reach the API.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        const QString message = HTTPServer::describe(m_server->serverError(), m_server->errorString(), port);
        delete m_server;
        m_server = nullptr;
        Q_EMIT failed(generation, message);
        return;
    }
    // Qt accepts from the system's backlog only while fewer than this many connections wait
    // to be taken, so past the cap all but one of the clients stay in the backlog.
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &HTTPListener::accept);
    Q_EMIT ready(generation, m_server->serverPort());
}

void HTTPListener::close()
{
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
    // At the cap a new connection is not taken: it waits, answered later, in Qt's one pending
    // place and behind it in the system's backlog, where Qt leaves the rest while its pending
    // place is full.
    while (m_server && m_connections.size() < m_limits.maxConnections && m_server->hasPendingConnections()) {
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

void HTTPListener::forget(HTTPConnection* connection)
{
    m_byId.remove(m_connections.take(connection));
    connection->deleteLater();
    // Taking the waiting one also lets Qt accept from the backlog again.
    accept();
}

} // namespace qb
