/*
 * Keeps one instance per session bus by owning a well-known name, and lets a later launch pass its
 * paths to the owner. `claim` exports an endpoint object and then asks for the name; a launch told
 * `taken` can call `handOver`, which reaches the owner's endpoint and comes out there as the
 * `showMenuBarIconRequested` signal. The endpoint pointer is set only while the name is held or
 * being claimed, and the destructor relies on that.
 */
#include "platform/linux/DBusInstanceBus.h"

#include "util/AppIdentity.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

#include <unistd.h>

namespace qb {

namespace {

// What the bus sees at the object path. Only processes of this user are heard: the session
// bus is normally the user's own, but nothing stops another user's process from joining one.
class Endpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillbarrow")
public:
    explicit Endpoint(DBusInstanceBus& bus) : QObject(&bus), m_bus(bus) {}

public Q_SLOTS:
    void showMenuBarIcon(const QStringList& paths)
    {
        // The sender's unique name is put to the bus itself, so the user id does not come from
        // anything the caller says. An invalid answer is refused just like a foreign id.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != uint(::getuid())) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may ask."));
            return;
        }
        // The slot returns nothing, so Qt sends an empty reply once it ends; that reply is what
        // tells `handOver` it succeeded.
        Q_EMIT m_bus.showMenuBarIconRequested(paths);
    }

private:
    DBusInstanceBus& m_bus;
};

} // namespace

DBusInstanceBus::DBusInstanceBus(QObject* parent)
    : DBusInstanceBus(QDBusConnection::sessionBus(), std::chrono::seconds(5), parent)
{
}

DBusInstanceBus::DBusInstanceBus(const QDBusConnection& connection, std::chrono::milliseconds timeout, QObject* parent)
    : InstanceBus(parent), m_connection(connection), m_timeout(timeout)
{
}

DBusInstanceBus::~DBusInstanceBus()
{
    // Without an endpoint this instance does not own the name and has nothing to withdraw.
    if (m_endpoint) {
        m_connection.unregisterObject(objectPath());
        m_connection.unregisterService(serviceName());
    }
}

QString DBusInstanceBus::serviceName() { return QString::fromLatin1(identity::reverseDomainPrefix); }

QString DBusInstanceBus::objectPath() { return QStringLiteral("/app/quillbarrow"); }

InstanceBus::Claim DBusInstanceBus::claim()
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return Claim::noBus;
    // The object first, so a launch that finds the name taken always finds someone to answer.
    if (!m_endpoint) {
        auto* endpoint = new Endpoint(*this);
        if (!m_connection.registerObject(objectPath(), endpoint, QDBusConnection::ExportAllSlots)) {
            delete endpoint;
            return Claim::noBus;
        }
        m_endpoint = endpoint;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::claimed;
    // Taking the object back keeps the endpoint null after a failed claim, so a later `claim`
    // starts afresh.
    m_connection.unregisterObject(objectPath());
    delete m_endpoint;
    m_endpoint = nullptr;
    return reply.isValid() ? Claim::taken : Claim::noBus;
}

std::optional<QString> DBusInstanceBus::handOver(const QStringList& paths)
{
    // The service name serves as the interface name too, so it has to match the "D-Bus Interface"
    // declared on `Endpoint`.
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), serviceName(),
                                                       QStringLiteral("showMenuBarIcon"));
    call << paths;
    // Blocks the calling thread without running an event loop, for at most the timeout: 5000 ms
    // with the default constructor.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, int(m_timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace qb

#include "DBusInstanceBus.moc"
