#pragma once

#include "api/http/HTTPConnection.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

class QTcpServer;

namespace qb {

/// The listening socket and its open connections, living on the server's queue.
/// `HTTPServer` drives it with queued calls and hears back through its signals.
class HTTPListener : public QObject {
    Q_OBJECT
public:
    /// Asks for the answer to a request of connection `id`, on behalf of the listener started
    /// as `generation`; the answer comes back through `deliver`. `gone` is set once the
    /// connection has finished.
    using Respond =
        std::function<void(const HTTPRequest&, quint64 generation, quint64 id, HTTPConnection::Gone gone)>;
    /// Asks about a request's head before its body is read, likewise.
    using Screen = std::function<void(const HTTPRequest& head, quint64 generation, quint64 id)>;

    struct Limits {
        /// From a connection's start to its end, less the time its answer took to be made. It is
        /// what ends idle and trickling clients.
        std::chrono::milliseconds deadline{15000};
        /// The most connections held at once, each a descriptor: the rest of the process's
        /// descriptors stay free for its files, its threads and the display. At this many a new
        /// client displaces the oldest lingering one (answered, only reading away what its client
        /// still sends), else the oldest whose client has stopped taking its answer, else refuses
        /// the oldest idle one (request not whole, nothing unread, quiet for a moment) with a 503
        /// that says when to try again, so neither a flood of idle connections nor clients that go
        /// on sending after their answer, or never read it, keep a real request out, and no request
        /// that has come goes without a word. Nothing: the server's share of the process's
        /// open-file limit.
        std::optional<qsizetype> connectionShare;
        /// How long after its answer a connection goes on reading away what the client sends,
        /// whatever the client goes on sending (a client still taking in the answer keeps it
        /// until then, within the deadline).
        std::chrono::milliseconds linger{2000};
    };

    HTTPListener(Respond respond, Screen screen, QObject* parent = nullptr);
    ~HTTPListener() override;

    /// Closes what is open, then listens on 127.0.0.1 at `port` (0 picks a free port).
    void listen(quint16 port, Limits limits, quint64 generation);
    /// Closes the listening socket and every open connection.
    void close();
    /// Hands connection `id` its answer (`head`: the screen's reply); nothing when it is gone.
    void deliver(quint64 id, const std::optional<HTTPResponse>& response, bool head);

Q_SIGNALS:
    void ready(quint64 generation, quint16 port);
    void failed(quint64 generation, const QString& message);

private:
    void accept();
    void acceptFailed();
    void forget(HTTPConnection* connection);
    /// A connection turned idle: accepting goes on if it had stopped for want of an idle one.
    void idle();
    /// Accepts again, after a connection ended or may make room, or the system had no
    /// descriptor to give.
    void resume();
    /// Makes room for one more connection: closes the oldest lingering one, else the oldest whose
    /// client does not take its answer; else refuses the oldest quiet idle one. False when none
    /// may go yet.
    bool shed();

    Respond m_respond;
    Screen m_screen;
    QTcpServer* m_server = nullptr;
    /// Tries accepting again a while after the system had no descriptor left to give, or after
    /// none of the connections could make room.
    QTimer* m_retry = nullptr;
    QHash<HTTPConnection*, quint64> m_connections;
    /// By id, which is by age: the oldest first.
    std::map<quint64, HTTPConnection*> m_byId;
    /// The log has said that connections are being displaced.
    bool m_toldShedding = false;
    bool m_accepting = false;
    /// Accepting stopped at the share with no connection idle.
    bool m_full = false;
    /// Never reused, so an answer can never reach a later connection.
    quint64 m_lastId = 0;
    Limits m_limits;
    quint64 m_generation = 0;
};

} // namespace qb
