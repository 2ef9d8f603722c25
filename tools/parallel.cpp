/*
 * Hands items out through one atomic counter that the calling thread and its helpers draw from, so
 * a slow item holds up no thread but its own.
 */
#include "tools/parallel.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvan {

void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
             const std::function<void(std::size_t, const std::string&)>& failed) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (const std::bad_alloc&) {
                failed(i, "out of memory");
            } catch (...) {
                failed(i, "an unexpected failure");
            }
        }
    };
    std::vector<std::thread> threads;
    try {
        // Counts from 1 because the caller works too: 4 jobs and 10 items start 3 threads, 0 or 1
        // job none.
        for (std::size_t t = 1; t < std::min<std::size_t>(jobs, count); ++t) threads.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are share the items.
    }
    run();
    for (auto& thread : threads) thread.join();
}

} // namespace quorvan
