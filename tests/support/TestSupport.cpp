#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qbtest {

double timeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double set = qEnvironmentVariable("QB_TEST_TIME_SCALE").toDouble(&ok);
        if (ok && set > 0)
            return set;
#if defined(__SANITIZE_ADDRESS__)
        return 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return 4.0;
#else
        return 1.0;
#endif
#else
        return 1.0;
#endif
    }();
    return scale;
}

int scaledTimeout(int ms)
{
    return int(std::min<double>(ms * timeScale(), std::numeric_limits<int>::max()));
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(scaledTimeout(timeoutMs));
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool isOwnQmlMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QString own = QStringLiteral("qrc:/");
    return message.contains(own) || QString::fromUtf8(context.file ? context.file : "").startsWith(own);
}

namespace {

QtMessageHandler beforeQmlCheck = nullptr;
bool ownQmlMessagesAllowed = false;

void failOnOwnQml(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOwnQmlMessage(type, context, message)) {
        if (ownQmlMessagesAllowed)
            return;
        ADD_FAILURE() << "QML of our own said: " << message.toStdString();
    }
    if (beforeQmlCheck)
        beforeQmlCheck(type, context, message);
}

} // namespace

AllowOwnQmlMessages::AllowOwnQmlMessages() { ownQmlMessagesAllowed = true; }

AllowOwnQmlMessages::~AllowOwnQmlMessages() { ownQmlMessagesAllowed = false; }

void failOnOwnQmlMessages()
{
    const QtMessageHandler previous = qInstallMessageHandler(&failOnOwnQml);
    if (previous != &failOnOwnQml)
        beforeQmlCheck = previous;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted() && spinUntil([&] { return m_daemon.canReadLine(); }))
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

} // namespace qbtest
