#pragma once

#include "platform/InstanceBus.h"

#include <QDBusConnection>

#include <chrono>

namespace qb {

/// The single instance on the session bus: the well-known name "app.quillbarrow" and, at
/// "/app/quillbarrow", the method showMenuBarIcon(as paths) that a later launch calls.
class DBusInstanceBus : public InstanceBus {
    Q_OBJECT
public:
    /// On the user's session bus.
    explicit DBusInstanceBus(QObject* parent = nullptr);
    /// On `connection` (tests pass a private bus), waiting `timeout` for the owner's answer.
    DBusInstanceBus(const QDBusConnection& connection, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~DBusInstanceBus() override;

    [[nodiscard]] Claim claim() override;
    [[nodiscard]] std::optional<QString> handOver(const QStringList& paths) override;

    [[nodiscard]] static QString serviceName();
    [[nodiscard]] static QString objectPath();

private:
    QDBusConnection m_connection;
    std::chrono::milliseconds m_timeout;
    QObject* m_endpoint = nullptr;
};

} // namespace qb
