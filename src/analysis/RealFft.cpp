#include "analysis/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <mutex>
#include <new>

namespace analysis {

namespace {

// FFTW's planner is not thread-safe; executing a plan on new arrays is.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

// One plan per length for the life of the process: a plan is small beside its buffers,
// and making one again for every analysis would cost more than the transforms of short
// spans. They go with the process's static objects, when no transform runs any more.
struct PlanCache {
    std::map<int, fftw_plan> plans;
    ~PlanCache()
    {
        for (const auto& entry : plans)
            fftw_destroy_plan(entry.second);
        fftw_cleanup();
    }
};

fftw_plan SharedPlan(int length)
{
    static PlanCache cache;
    std::map<int, fftw_plan>& plans = cache.plans;
    const std::lock_guard<std::mutex> hold(PlannerLock());
    if (const auto found = plans.find(length); found != plans.end())
        return found->second;
    // FFTW's planner ends the process when its own allocations fail: ask first for
    // more than its tables of this length take, so that a memory limit is a bad_alloc.
    // The pointer goes through a volatile, or the compiler may drop the pair (clang does).
    void* volatile room = std::malloc(static_cast<std::size_t>(length) * 4 * sizeof(double));
    if (room == nullptr)
        throw std::bad_alloc();
    std::free(room);
    double* buffer = fftw_alloc_real(2 * static_cast<std::size_t>(length / 2 + 1));
    if (buffer == nullptr)
        throw std::bad_alloc();
    // Estimated, not measured: measuring a 2^20-point plan takes seconds, longer than most analyses.
    const fftw_plan plan = fftw_plan_dft_r2c_1d(length, buffer, reinterpret_cast<fftw_complex*>(buffer), FFTW_ESTIMATE);
    fftw_free(buffer);
    if (plan == nullptr)
        throw std::bad_alloc();
    plans.emplace(length, plan);
    return plan;
}

} // namespace

void RealFft::Prepare(int length) { SharedPlan(std::clamp(length, kMinLength, kMaxLength)); }

RealFft::RealFft(int length)
    : m_length(std::clamp(length, kMinLength, kMaxLength)),
      m_plan(SharedPlan(m_length)),
      m_buffer(2 * static_cast<std::size_t>(Bins()))
{
}

void RealFft::Execute()
{
    // The array is aligned as fftw_malloc aligns the plan's own; in place, as planned.
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_plan), m_buffer.data(), reinterpret_cast<fftw_complex*>(m_buffer.data()));
}

void RealFft::PowerOfInput(double* power)
{
    Execute();
    const int bins = Bins();
    const double* out = m_buffer.data();
    for (int k = 0; k < bins; ++k)
        power[k] = (out[2 * k] * out[2 * k]) + (out[2 * k + 1] * out[2 * k + 1]);
}

void RealFft::Power(const double* frame, double* power)
{
    std::copy(frame, frame + m_length, m_buffer.data());
    PowerOfInput(power);
}

void RealFft::Magnitude(const double* frame, double* magnitude)
{
    Power(frame, magnitude);
    const int bins = Bins();
    for (int k = 0; k < bins; ++k)
        magnitude[k] = std::sqrt(magnitude[k]);
}

} // namespace analysis
