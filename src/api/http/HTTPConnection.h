#pragma once

#include "api/http/HTTPRequestParser.h"
#include "api/http/HTTPResponse.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace qb {

/// One accepted loopback connection on the server's queue: reads one request, hands it on
/// to be answered, sends the answer when it comes back and closes. It finishes exactly once.
///
/// After the answer it shuts its sending side and reads away whatever the client still sends
/// (a body it refused, a request behind the first), until the client closes: closing over unread
/// bytes would reset the connection and cut the answer. That is for the client's sake only, so it
/// is bounded in bytes and in time from the answer, however the client goes on sending, and such
/// a connection is the first to make room for a newcomer; one whose client has stopped taking its
/// answer is the next.
///
/// Handing on does not wait: the queue goes on serving the other connections while the
/// request is answered elsewhere, and the answer arrives through `answer`.
class HTTPConnection : public QObject {
    Q_OBJECT
public:
    /// Set once the connection has finished: whoever is still making its answer may stop.
    using Gone = std::shared_ptr<const std::atomic<bool>>;
    /// Asks for the answer to a whole request; it arrives through `answer`.
    using Respond = std::function<void(const HTTPRequest&, Gone gone)>;
    /// Asks whether a request whose head is complete, while its body is still to come, is
    /// to be refused at once; the reply arrives through `screened`.
    using Screen = std::function<void(const HTTPRequest& head)>;

    /// Takes ownership of `socket`. The deadline counts from `start()` and covers the client's
    /// own part of the exchange, sending its request and taking the answer, so a client that
    /// sends slowly or not at all is closed when it passes. The time its answer takes to be made
    /// is not counted: it is not the client's doing. `linger` is how long after its answer the
    /// connection goes on reading away what the client sends. `screen` may be empty.
    HTTPConnection(QTcpSocket* socket, Respond respond, Screen screen, std::chrono::milliseconds deadline,
                   std::chrono::milliseconds linger, QObject* parent = nullptr);

    void start();
    /// Drops the connection without an answer.
    void close();
    [[nodiscard]] bool isFinished() const { return m_isFinished; }
    /// Open, its request not yet whole, and nothing it sent left unread: closing it now
    /// answers no one and ends it plainly, never with a reset.
    [[nodiscard]] bool isIdle() const;
    /// Answered, the client has every byte of its answer, and what it still sends is only read
    /// away: closing it now costs the client nothing it asked for.
    [[nodiscard]] bool isLingering() const;
    /// Answered, and its client has taken none of the rest of the answer for a while: what is
    /// left of it is kept only for a client that does not want it now.
    [[nodiscard]] bool isUntaken();
    /// Idle, and nothing has come from the client for a while: a request crossing on its way in
    /// is unlikely, and if one does it still learns why it is refused.
    [[nodiscard]] bool isQuiet() const;
    /// Refuses to serve the client to make room: answers 503 with Retry-After, whatever part of a
    /// request has come, and closes. A client whose request crosses the refusal reads it.
    void refuse();

    /// The answer to the request handed on: sent, then the connection closes; nothing means
    /// close without answering.
    void answer(const std::optional<HTTPResponse>& response);
    /// The screen's reply: a refusal is sent at once and the body never read; nothing lets
    /// the reading go on.
    void screened(const std::optional<HTTPResponse>& refusal);

Q_SIGNALS:
    /// Emitted once, when the connection is done for whatever reason.
    void finished(qb::HTTPConnection* connection);
    /// It holds nothing a client is owed: everything the client sent so far is read and its
    /// request is not yet whole (idle), or its answer is out (lingering). It may make room for a
    /// newcomer.
    void waiting(qb::HTTPConnection* connection);

private:
    void receive();
    void holdReading(char last);
    void send(const HTTPResponse& response);
    /// Hands the socket the next piece of the body once it has little left to write, and
    /// lingers once the socket has written the last.
    void sendMore();
    /// Every byte of the answer is with the system: ends the sending side and reads away what
    /// the client still sends until it closes its end, so that the close resets nothing.
    void linger();
    /// Reads away what arrived while lingering.
    void drain();
    /// The time for lingering is over: closes once the answer has reached the client.
    void lingered();
    /// Lingering: the client has acknowledged every byte of the answer.
    [[nodiscard]] bool isDelivered() const;
    void finish();
    /// The client has taken some more of its answer since it was last looked at.
    void noteTaking();
    /// What of the answer has not reached the client: not handed to the socket, in Qt's buffer
    /// or unacknowledged by the client.
    [[nodiscard]] qint64 untaken() const;
    /// While the answer is being made: closes the connection once the client has gone, so the
    /// work for it can be dropped.
    void watchPeer();

    QTcpSocket* m_socket;
    Respond m_respond;
    Screen m_screen;
    HTTPRequestParser m_parser;
    QTimer m_deadline;
    /// What was left of the deadline when the request was handed on.
    std::chrono::milliseconds m_deadlineLeft{0};
    QTimer m_watch;
    /// The start of every answer, sent early to learn whether a client that finished sending
    /// is still there to read.
    bool m_sentProbe = false;
    std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
    /// The whole request has been handed on, or a refusal sent: nothing more is read.
    bool m_doneReading = false;
    bool m_answered = false;
    bool m_screened = false;
    /// The body being sent, and how much of it the socket has been handed.
    QByteArray m_unsent;
    qsizetype m_sentBytes = 0;
    /// The answer is out and the sending side shut: whatever arrives now is read and dropped.
    bool m_lingering = false;
    /// How much has been read away while lingering.
    qint64 m_drained = 0;
    /// Started once, with the lingering: nothing the client sends starts it again.
    QTimer m_linger;
    bool m_isFinished = false;
    /// When the client last sent something, or connected.
    std::chrono::steady_clock::time_point m_heard;
    /// How much of the answer the client had not taken when last looked at, and when that last
    /// went down.
    qint64 m_untaken = 0;
    std::chrono::steady_clock::time_point m_tookAt;
};

} // namespace qb
