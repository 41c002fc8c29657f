#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qb {
class SerialQueue;
}

namespace qb::freedMemory {

/// Where what is handed over is freed and the heap's pages handed back, one after another.
[[nodiscard]] SerialQueue& queue();

/// Post `work` to `queue()`; a function of its own so that this header needs no queue's.
void post(std::function<void()> work);

/// Frees `held` on `queue()`: a long history, or what was taken out of one, takes the main thread
/// tens of milliseconds to free.
template <class T> void freeAway(T&& held)
{
    auto box = std::make_shared<std::decay_t<T>>(std::forward<T>(held));
    post([box = std::move(box)]() mutable { box.reset(); });
}

/// Hands the pages the heap has free back to the system, on a queue of its own, once the thread
/// that calls it has gone back to its events (so that what it is freeing is free by then). After a
/// large history goes, the heap keeps its pages for reuse: without this the process stays as large
/// as the history was.
void giveBack();

} // namespace qb::freedMemory
