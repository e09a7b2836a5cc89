// What long work reports: one kind of failure for every computation that runs on the
// cores (averages, spectrograms, waveforms, fits), with the system's errno where a read
// failed, and what such work is told and tells while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace analysis {

enum class WorkError {
    None,
    BadRequest,     // parameters outside their limits
    NoSignal,       // the stretch holds no sample
    ReadError,      // the source failed; the errno beside it says why
    NoSuchChannel,
    OutOfMemory,
    Cancelled,
    Failed,         // a worker stopped on an error of no other kind (a fault of ours)
};

struct WorkFailure {
    WorkError error = WorkError::None;
    int osError = 0;  // ReadError: the source's errno
    explicit operator bool() const { return error != WorkError::None; }
};

// Read by another thread while the work runs: steps done of total, and a stop.
struct WorkProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> cancel{false};

    bool Cancelled() const { return cancel.load(std::memory_order_relaxed); }
    void Step(std::int64_t n = 1) { done.fetch_add(n, std::memory_order_relaxed); }
};

// The first failure of any worker; the others see it and stop at their next step.
class FirstFailure {
public:
    void Set(WorkError error, int osError = 0)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_failure.error == WorkError::None)
            m_failure = {error, osError};
        m_failed.store(true, std::memory_order_relaxed);
    }
    void Set(const WorkFailure& failure)
    {
        if (failure)
            Set(failure.error, failure.osError);
    }
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    // Forgets a failure once every worker is back, for the work to start again.
    void Reset()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_failure = {};
        m_failed.store(false, std::memory_order_relaxed);
    }
    WorkFailure Get() const
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_failure;
    }
    WorkError Error() const { return Get().error; }
    int OsError() const { return Get().osError; }

private:
    mutable std::mutex m_lock;
    std::atomic<bool> m_failed{false};
    WorkFailure m_failure;
};

} // namespace analysis
