#include "api/http/HTTPConnection.h"

#include "api/APIFault.h"

#include <QTcpSocket>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace qb {

namespace {
constexpr qint64 chunkBytes = 65536;
// What an answer's body is handed to the socket in: a turn of the server's queue writes at most
// two pieces of one answer before the other connections have their turn. As much as the
// system's largest send buffer, so a turn can fill it, and a write takes a few milliseconds.
constexpr qsizetype pieceBytes = qsizetype(4) << 20;
// How often a connection whose answer is being made looks whether its client is still there.
constexpr std::chrono::milliseconds watchEvery{50};
// Once the answer is out, how much of what the client still sends is read and dropped: a client
// that sent a body the server refused, or a second request behind the first, has that much room
// (and the listener's time for lingering) to finish and read its answer.
constexpr qint64 lingerBytes = qint64(32) << 20;
// How often a connection whose time for lingering is over looks whether its answer has reached
// the client yet.
constexpr std::chrono::milliseconds deliveredEvery{100};
// What a close while lingering reads away first, of what the system holds unread.
constexpr qsizetype lastDrainBytes = qsizetype(1) << 20;
// How long an idle connection must have heard nothing from its client before it is refused to
// make room: a client that has just connected, or sent part of its request, is most likely
// sending the rest, and a short wait for a place costs less than a refusal.
constexpr std::chrono::milliseconds quietAfter{100};
// How long a client must have taken nothing more of its answer before what is left of it is
// given up to make room: one reading an answer takes some of it far more often than this.
constexpr std::chrono::milliseconds untakenAfter{250};
// How every answer starts, whatever its status.
constexpr char answerStart[] = "HTTP/1.1 ";
constexpr qsizetype answerStartBytes = sizeof answerStart - 1;
} // namespace

HTTPConnection::HTTPConnection(QTcpSocket* socket, Respond respond, Screen screen, std::chrono::milliseconds deadline,
                               std::chrono::milliseconds linger, QObject* parent)
    : QObject(parent), m_socket(socket), m_respond(std::move(respond)), m_screen(std::move(screen))
{
    m_socket->setParent(this);
    // Qt buffers at most one chunk of its own, so a fast sender cannot grow memory past
    // what the parser's limits allow.
    m_socket->setReadBufferSize(chunkBytes);
    // The answer goes out whole at once: never held back waiting for an acknowledgement.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadline);
    connect(&m_deadline, &QTimer::timeout, this, &HTTPConnection::close);
    m_watch.setInterval(watchEvery);
    connect(&m_watch, &QTimer::timeout, this, &HTTPConnection::watchPeer);
    m_linger.setSingleShot(true);
    m_linger.setInterval(linger);
    connect(&m_linger, &QTimer::timeout, this, &HTTPConnection::lingered);
}

void HTTPConnection::start()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &HTTPConnection::receive);
    // The peer went away, or the answer has been flushed and the socket closed.
    connect(m_socket, &QTcpSocket::disconnected, this, &HTTPConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer's end of sending is read as "no whole request came": the socket closes
        // itself after flushing any answer already written.
        if (error != QAbstractSocket::RemoteHostClosedError)
            close();
    });
    m_deadline.start();
    m_heard = std::chrono::steady_clock::now();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        finish();
    else if (m_socket->bytesAvailable() > 0)
        receive();
}

void HTTPConnection::receive()
{
    if (m_lingering) {
        drain();
        return;
    }
    while (!m_isFinished && !m_doneReading && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(chunkBytes);
        if (chunk.isEmpty())
            break;
        m_heard = std::chrono::steady_clock::now();
        m_parser.buffer.append(chunk);
        const HTTPRequestParser::Outcome outcome = m_parser.parse();
        if (const auto* request = std::get_if<HTTPRequest>(&outcome)) {
            m_doneReading = true;
            holdReading(chunk.back());
            // Waiting for the answer is not the client's slowness: the deadline stands still.
            m_deadlineLeft = std::max(std::chrono::milliseconds(0),
                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                          m_deadline.remainingTimeAsDuration()));
            m_deadline.stop();
            m_watch.start();
            m_respond(*request, m_gone);
        } else if (const auto* failure = std::get_if<HTTPRequestParser::Failure>(&outcome)) {
            m_doneReading = true;
            send(HTTPResponse::json(APIFault::Body{QStringLiteral("bad_request"), failure->message, failure->status},
                                    failure->status));
        } else if (m_screen && !m_screened) {
            // Once per request, as soon as the head is whole: a refusal then costs no body.
            if (std::optional<HTTPRequest> head = m_parser.head()) {
                m_screened = true;
                m_screen(*head);
            }
        }
    }
    if (isIdle())
        Q_EMIT waiting(this);
}

