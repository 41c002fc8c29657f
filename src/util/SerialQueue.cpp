/*
 * Runs closures in order on one thread by posting them as queued events to a worker object that
 * lives there. Destruction drains before it quits, so work already posted runs before the event
 * loop ends.
 */
#include "util/SerialQueue.h"
#include "util/Logging.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

namespace qb {

SerialQueue::SerialQueue(const QString& label, QThread::Priority priority)
    : m_worker(new QObject)
{
    m_thread.setObjectName(label);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(priority);
}

SerialQueue::~SerialQueue()
{
    drain();
    m_thread.quit();
    m_thread.wait();
}

void SerialQueue::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        m_worker,
        [work = std::move(work), label = label()] {
            // Qt does not support exceptions leaving an event handler, so they end here as a log
            // line.
            try {
                work();
            } catch (const std::exception& error) {
                qCWarning(logUtil).noquote()
                    << QStringLiteral("work on %1 failed: %2").arg(label, QString::fromUtf8(error.what()));
            } catch (...) {
                qCWarning(logUtil).noquote() << QStringLiteral("work on %1 failed").arg(label);
            }
        },
        Qt::QueuedConnection);
}

void SerialQueue::drain()
{
    // A blocking call from the queue's own thread would wait for itself forever.
    if (QThread::currentThread() == &m_thread || !m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace qb
