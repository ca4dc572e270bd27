#pragma once
// Work over many items on every core of the machine.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace quellin {

// Calls each(i) for every i below `count`, on up to one thread per core (at
// most 16), the calling thread among them. Items are taken in order by
// whichever thread is free, so a slow item holds back only its own thread.
// When the system grants fewer threads, those it grants do all the work.
template <typename Each>
void forEachOnAllCores(std::size_t count, const Each& each) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            each(i);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>({cores, count, 16}) - (count == 0 ? 0 : 1);
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
}

}  // namespace quellin