void HTTPConnection::holdReading(char last)
{
    // While the answer is on its way the socket must not read on: meeting the end of a client
    // that stopped sending after its request would close it before the answer is written. A
    // socket whose buffer is full reads nothing more, so one byte goes back into a buffer of
    // one byte.
    m_socket->ungetChar(last);
    m_socket->setReadBufferSize(1);
}

void HTTPConnection::answer(const std::optional<HTTPResponse>& response)
{
    if (m_isFinished || m_answered)
        return;
    m_watch.stop();
    if (m_doneReading && !m_deadline.isActive())
        m_deadline.start(m_deadlineLeft);
    if (response)
        send(*response);
    else
        close();
}

void HTTPConnection::screened(const std::optional<HTTPResponse>& refusal)
{
    // A refusal that comes after the whole request was handed on is the answer's to give.
    if (!refusal || m_isFinished || m_answered || m_doneReading)
        return;
    m_doneReading = true;
    send(*refusal);
}

void HTTPConnection::send(const HTTPResponse& response)
{
    m_answered = true;
    m_untaken = std::numeric_limits<qint64>::max();
    m_tookAt = std::chrono::steady_clock::now();
    HTTPResponse made = response.made();
    // No answer to HEAD carries a body, whatever its status, an error's included: the client
    // reads none, and would take one for the start of whatever came next.
    if (m_parser.method() == u"HEAD")
        made = made.withoutBody();
    // The head is what a HEAD request would have been sent; the body follows it uncopied, a
    // piece at a time as the socket takes them, so a large answer is never joined to its head
    // in a copy of its own, nor written whole in one turn while the other connections wait.
    const QByteArray head = made.withoutBody().data();
    m_socket->write(m_sentProbe && head.startsWith(answerStart) ? head.mid(answerStartBytes) : head);
    m_unsent = made.body;
    // Queued: the next piece is handed over on a turn of its own, never within the socket's
    // own write loop, which would then go on until the body is all out.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HTTPConnection::sendMore, Qt::QueuedConnection);
    sendMore();
}

void HTTPConnection::sendMore()
{
    if (m_isFinished || m_lingering)
        return;
    noteTaking();
    while (m_sentBytes < m_unsent.size() && m_socket->bytesToWrite() < pieceBytes) {
        const qsizetype piece = std::min(pieceBytes, m_unsent.size() - m_sentBytes);
        m_socket->write(m_unsent.constData() + m_sentBytes, piece);
        m_sentBytes += piece;
    }
    // Out now rather than on the next turn of the queue: at most the head and two pieces.
    m_socket->flush();
    if (m_sentBytes < m_unsent.size())
        return;
    m_unsent = {};
    m_sentBytes = 0;
    // The socket still writing: the next `bytesWritten` comes back here.
    if (m_socket->bytesToWrite() > 0)
        return;
    linger();
}

void HTTPConnection::linger()
{
    // Closing a socket that holds bytes it has not read resets the connection, and a reset
    // throws away the part of the answer the system has not delivered yet: the client would
    // lose the end of a large answer to a request it sent behind the first, or its 413 to the
    // rest of the body it was still sending. So the sending side alone is shut, which tells the
    // client the answer is complete, and what the client still sends is read away until it
    // closes its end; `disconnected` then finishes the connection.
    m_lingering = true;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_socket->setReadBufferSize(chunkBytes);
    // Counted from the answer, never from the client's last byte: a client that goes on sending
    // would otherwise hold the connection until its deadline.
    m_linger.start();
    drain();
    if (!m_isFinished)
        Q_EMIT waiting(this);
}

void HTTPConnection::drain()
{
    qint64 read = 0;
    while (!m_isFinished && m_socket->bytesAvailable() > 0) {
        const qint64 chunk = m_socket->read(chunkBytes).size();
        if (chunk == 0)
            break;
        read += chunk;
    }
    if (read == 0 || m_isFinished)
        return;
    m_drained += read;
    if (m_drained > lingerBytes)
        close();
}

void HTTPConnection::lingered()
{
    if (m_isFinished)
        return;
    noteTaking();
    // A client still taking in the answer may yet send: the connection stays until the client
    // has every byte of it, or its deadline passes.
    if (!isDelivered()) {
        m_linger.start(deliveredEvery);
        return;
    }
    close();
}

