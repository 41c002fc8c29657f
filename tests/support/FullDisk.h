#pragma once

#include "util/AtomicFile.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#include <sys/resource.h>

namespace qbtest {

/// A disk that takes no more than `bytes` of any one file, for as long as it lives: the kernel
/// refuses (EFBIG) every write of this process past that size, to any regular file, on any
/// thread, as a full disk refuses with ENOSPC. Nothing is mounted and nothing is faked: the
/// program's own writes meet a real failed write(2).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Past the limit the kernel also sends SIGXFSZ, which would end the process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

    /// Room again, as when the user frees some space.
    void lift()
    {
        if (!m_set)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
        m_set = false;
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

/// Puts a fault in front of the steps of every atomic write for as long as it lives: the steps
/// chosen fail with `error`, from the `from`-th such step on (1 is the first), and every step is
/// recorded. Safe on the threads that write.
class FailingWrites {
public:
    using Step = qb::AtomicFile::Step;

    FailingWrites(std::vector<Step> failing, int from = 1, int error = ENOSPC)
        : m_failing(std::move(failing))
        , m_from(from)
        , m_error(error)
    {
        qb::AtomicFile::setFault([this](Step step, const QString& path) { return answer(step, path); });
    }
    ~FailingWrites() { qb::AtomicFile::setFault({}); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    /// Lets every step run from now on.
    void stop() { m_stopped = true; }
    /// How many steps failed so far.
    [[nodiscard]] int failures() const { return m_failures; }
    /// The steps asked about, in order, with the file each was for.
    [[nodiscard]] std::vector<std::pair<Step, QString>> steps() const
    {
        const std::lock_guard lock(m_lock);
        return m_steps;
    }

private:
    int answer(Step step, const QString& path)
    {
        bool counted = false;
        {
            const std::lock_guard lock(m_lock);
            m_steps.emplace_back(step, path);
            for (const Step s : m_failing)
                counted = counted || s == step;
            if (counted)
                ++m_seen;
            if (!counted || m_stopped || m_seen < m_from)
                return 0;
        }
        ++m_failures;
        return m_error;
    }

    std::vector<Step> m_failing;
    int m_from;
    int m_error;
    std::atomic<bool> m_stopped = false;
    std::atomic<int> m_failures = 0;
    mutable std::mutex m_lock;
    int m_seen = 0;
    std::vector<std::pair<Step, QString>> m_steps;
};

} // namespace qbtest
