/*
 * Lends helper threads from one process-wide budget and tracks how many threads are at work, in
 * atomics shared by every pool. A lease takes helpers without waiting, counts them and its caller
 * as working, and reverses both when destroyed. Unused returns part of a lease early and shrinks
 * it, so the destructor does not give those helpers back twice.
 */
#include "analysis/OnCores.h"

#include "analysis/GrantedCores.h"

#include <sys/resource.h>

namespace analysis {

namespace {

std::atomic<int> g_helpersTaken{0};
std::atomic<int> g_working{0};
std::atomic<int> g_peak{0};
// Pools this thread is at work in: a pool started from inside a part counts no new caller.
thread_local int t_pools = 0;

void Working(int delta)
{
    const int now = g_working.fetch_add(delta) + delta;
    // A failed exchange reloads peak, so the loop ends once another thread has stored a count at
    // least as high.
    for (int peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {
    }
}

} // namespace

bool MemoryLimited()
{
    static const bool limited = [] {
        for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
            rlimit limit{};
            if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                return true;
        }
        return false;
    }();
    return limited;
}

int ThreadBudget::Take(int wanted)
{
    // One core is kept for the caller: with 8 granted and 5 helpers out, a request for 4 gets 2.
    const int limit = GrantedCores() - 1;
    for (int taken = g_helpersTaken.load();;) {
        const int granted = std::clamp(limit - taken, 0, std::max(wanted, 0));
        if (granted == 0 || g_helpersTaken.compare_exchange_weak(taken, taken + granted))
            return granted;
    }
}

void ThreadBudget::Give(int helpers) { g_helpersTaken.fetch_sub(helpers); }

int ThreadBudget::PeakWorkers() { return g_peak.load(); }

ThreadBudget::Lease::Lease(int wanted) : m_helpers(Take(wanted)), m_caller(t_pools++ == 0 ? 1 : 0)
{
    Working(m_caller + m_helpers);
}

ThreadBudget::Lease::~Lease()
{
    --t_pools;
    Working(-m_caller - m_helpers);
    Give(m_helpers);
}

void ThreadBudget::EnterHelper() { ++t_pools; }

void ThreadBudget::Lease::Unused(int helpers)
{
    if (helpers <= 0)
        return;
    Working(-helpers);
    Give(helpers);
    m_helpers -= helpers;
}

} // namespace analysis
