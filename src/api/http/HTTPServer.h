#pragma once

#include "api/http/HTTPListener.h"
#include "api/http/HTTPRequest.h"
#include "api/http/HTTPResponse.h"
#include "util/SerialQueue.h"

#include <QAbstractSocket>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

/// The loopback HTTP/1.1 server: listens on 127.0.0.1 only, reads one request per
/// connection on its own serial queue (a named thread), has the handler answer it on the
/// thread that owns the server, writes the answer and closes once the client has taken it.
///
/// Requests are answered one at a time, in the order they became whole, on the owner thread;
/// meanwhile the queue goes on accepting and reading, so the two threads work side by side
/// rather than waiting on each other for every request. An answer the handler leaves to be
/// made (`HTTPResponse::jsonLater`) is encoded on a third thread, so neither the owner thread
/// nor the other connections wait for a large one; it is not made once its client has gone.
/// The handler runs for every whole request that may change something, even one whose client
/// has gone, and whatever it did is answered to a client still there however long the answers
/// queued ahead take; a request that only reads (GET or HEAD, or as the owner decides) whose
/// client has gone by its turn is dropped unanswered.
/// `start` and `stop` return at once; the outcome of a start arrives through `onReady` or
/// `onFailure`, both called on the owner thread.
class HTTPServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HTTPResponse(const HTTPRequest&)>;
    /// Answers a refusal for a head whose body need not be read, or nothing.
    using Screen = std::function<std::optional<HTTPResponse>(const HTTPRequest& head)>;
    using Limits = HTTPListener::Limits;

    explicit HTTPServer(QObject* parent = nullptr);
    ~HTTPServer() override;

    /// Answers every request, on the owner thread. Until one is set, the placeholder
    /// answers 503 "No handler".
    void setHandler(Handler handler);
    /// Looks at a request on the owner thread as soon as its head is complete, if its body is
    /// still to come: an answer is sent at once and the body is never read; nothing lets the
    /// reading go on. Lets a refusal that needs only the head cost no body.
    void setScreen(Screen screen);
    /// Decides, on the owner thread, whether a request whose client has gone may go unanswered
    /// because it would change nothing. Until one is set, GET and HEAD (`changesNothing`).
    void setChangesNothing(std::function<bool(const HTTPRequest&)> changesNothing);
    /// Called with the port once the listener is ready.
    std::function<void(quint16)> onReady;
    /// Called with a message for the user once the listener has failed and the server has
    /// stopped itself.
    std::function<void(const QString&)> onFailure;

    /// Takes effect at the next start.
    void setLimits(Limits limits) { m_limits = limits; }

    /// Stops, then listens on 127.0.0.1 at `port`; 0 picks a free port, reported to `onReady`.
    void start(quint16 port);
    /// Closes the listener and every open connection; safe when already stopped.
    void stop();

    /// The port started on (the actual one once ready); nothing when stopped.
    [[nodiscard]] std::optional<quint16> port() const { return m_port; }
    /// Whether a listener exists (starting or ready).
    [[nodiscard]] bool hasListener() const { return m_port.has_value(); }

    /// The message for a listener that could not listen on `port`.
    [[nodiscard]] static QString describe(QAbstractSocket::SocketError error, const QString& errorString, quint16 port);
    /// The answer while no handler is set.
    [[nodiscard]] static HTTPResponse placeholder();
    /// Whether the request only reads (GET and HEAD, which the API keeps free of effects), so
    /// that it may go unanswered once its client has gone.
    [[nodiscard]] static bool changesNothing(const HTTPRequest& request);

private:
    /// How much of the request has arrived when the owner thread is asked.
    enum class Stage { head, whole };

    /// On the server's queue: has the owner thread answer, and the answer sent back.
    void respond(const HTTPRequest& request, quint64 generation, quint64 connection, Stage stage,
                 HTTPConnection::Gone gone = nullptr);
    [[nodiscard]] std::optional<HTTPResponse> answer(const HTTPRequest& request, quint64 generation, Stage stage);
    [[nodiscard]] std::optional<HTTPResponse> run(const HTTPRequest& request, Stage stage) const;
    void listenerReady(quint64 generation, quint16 port);
    void listenerFailed(quint64 generation, const QString& message);

    /// Hands the answer to the connection, on the server's queue.
    void deliver(quint64 connection, const std::optional<HTTPResponse>& response, Stage stage);

    Handler m_handler;
    Screen m_screen;
    std::function<bool(const HTTPRequest&)> m_changesNothing;
    Limits m_limits;
    std::optional<quint16> m_port;
    /// Read by the encoding queue to drop answers no connection will take.
    std::atomic<quint64> m_generation = 0;

    QThread m_thread;
    HTTPListener* m_listener;
    /// Makes the deferred answers, one at a time.
    std::unique_ptr<SerialQueue> m_encoding;
};

} // namespace qb
