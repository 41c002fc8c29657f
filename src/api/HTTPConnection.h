#pragma once

#include "api/HTTPRequestParser.h"
#include "api/HTTPResponse.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace qb {

/// One accepted loopback connection on the server's queue: reads one request, has it
/// answered, sends the answer and closes. It finishes exactly once.
class HTTPConnection : public QObject {
    Q_OBJECT
public:
    /// Answers a request, waiting as long as that takes; nothing means close without answering.
    using Respond = std::function<std::optional<HTTPResponse>(const HTTPRequest&)>;
    /// Looks at a request whose head is complete while its body is still to come: an answer
    /// is sent at once and the body is never read; nothing lets the reading go on.
    using Screen = std::function<std::optional<HTTPResponse>(const HTTPRequest& head)>;

    /// Takes ownership of `socket`. The deadline counts from `start()` and covers the whole
    /// exchange, so a client that sends slowly or not at all is closed when it passes.
    /// `screen` may be empty.
    HTTPConnection(QTcpSocket* socket, Respond respond, Screen screen, std::chrono::milliseconds deadline,
                   QObject* parent = nullptr);

    void start();
    /// Drops the connection without an answer.
    void close();
    [[nodiscard]] bool isFinished() const { return m_isFinished; }

Q_SIGNALS:
    /// Emitted once, when the connection is done for whatever reason.
    void finished(qb::HTTPConnection* connection);

private:
    void receive();
    void screen();
    void send(const HTTPResponse& response);
    void finish();

    QTcpSocket* m_socket;
    Respond m_respond;
    Screen m_screen;
    HTTPRequestParser m_parser;
    QTimer m_deadline;
    bool m_answered = false;
    bool m_screened = false;
    bool m_isFinished = false;
};

} // namespace qb
