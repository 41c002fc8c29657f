#pragma once

#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>

namespace qbtest {

/// A raw client that records everything the server sends until it closes.
struct Client {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;

    explicit Client(quint16 port)
    {
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(spinUntil([this] { return socket->state() == QAbstractSocket::ConnectedState; }));
    }
    void send(const QByteArray& bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    /// No more bytes from this side; the server may still answer.
    void finishSending() { ::shutdown(int(socket->socketDescriptor()), SHUT_WR); }
    bool waitForClose()
    {
        return spinUntil([this] { return socket->state() == QAbstractSocket::UnconnectedState; });
    }
};

/// A port inside the API's allowed range that nothing listens on just now.
inline quint16 freePort()
{
    for (;;) {
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
}

/// Sends `request` on a new connection and answers everything the server sent until it closed.
inline QByteArray exchange(quint16 port, const QByteArray& request)
{
    Client client(port);
    client.send(request);
    EXPECT_TRUE(client.waitForClose());
    return client.received;
}

} // namespace qbtest
