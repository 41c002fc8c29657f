#pragma once

#include "api/HTTPConnection.h"

#include <QObject>
#include <QSet>

#include <chrono>
#include <cstdint>

class QTcpServer;

namespace qb {

/// The listening socket and its open connections, living on the server's queue.
/// `HTTPServer` drives it with queued calls and hears back through its signals.
class HTTPListener : public QObject {
    Q_OBJECT
public:
    /// Answers a request on behalf of the listener started as `generation`.
    using Respond = std::function<std::optional<HTTPResponse>(const HTTPRequest&, quint64 generation)>;
    /// Looks at a request's head before its body is read, for the listener started as `generation`.
    using Screen = std::function<std::optional<HTTPResponse>(const HTTPRequest& head, quint64 generation)>;

    struct Limits {
        /// From a connection's start to its end, answer included.
        std::chrono::milliseconds deadline{15000};
        /// Beyond this many open connections no new one is accepted until one ends, so
        /// clients cannot make the server hold more than this many request bodies.
        int maxConnections = 16;
    };

    HTTPListener(Respond respond, Screen screen, QObject* parent = nullptr);
    ~HTTPListener() override;

    /// Closes what is open, then listens on 127.0.0.1 at `port` (0 picks a free port).
    void listen(quint16 port, Limits limits, quint64 generation);
    /// Closes the listening socket and every open connection.
    void close();

Q_SIGNALS:
    void ready(quint64 generation, quint16 port);
    void failed(quint64 generation, const QString& message);

private:
    void accept();
    void forget(HTTPConnection* connection);

    Respond m_respond;
    Screen m_screen;
    QTcpServer* m_server = nullptr;
    QSet<HTTPConnection*> m_connections;
    Limits m_limits;
    quint64 m_generation = 0;
};

} // namespace qb
