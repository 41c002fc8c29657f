#include "api/HTTPListener.h"

#include "api/HTTPServer.h"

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
    // One at a time, so that no accepted socket waits unread beyond the cap.
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &HTTPListener::accept);
    Q_EMIT ready(generation, m_server->serverPort());
}

void HTTPListener::close()
{
    delete m_server;
    m_server = nullptr;
    const QSet<HTTPConnection*> open = std::exchange(m_connections, {});
    for (HTTPConnection* connection : open) {
        disconnect(connection, nullptr, this, nullptr);
        connection->close();
        connection->deleteLater();
    }
}

void HTTPListener::accept()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (m_connections.size() >= m_limits.maxConnections) {
            // Accepted in the same batch as the one that reached the cap.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const quint64 generation = m_generation;
        auto* connection = new HTTPConnection(
            socket, [this, generation](const HTTPRequest& request) { return m_respond(request, generation); },
            [this, generation](const HTTPRequest& head) { return m_screen(head, generation); }, m_limits.deadline, this);
        m_connections.insert(connection);
        connect(connection, &HTTPConnection::finished, this, &HTTPListener::forget);
        connection->start();
    }
    // At the cap, further clients wait in the system's backlog until a connection ends.
    if (m_server && m_connections.size() >= m_limits.maxConnections)
        m_server->pauseAccepting();
}

void HTTPListener::forget(HTTPConnection* connection)
{
    m_connections.remove(connection);
    connection->deleteLater();
    if (m_server && m_connections.size() < m_limits.maxConnections)
        m_server->resumeAccepting();
}

} // namespace qb
