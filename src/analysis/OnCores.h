// Runs work(0) .. work(parts - 1) at once, one thread each (the calling thread takes
// part 0), and returns when all are done. The first exception a part throws (a
// std::bad_alloc under a memory limit) is thrown again here, once every thread is back.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace analysis {

// The cores the work is spread over: the one count every pool and codec takes its threads from.
inline int WorkCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

template <class Work>
void RunOnCores(int parts, Work work)
{
    std::exception_ptr failure;
    std::mutex lock;
    const auto guarded = [&](int part) {
        try {
            work(part);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    int started = 1;
    try {
        pool.reserve(static_cast<std::size_t>(std::max(parts - 1, 0)));
        for (; started < parts; ++started)
            pool.emplace_back(guarded, started);
    } catch (const std::exception&) {
        // No thread to be had (a process limit): the calling thread takes the parts left.
    }
    guarded(0);
    for (int part = started; part < parts; ++part)
        guarded(part);
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Runs work(0) .. work(parts - 1) on the cores, each core taking the next part when it is
// done with its last: some cores run slower than others (a virtual machine's, or one busy
// elsewhere), and with one fixed share each the whole would wait for the slowest. Only
// for parts whose results do not depend on which core ran them.
template <class Work>
void RunPartsOnCores(int parts, Work work)
{
    const int cores = WorkCores();
    std::atomic<int> next{0};
    RunOnCores(std::min(parts, cores), [&](int) {
        for (int p = next++; p < parts; p = next++)
            work(p);
    });
}

} // namespace analysis
