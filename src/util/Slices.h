#pragma once

#include <QThread>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace qb::slices {

/// How many slices `count` items are cut into: one per `perThread` items, no more than the
/// machine's cores or `most`, and at least one.
inline std::size_t countFor(std::size_t count, std::size_t perThread, std::size_t most)
{
    const auto cores = std::size_t(std::max(1, QThread::idealThreadCount()));
    return std::clamp<std::size_t>(std::min(count / perThread, cores), 1, most);
}

/// Runs `work(k, from, to)` for each of `slices` even slices of `count` items side by side: the
/// first on the calling thread, the others on short-lived threads, all ended before it returns.
/// The work must only read what the slices share.
template <class Work> void run(std::size_t count, std::size_t slices, const Work& work)
{
    const auto slice = [&](std::size_t k) { work(k, count * k / slices, count * (k + 1) / slices); };
    std::vector<std::thread> helpers;
    helpers.reserve(slices - 1);
    for (std::size_t k = 1; k < slices; ++k)
        helpers.emplace_back(slice, k);
    slice(0);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace qb::slices
