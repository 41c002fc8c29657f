#pragma once

#include "api/APIKeyStore.h"
#include "api/APIRouter.h"
#include "api/http/HTTPServer.h"
#include "models/Settings.h"
#include "platform/Notices.h"
#include "store/AppState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

/// Keeps the local API in step with the API settings for the whole run: listens on the
/// loopback port while the API is on, moves with the port, stops when it is switched off, and
/// makes a key when it is switched on without one. Main thread only.
class APIServer : public QObject {
    Q_OBJECT
    /// True once the listener has reported that it is ready.
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    /// Why the server is not running, for the user; empty while it runs or is switched off.
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)

public:
    /// Makes what a new router hands requests on to, for the port it will serve.
    using MakeServices = std::function<APIRouter::Services(quint16 port)>;

    /// `notices` may be null.
    APIServer(APIKeyStore& keys, MakeServices makeServices, std::shared_ptr<Notices> notices, QObject* parent = nullptr);

    /// The instance set up at start-up with `setShared`.
    [[nodiscard]] static APIServer& shared();
    /// Installs the shared instance (the application at start, tests with fakes).
    static void setShared(std::unique_ptr<APIServer> server);

    /// Follows the API part of the state's settings from now on: the current value is applied
    /// on a later pass of the event loop, then every change of it; a value equal to the one
    /// before is dropped.
    void start(const AppState& state);

    /// Brings the server in line with `api`.
    void apply(const Settings::APISettings& api);
    /// Closes the listener and its connections and lets the router go.
    void stop();

    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    [[nodiscard]] const std::optional<QString>& failure() const { return m_failure; }
    /// The router of the current start; null while stopped.
    [[nodiscard]] std::shared_ptr<const APIRouter> router() const { return m_router; }
    /// The port a listener was started on, while one exists.
    [[nodiscard]] std::optional<quint16> listeningPort() const { return m_server.port(); }

    /// The failure for a port the server may not listen on.
    [[nodiscard]] static QString refusedPort(quint16 port);
    /// The answer to a request that arrives after its router has been let go.
    [[nodiscard]] static HTTPResponse shuttingDown();

Q_SIGNALS:
    void isRunningChanged();
    void failureChanged();

private:
    void observe(const Settings::APISettings& api);
    void stopListening();
    void listenerFailed(const QString& message);
    void setRunning(bool running);
    void setFailure(std::optional<QString> failure);
    [[nodiscard]] QString failureText() const { return m_failure.value_or(QString()); }

    APIKeyStore& m_keys;
    MakeServices m_makeServices;
    std::shared_ptr<Notices> m_notices;
    HTTPServer m_server;
    std::shared_ptr<const APIRouter> m_router;
    std::optional<Settings::APISettings> m_observed;
    bool m_isRunning = false;
    std::optional<QString> m_failure;
};

} // namespace qb
