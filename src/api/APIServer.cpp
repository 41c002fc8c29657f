/*
 * Turns changes of the API settings into starts and stops of the HTTP server. A change goes
 * through observe, which drops repeats, and is queued to apply, which checks the port, sees to a
 * key, builds a router and starts listening. The server's callbacks then report success or
 * failure, and setRunning and setFailure pass that on as signals. The server reaches the router
 * through weak pointers, so m_router decides how long it lives.
 */
#include "api/APIServer.h"

#include "util/InstalledInstance.h"
#include "util/Subscribe.h"

namespace qb {

namespace {

constexpr double noticeSeconds = 6;

} // namespace

APIServer::APIServer(APIKeyStore& keys, MakeServices makeServices, std::shared_ptr<Notices> notices, QObject* parent)
    : QObject(parent), m_keys(keys), m_makeServices(std::move(makeServices)), m_notices(std::move(notices))
{
    // The HTTP server reports on this thread, on a later pass of the event loop, and its
    // callbacks end with it.
    m_server.onReady = [this](quint16) {
        setRunning(true);
        setFailure(std::nullopt);
    };
    m_server.onFailure = [this](const QString& message) { listenerFailed(message); };
}

APIServer& APIServer::shared() { return InstalledInstance<APIServer>::get("APIServer"); }

void APIServer::setShared(std::unique_ptr<APIServer> server) { InstalledInstance<APIServer>::install(std::move(server)); }

void APIServer::start(const AppState& state)
{
    // The subscription keeps the address of the state, so the state has to outlive it.
    const AppState* source = &state;
    subscribe(source, &AppState::settingsChanged, this, [this, source] { observe(source->settings().api); });
}

void APIServer::observe(const Settings::APISettings& api)
{
    if (m_observed == api)
        return;
    m_observed = api;
    // Queued even though it stays on this thread, so apply runs after the code that changed the
    // setting has returned. The settings are copied into the call, and Qt drops the call if this
    // object is destroyed first.
    QMetaObject::invokeMethod(this, [this, api] { apply(api); }, Qt::QueuedConnection);
}

void APIServer::apply(const Settings::APISettings& api)
{
    if (!api.enabled) {
        stop();
        return;
    }
    if (api.port < Settings::APISettings::minimumPort || api.port > Settings::APISettings::maximumPort) {
        // Not stop(), which would also clear the failure that is about to be set.
        stopListening();
        setRunning(false);
        setFailure(refusedPort(api.port));
        return;
    }
    // With no listener the port is empty and equals no number, so a first start goes on from here.
    if (m_server.port() == api.port)
        return;

    // Whatever comes of this, the server starts: without a readable key the router answers 503
    // with the reason until the keyring gives one.
    if (!m_keys.key()) {
        // A keyring that could not be read may hold the user's key: making one would replace it.
        if (std::optional<QString> why = m_keys.readFailure()) {
            if (m_notices)
                m_notices->show(*why, Notices::Tone::failure, noticeSeconds);
        } else if (const std::optional<QString> lost = APIKeyStore::storeFailure(m_keys.generate())) {
            if (m_notices)
                m_notices->show(*lost, Notices::Tone::failure, noticeSeconds);
        }
    }

    // The port is part of the router's texts and of its services, so a new port needs a new
    // router.
    m_router = std::make_shared<const APIRouter>(m_makeServices(api.port), m_keys, api.port);
    // Held weakly: a request still on its way when the router is let go is told so.
    const std::weak_ptr<const APIRouter> router = m_router;
    m_server.setHandler([router](const HTTPRequest& request) {
        // The locked pointer keeps the router alive until the answer is made, even if m_router is
        // reset meanwhile.
        const std::shared_ptr<const APIRouter> current = router.lock();
        return current ? current->respond(request) : shuttingDown();
    });
    m_server.setScreen([router](const HTTPRequest& head) -> std::optional<HTTPResponse> {
        const std::shared_ptr<const APIRouter> current = router.lock();
        return current ? current->screen(head) : shuttingDown();
    });
    m_server.setChangesNothing([router](const HTTPRequest& request) {
        const std::shared_ptr<const APIRouter> current = router.lock();
        return current ? current->changesNothing(request) : HTTPServer::changesNothing(request);
    });
    // Comes after the three functions are set, so the first request already finds them. Only
    // onReady marks the server as running.
    m_server.start(api.port);
    setFailure(std::nullopt);
}

void APIServer::stop()
{
    stopListening();
    setRunning(false);
    setFailure(std::nullopt);
}

void APIServer::stopListening()
{
    // The listener is closed before the router goes, so that new requests stop first.
    m_server.stop();
    m_router.reset();
}

void APIServer::listenerFailed(const QString& message)
{
    setRunning(false);
    setFailure(message);
    if (m_notices)
        m_notices->show(message, Notices::Tone::failure, noticeSeconds);
}

void APIServer::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    // Set before the signal, so a slot that asks isRunning() gets the new value.
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void APIServer::setFailure(std::optional<QString> failure)
{
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    Q_EMIT failureChanged();
}

QString APIServer::refusedPort(quint16 port)
{
    return QStringLiteral("Port %1 is not one the app can listen on. Choose one between %2 and %3.")
        .arg(port)
        .arg(Settings::APISettings::minimumPort)
        .arg(Settings::APISettings::maximumPort);
}

HTTPResponse APIServer::shuttingDown()
{
    return APIRouter::answer({503, QStringLiteral("unavailable"), QStringLiteral("The API is shutting down.")});
}

} // namespace qb
