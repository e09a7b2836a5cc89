#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "analysis/OnCores.h"

namespace {

// A part that throws (a std::bad_alloc under a memory limit) reaches the caller once
// every other part has run, and no thread is left running: before, it ended the process.
TEST(OnCores, AThrowingPartReachesTheCallerAfterTheOthers)
{
    for (const int failing : {0, 5}) {
        SCOPED_TRACE(failing);
        std::atomic<int> ran{0};
        EXPECT_THROW(analysis::RunOnCores(8,
                                          [&](int part) {
                                              if (part == failing)
                                                  throw std::bad_alloc();
                                              ++ran;
                                          }),
                     std::bad_alloc);
        EXPECT_EQ(ran.load(), 7);
    }
}

TEST(OnCores, PartsTakenAsCoresComeFreeEachRunOnce)
{
    std::vector<std::atomic<int>> runs(1000);
    analysis::RunPartsOnCores(1000, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    for (const std::atomic<int>& count : runs)
        ASSERT_EQ(count.load(), 1);
}

} // namespace
