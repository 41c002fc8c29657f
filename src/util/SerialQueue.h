#pragma once

#include <QString>
#include <QThread>

#include <functional>

namespace qb {

/// A named background thread that runs the work handed to it one piece at a time, in the
/// order it was handed over. Work that throws is dropped there: nothing crosses back.
class SerialQueue {
public:
    /// Starts the thread, named `label`.
    explicit SerialQueue(const QString& label, QThread::Priority priority = QThread::InheritPriority);
    /// Runs what is still queued, then stops the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    [[nodiscard]] QString label() const { return m_thread.objectName(); }

    /// Queues `work` behind everything handed over before it.
    void post(std::function<void()> work);
    /// Waits until everything handed over before this call has run. Not from the queue itself.
    void drain();

private:
    QThread m_thread;
    QObject* m_worker;
};

} // namespace qb
