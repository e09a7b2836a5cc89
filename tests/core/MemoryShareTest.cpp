/*
 * Checks how jobs on several threads divide one fixed number of bytes. A Take that fits beside
 * what other jobs hold succeeds, one that must wait for room blocks, and one above the whole is
 * refused with its figures. Each thread opens a Job before it calls Take, and the end of the Job
 * gives its bytes back. Atomic flags put the threads in a known order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "memory/MemoryBudget.h"
#include "memory/MemoryShare.h"

namespace {

TEST(MemoryShare, AJobWaitsWhileOthersHoldTheRoom)
{
    MemoryShare share(100, MemoryLimit::AddressSpace);
    std::atomic<bool> firstHolds{false};
    std::atomic<bool> release{false};
    std::atomic<bool> secondHas{false};
    std::thread first([&] {
        const MemoryShare::Job job(&share);
        EXPECT_TRUE(share.Take(60));
        // The new need replaces the old one: 90 are held afterwards, not 60 + 90 = 150.
        EXPECT_TRUE(share.Take(90));  // more, at once: it holds already
        firstHolds = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!firstHolds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second([&] {
        const MemoryShare::Job job(&share);
        EXPECT_EQ(MemoryShare::OfThisThread(), &share);
        // 30 beside the 90 held makes 120, above 100, so this blocks until the first job ends.
        EXPECT_TRUE(share.Take(30));
        secondHas = true;
    });
    // Gives the second thread time to reach its Take; one that failed to wait would set secondHas
    // by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(secondHas);
    EXPECT_EQ(share.HeldBytes(), 90);
    release = true;
    first.join();
    second.join();
    EXPECT_TRUE(secondHas);
    EXPECT_EQ(share.HeldBytes(), 0);
    EXPECT_EQ(MemoryShare::OfThisThread(), nullptr);
}

TEST(MemoryShare, ANeedLargerThanTheWholeIsRefusedAtOnce)
{
    MemoryShare share(100, MemoryLimit::Cgroup);
    std::atomic<bool> release{false};
    std::atomic<bool> holds{false};
    std::thread other([&] {
        const MemoryShare::Job job(&share);
        EXPECT_TRUE(share.Take(100));
        holds = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        const MemoryShare::Job job(&share);
        // The other thread holds all 100 until release is set further down, so a Take that waited
        // here would hang the test.
        const MemoryCheck check = share.Take(101);
        EXPECT_FALSE(check);
        EXPECT_EQ(check.needBytes, 101);
        // The whole is reported, not the 0 bytes left beside the other job.
        EXPECT_EQ(check.availableBytes, 100);
        EXPECT_EQ(check.limit, MemoryLimit::Cgroup);
    }
    release = true;
    other.join();
    // Alone, a job may take it all; the loads of a thread with no job are the limits' alone.
    const MemoryShare::Job job(&share);
    EXPECT_TRUE(share.Take(100));
    EXPECT_EQ(MemoryBudget::Measure(MemorySources{}).share, &share);
}

} // namespace
