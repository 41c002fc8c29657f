#pragma once

#include "engine/PipelineStop.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace qb {

/// An editor's test run on the global thread pool, one at a time. A long pipeline or a slow
/// script can run for minutes, so starting a run stops the one under way, and the editor going
/// stops its last one; either stops before its next step. An outcome reaches only an editor
/// that is still there, and only from its newest run. Held as a member of the editor it runs
/// for. Main thread only.
class EditorTestRun {
public:
    EditorTestRun() = default;
    ~EditorTestRun() { stop(); }
    EditorTestRun(const EditorTestRun&) = delete;
    EditorTestRun& operator=(const EditorTestRun&) = delete;

    /// Stops the run under way, then runs `work` off the main thread; what it answers goes to
    /// `done` on the main thread, unless `editor` has gone or a newer run has started by then.
    template <class Work, class Done> void start(QObject* editor, Work work, Done done)
    {
        stop();
        auto stopped = std::make_shared<std::atomic_bool>(false);
        m_stop = stopped;
        // Made here and only read on the main thread: the worker just carries it along.
        auto owner = std::make_shared<QPointer<QObject>>(editor);
        QThreadPool::globalInstance()->start(
            [this, owner, stopped, work = std::move(work), done = std::move(done)]() mutable {
                std::invoke_result_t<Work&> outcome = [&] {
                    const pipeline::StopScope scope(stopped);
                    return work();
                }();
                if (*stopped)
                    return;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [this, owner, stopped, done = std::move(done), outcome = std::move(outcome)]() mutable {
                        // The editor being there means this run, its member, is too.
                        if (!*owner || m_stop != stopped)
                            return;
                        m_stop.reset();
                        done(std::move(outcome));
                    },
                    Qt::QueuedConnection);
            });
    }

    /// Stops the run under way, if any; its outcome is dropped.
    void stop()
    {
        if (m_stop)
            *m_stop = true;
        m_stop.reset();
    }

    [[nodiscard]] bool isRunning() const { return m_stop != nullptr; }

private:
    /// The stop of the run under way, if any.
    std::shared_ptr<std::atomic_bool> m_stop;
};

} // namespace qb
