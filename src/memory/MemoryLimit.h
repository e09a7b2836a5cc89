// The limits on the memory a process may still allocate.
#pragma once

// Which limit leaves too little memory for the sample buffers.
enum class MemoryLimit {
    None,
    AddressSpace,  // the process's address-space limit (RLIMIT_AS)
    Cgroup,        // the memory limit of the process's control group
    System,        // the memory the system has available, swap included
};
