// Runs work(0) .. work(parts - 1) at once, one thread each (the calling thread takes
// part 0), and returns when all are done.
#pragma once

#include <thread>
#include <vector>

namespace analysis {

template <class Work>
void RunOnCores(int parts, Work work)
{
    std::vector<std::thread> pool;
    for (int t = 1; t < parts; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace analysis
