// What the process may still allocate, by every limit that can end it: its address-space
// limit, its control group's memory limit and the memory the system has left. Under
// overcommit a large calloc succeeds and the kernel kills the process later, so a load
// asks here first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "memory/MemoryLimit.h"

class MemoryShare;

// Where the limits are read from; tests point them at files and values of their own.
struct MemorySources {
    std::string status = "/proc/self/status";        // VmSize
    std::string meminfo = "/proc/meminfo";           // MemAvailable, SwapFree
    std::string cgroup = "/proc/self/cgroup";        // the process's control groups
    std::string mountinfo = "/proc/self/mountinfo";  // where their hierarchies are mounted
    // The soft address-space limit in bytes, nullopt for none; empty: getrlimit(RLIMIT_AS).
    std::function<std::optional<std::uint64_t>()> addressSpaceLimit;
};

// Bytes each limit leaves; nullopt where there is no such limit.
struct MemoryHeadroom {
    std::optional<std::int64_t> addressSpace;  // the limit minus the process's mapped size
    std::optional<std::int64_t> cgroup;        // the tightest limit up the tree minus its usage
    std::optional<std::int64_t> system;        // MemAvailable plus free swap
    // The budget the loads of this thread's job share with the jobs beside it (a batch's):
    // a load takes its memory from it instead of checking the limits; null: none.
    MemoryShare* share = nullptr;
};

// What a check found: room for the need, or the tightest limit and what it leaves.
struct MemoryCheck {
    std::int64_t needBytes = 0;
    std::int64_t availableBytes = 0;  // by the tightest limit, when one is short
    MemoryLimit limit = MemoryLimit::None;  // the limit that leaves too little; None: it fits

    bool fits() const { return limit == MemoryLimit::None; }
    explicit operator bool() const { return fits(); }
};

class MemoryBudget {
public:
    static MemoryHeadroom Measure(const MemorySources& sources);
    // Fits when needBytes fits under every limit; otherwise the need, the tightest limit
    // and what it leaves.
    static MemoryCheck Check(std::int64_t needBytes, const MemoryHeadroom& headroom);
};
