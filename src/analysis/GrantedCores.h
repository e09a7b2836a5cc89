// The cores the system grants the process: those its affinity mask allows (taskset,
// a cpuset), no more than its control group's CPU quota pays for (cgroup v2 cpu.max,
// v1 cpu.cfs_quota_us over cpu.cfs_period_us, the tightest up the tree). Every pool of
// the analysis sizes itself from here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace analysis {

// Where the grant is read from; tests point them at files of their own.
struct CpuSources {
    std::string cgroup = "/proc/self/cgroup";        // the process's control groups
    std::string mountinfo = "/proc/self/mountinfo";  // where their hierarchies are mounted
    // The CPUs of the affinity mask; empty: sched_getaffinity.
    std::function<int()> affinity;
};

// The CPUs a quota pays for, nullopt for none: v2's "QUOTA PERIOD" (or "max PERIOD"),
// v1's quota (-1 for none) and period in microseconds.
std::optional<double> CpuMaxCores(std::string_view cpuMax);
std::optional<double> CfsQuotaCores(std::string_view quota, std::string_view period);

// Threads for a quota: 1.5 CPUs keep two threads busy three quarters of the time.
int ThreadsForQuota(double cores);

// The folder of the process's own group in the CPU controller's hierarchy (cgroup v2's
// unified tree, or v1's hierarchy with "cpu"), empty when it has none.
std::string OwnCpuGroupFolder(const CpuSources& sources, bool unified);

int GrantedCores(const CpuSources& sources);
// This process's grant, read once.
int GrantedCores();

} // namespace analysis
