// The one way the analysis runs work on several cores. Parts 0 .. parts - 1 are handed
// to the threads as they come free (the calling thread works too), so no core waits on a
// slower one; a part's result must depend on its index alone, never on the thread that
// ran it, so that the same input gives the same digits on every run and any core count.
// The helper threads come from one budget, the cores the system grants (GrantedCores),
// shared by everything that runs at once: a pool started while others hold the cores
// (or from inside a part) gets what is left, at least its calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "analysis/GrantedCores.h"
#include "analysis/WorkError.h"

namespace analysis {

// The cores the work is spread over: the one count every pool and codec takes its threads from.
inline int WorkCores() { return std::max(1, GrantedCores()); }

// Set on a thread that analyses one file of many (a batch spreads the files over the
// cores): its parts then run in turn on it, split exactly as over the cores, so the
// figures stay the same to the last digit.
inline thread_local bool t_onOneCore = false;

class ThreadBudget {
public:
    // Up to wanted helper threads, as many as the budget has left (maybe none).
    static int Take(int wanted);
    static void Give(int helpers);
    // The most threads at work at once in pools so far, their calling threads included.
    static int PeakWorkers();

    // Holds helpers for one pool and counts its threads at work.
    class Lease {
    public:
        explicit Lease(int wanted);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        int Helpers() const { return m_helpers; }
        void Unused(int helpers);  // helpers that could not be started

    private:
        int m_helpers;
        int m_caller;  // 1 unless the calling thread is already at work in a pool
    };
    // Marks a helper thread as at work, for the pools it starts in turn.
    static void EnterHelper();
};

// Runs work(0) .. work(parts - 1), each part once, on up to threads threads (0: as many
// as the budget allows), and returns when all are done. A part that throws does not stop
// the others; the first exception is thrown again here once every thread is back.
template <class Work>
void RunPartsOnCores(int parts, Work work, int threads = 0)
{
    if (parts <= 0)
        return;
    const int wanted = t_onOneCore ? 0 : std::max(1, std::min(parts, threads > 0 ? threads : parts)) - 1;
    ThreadBudget::Lease lease(wanted);
    std::exception_ptr failure;
    std::mutex lock;
    std::atomic<int> next{0};
    const auto take = [&] {
        for (int part = next++; part < parts; part = next++) {
            try {
                work(part);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(static_cast<std::size_t>(lease.Helpers()));
        while (static_cast<int>(pool.size()) < lease.Helpers())
            pool.emplace_back([&take] {
                ThreadBudget::EnterHelper();
                take();
            });
    } catch (...) {
        // No thread to be had (a process limit): the threads there are take the parts.
    }
    lease.Unused(lease.Helpers() - static_cast<int>(pool.size()));
    take();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The same, for parts fixed in advance (a contiguous share of the work each).
template <class Work>
void RunOnCores(int parts, Work work)
{
    RunPartsOnCores(parts, work);
}

// Whether an address-space or data limit holds the process (read once): each thread's
// stack and thread-locals count against it, and FFTW ends the process when its own
// allocations fail, so light work is better done on the calling thread then.
bool MemoryLimited();

// Runs each(0) .. each(count - 1) for light work on independent items (a picture's
// columns or rows), in chunks of consecutive items handed out to the cores (to the
// calling thread alone under a memory limit).
template <class Each>
void RunInChunks(int count, Each each)
{
    constexpr int kChunk = 32;
    RunPartsOnCores((count + kChunk - 1) / kChunk, [&](int part) {
        for (int i = part * kChunk, end = std::min(count, i + kChunk); i < end; ++i)
            each(i);
    }, MemoryLimited() ? 1 : 0);
}

// The failure of a pool as a value: a part's std::bad_alloc is OutOfMemory, any other
// exception Failed; parts report their own failures through failure.
template <class Work>
WorkFailure RunPartsToValue(int parts, FirstFailure& failure, Work work, int threads = 0)
{
    try {
        RunPartsOnCores(parts, work, threads);
    } catch (const std::bad_alloc&) {
        failure.Set(WorkError::OutOfMemory);
    } catch (...) {
        failure.Set(WorkError::Failed);
    }
    return failure.Get();
}

} // namespace analysis
