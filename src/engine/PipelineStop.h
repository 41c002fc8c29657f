#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>

// Ending a run early. Runs are evaluated synchronously on the thread that starts them, nested
// runs (substitutions, pipeline actions, each element of a map) included, so the stop that
// thread was given reaches all of them.
namespace qb::pipeline {

/// A run ended early because whoever started it asked it to stop.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("The run was stopped.") {}
    static inline const QString message = QStringLiteral("The run was stopped.");
};

namespace detail {
inline thread_local const std::atomic_bool* currentStop = nullptr;
}

/// While it lives, the runs on this thread stop before their next step once `stop` is set.
class StopScope {
public:
    explicit StopScope(std::shared_ptr<const std::atomic_bool> stop)
        : m_stop(std::move(stop)), m_outer(detail::currentStop)
    {
        detail::currentStop = m_stop.get();
    }
    ~StopScope() { detail::currentStop = m_outer; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::shared_ptr<const std::atomic_bool> m_stop;
    const std::atomic_bool* m_outer;
};

/// Whether the runs on this thread were asked to stop.
[[nodiscard]] inline bool isStopped()
{
    return detail::currentStop && detail::currentStop->load();
}

/// Throws `RunStopped` once the runs on this thread are asked to stop.
inline void stopIfAsked()
{
    if (isStopped())
        throw RunStopped();
}

} // namespace qb::pipeline
