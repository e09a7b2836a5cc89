/*
 * Computes bin powers by copying the input into arrays an FFTW plan was made for, executing it and
 * squaring the result. Each thread keeps its own plan and arrays, so executions share nothing,
 * while planning and destroying go through one mutex. Repeated calls of one length reuse the plan,
 * and another length replaces it.
 */
#include "analysis/PowerSpectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>

namespace analysis {

namespace {

// FFTW's planner is not thread-safe; executing a plan on other arrays is.
std::mutex& PlannerMutex()
{
    static std::mutex m;
    return m;
}

// One plan and its arrays a thread, for the last length it transformed.
struct PlanCache {
    int length = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;

    void Release()
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        if (plan != nullptr)
            fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        plan = nullptr;
        in = nullptr;
        out = nullptr;
        length = 0;
    }

    bool Prepare(int n)
    {
        if (n == length && plan != nullptr)
            return true;
        // Called before the lock below is taken: Release locks the same non-recursive mutex and
        // would deadlock under it.
        Release();
        std::lock_guard<std::mutex> lock(PlannerMutex());
        in = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<std::size_t>(n)));
        out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(n / 2 + 1)));
        // The length is still 0 here, so the next call releases whichever array was obtained and
        // tries again.
        if (in == nullptr || out == nullptr)
            return false;
        plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        length = n;
        return plan != nullptr;
    }

    ~PlanCache() { Release(); }
};

} // namespace

void RealPowerSpectrum(const double* x, int length, double* power)
{
    thread_local PlanCache cache;
    const int half = length / 2;
    if (length < 2 || !cache.Prepare(length)) {
        // Lengths 0 and 1 still write one bin, since half is 0.
        std::fill(power, power + half + 1, 0.0);
        return;
    }
    std::copy(x, x + length, cache.in);
    fftw_execute(cache.plan);
    for (int k = 0; k <= half; ++k)
        power[k] = cache.out[k][0] * cache.out[k][0] + cache.out[k][1] * cache.out[k][1];
}

} // namespace analysis
