// One memory budget for the loads that run at once, as the files of a batch do: each job
// takes what its load needs from the budget before it allocates, and waits while the
// other jobs hold it, rather than fail for memory they will give back. A need larger
// than the whole budget is refused at once, as the limit itself would refuse it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "memory/MemoryLimit.h"

struct MemoryCheck;

class MemoryShare {
public:
    // totalBytes: what all the jobs may hold at once; limit: the limit it comes from.
    MemoryShare(std::int64_t totalBytes, MemoryLimit limit);
    MemoryShare(const MemoryShare&) = delete;
    MemoryShare& operator=(const MemoryShare&) = delete;

    // Makes the calling thread's job hold needBytes in all. Its first take waits until
    // the others leave room (or hold nothing); a job that holds already takes more at
    // once, for two half-loaded files must not wait on each other.
    MemoryCheck Take(std::int64_t needBytes);
    std::int64_t TotalBytes() const { return m_total; }
    std::int64_t HeldBytes();

    // While one lives, the loads on its thread take their memory from share (null: none).
    class Job {
    public:
        explicit Job(MemoryShare* share);
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        MemoryShare* m_share;
        MemoryShare* m_previous;
    };
    // The share of the calling thread's job, or null.
    static MemoryShare* OfThisThread();

private:
    void Release();

    const std::int64_t m_total;
    const MemoryLimit m_limit;
    std::mutex m_lock;
    std::condition_variable m_freed;
    std::map<std::thread::id, std::int64_t> m_held;
    std::int64_t m_heldBytes = 0;
};