bool HTTPConnection::isIdle() const
{
    if (m_isFinished || m_doneReading || m_socket->bytesAvailable() > 0)
        return false;
    // Bytes the system holds for us that Qt has not read yet: closing over them would reset.
    int unread = 0;
    return ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0;
}

bool HTTPConnection::isLingering() const
{
    return !m_isFinished && m_lingering && isDelivered();
}

bool HTTPConnection::isUntaken()
{
    if (m_isFinished || !m_answered || isLingering())
        return false;
    noteTaking();
    // Once the sending side is shut, the end of sending waits in the system as one place of its own.
    return untaken() > (m_lingering ? 1 : 0) && std::chrono::steady_clock::now() - m_tookAt >= untakenAfter;
}

bool HTTPConnection::isQuiet() const
{
    return isIdle() && std::chrono::steady_clock::now() - m_heard >= quietAfter;
}

void HTTPConnection::refuse()
{
    if (m_isFinished || m_answered)
        return;
    m_doneReading = true;
    m_answered = true;
    HTTPResponse busy = HTTPResponse::json(
        APIFault::Body{QStringLiteral("unavailable"),
                       QStringLiteral("The API has as many connections open as it can keep. Send the request again in a moment."),
                       503},
        503);
    busy.headers.emplace(QStringLiteral("Retry-After"), QStringLiteral("1"));
    if (m_parser.method() == u"HEAD")
        busy = busy.withoutBody();
    // A few hundred bytes, which the system takes whole at once: they reach the client after the
    // close, ahead of its end.
    m_socket->write(busy.data());
    m_socket->flush();
    close();
}

void HTTPConnection::noteTaking()
{
    const qint64 left = untaken();
    if (left < m_untaken) {
        m_untaken = left;
        m_tookAt = std::chrono::steady_clock::now();
    }
}

qint64 HTTPConnection::untaken() const
{
    int unacknowledged = 0;
    if (::ioctl(int(m_socket->socketDescriptor()), TIOCOUTQ, &unacknowledged) != 0)
        unacknowledged = 0;
    return (m_unsent.size() - m_sentBytes) + m_socket->bytesToWrite() + unacknowledged;
}

bool HTTPConnection::isDelivered() const
{
    // What the system holds unacknowledged counts the end of sending too, as one place of its
    // own after the answer's last byte: it may wait for the client's next packet to be
    // acknowledged, and is no part of the answer.
    int unacknowledged = 0;
    return ::ioctl(int(m_socket->socketDescriptor()), TIOCOUTQ, &unacknowledged) == 0 && unacknowledged <= 1;
}

void HTTPConnection::watchPeer()
{
    if (m_isFinished || m_answered) {
        m_watch.stop();
        return;
    }
    const int descriptor = int(m_socket->socketDescriptor());
    pollfd peer{descriptor, POLLRDHUP, 0};
    if (::poll(&peer, 1, 0) != 1)
        return;
    const auto gone = [&] { return (peer.revents & (POLLHUP | POLLERR)) != 0; };
    if (!gone() && (peer.revents & POLLRDHUP) && !m_sentProbe) {
        // The client has finished sending: it either waits for its answer or has closed. Only
        // the start of the answer, which it would get anyway, tells the two apart: a closed end
        // refuses it at once.
        m_sentProbe = true;
        if (::send(descriptor, answerStart, answerStartBytes, MSG_NOSIGNAL | MSG_DONTWAIT) != answerStartBytes) {
            close();
            return;
        }
        peer.revents = 0;
        if (::poll(&peer, 1, 0) < 0)
            return;
    }
    if (gone())
        close();
}

void HTTPConnection::close()
{
    if (m_isFinished)
        return;
    // What came since the last read would turn the close into a reset, and with it the end of an
    // answer or a refusal still on its way.
    const int descriptor = int(m_socket->socketDescriptor());
    QByteArray sink(chunkBytes, Qt::Uninitialized);
    for (qsizetype drained = 0; drained < lastDrainBytes;) {
        const ssize_t got = ::recv(descriptor, sink.data(), std::size_t(sink.size()), MSG_DONTWAIT);
        if (got <= 0)
            break;
        drained += got;
    }
    // Marked first: whoever waits to learn the client has gone knows it as soon as the socket is.
    m_gone->store(true);
    m_socket->abort();
    finish();
}

void HTTPConnection::finish()
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    m_gone->store(true);
    m_deadline.stop();
    m_watch.stop();
    m_linger.stop();
    Q_EMIT finished(this);
}

} // namespace qb
