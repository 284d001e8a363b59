#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FloatControl.h"

// Calls body(i) for i = 0 .. count - 1 on up to `threads` threads (the
// caller's among them), each index once, taken in increasing order; the
// other threads compute with the caller's floating-point control state.
// The first exception a call throws is thrown again here once every thread
// has ended; the indices not yet taken are skipped.
inline void parallelFor(std::size_t count, unsigned threads,
                        const std::function<void(std::size_t)> &body)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next.store(count);
            }
        }
    };
    const FloatControl control = FloatControl::current();
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back([&] {
                control.apply();
                work();
            });
        } catch (const std::exception &) {
            break; // no room for another thread: the ones started do the work
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}
