/*
 * Checks how many threads the process may use, given its CPU affinity and its control group
 * quotas. The first tests pass quota texts straight to the parsers and the rounding. The later
 * ones write a small control group tree in a temporary directory, pair it with a chosen affinity
 * count and rewrite quota files between calls, so each result has to follow the current files.
 * Only the last test asks about the real machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "analysis/GrantedCores.h"

namespace {

namespace fs = std::filesystem;

// An empty optional means that the text sets no limit, either because it says so or because it
// cannot be used.
struct QuotaRow {
    const char* text;
    std::optional<double> cores;
};

TEST(GrantedCores, CpuMaxOfCgroupTwo)
{
    // The quota is divided by the period: 150000 / 100000 = 1.5 cores. A zero period gives no
    // limit instead of a division by zero.
    const QuotaRow rows[] = {
        {"max 100000", std::nullopt},
        {"max", std::nullopt},
        {"200000 100000", 2.0},
        {"150000 100000\n", 1.5},
        {"50000 100000", 0.5},
        {"100000", 1.0},          // the period left at its default
        {"", std::nullopt},
        {"-1 100000", std::nullopt},
        {"abc 100000", std::nullopt},
        {"200000 0", std::nullopt},
        {"1600000 100000", 16.0},
    };
    for (const QuotaRow& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(analysis::CpuMaxCores(r.text), r.cores);
    }
}

TEST(GrantedCores, CfsQuotaOfCgroupOne)
{
    struct Row {
        const char* quota;
        const char* period;
        std::optional<double> cores;
    };
    // A quota of -1 means unlimited. Unlike in cpu.max, an empty period is not replaced by a
    // default: the result is no limit.
    const Row rows[] = {
        {"-1", "100000", std::nullopt},
        {"200000", "100000", 2.0},
        {"25000\n", "100000\n", 0.25},
        {"", "100000", std::nullopt},
        {"300000", "", std::nullopt},
        {"300000", "0", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.quota) + " / " + r.period);
        EXPECT_EQ(analysis::CfsQuotaCores(r.quota, r.period), r.cores);
    }
}

// Fractions round up, so 1.5 cores give two threads and 0.25 still gives one.
TEST(GrantedCores, AQuotaOfPartOfACoreStillHasOneThread)
{
    EXPECT_EQ(analysis::ThreadsForQuota(0.25), 1);
    EXPECT_EQ(analysis::ThreadsForQuota(1.0), 1);
    EXPECT_EQ(analysis::ThreadsForQuota(1.5), 2);
    EXPECT_EQ(analysis::ThreadsForQuota(2.0), 2);
}

// A control group tree of the test's own, laid out as the kernel mounts it.
class CgroupTree {
public:
    // The process id keeps test processes running side by side apart. Trees within one process
    // share this path, so each must be removed before the next is filled.
    CgroupTree() : m_root(fs::temp_directory_path() / ("granted-cores-" + std::to_string(::getpid()))) {}
    ~CgroupTree() { fs::remove_all(m_root); }
    CgroupTree(const CgroupTree&) = delete;
    CgroupTree& operator=(const CgroupTree&) = delete;

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }
    void Write(const std::string& relative, const std::string& text) const
    {
        const fs::path file = m_root / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the next read sees the
        // whole text. Opening it also discards the file's former content.
        std::ofstream(file) << text;
    }

private:
    fs::path m_root;
};

analysis::CpuSources Sources(const CgroupTree& tree, int affinity)
{
    analysis::CpuSources s;
    s.cgroup = tree.Path("proc/cgroup");
    s.mountinfo = tree.Path("proc/mountinfo");
    s.affinity = [affinity] { return affinity; };
    return s;
}

TEST(GrantedCores, TheTightestQuotaUpTheTreeOfCgroupTwo)
{
    const CgroupTree tree;
    tree.Write("proc/cgroup", "0::/user.slice/job\n");
    tree.Write("proc/mountinfo", "30 20 0:26 / " + tree.Path("unified") + " rw - cgroup2 cgroup2 rw\n");
    tree.Write("unified/cpu.max", "max 100000\n");  // the root has none
    tree.Write("unified/user.slice/cpu.max", "300000 100000\n");
    tree.Write("unified/user.slice/job/cpu.max", "max 100000\n");
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 16)), 3);
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 2)), 2);  // the mask is tighter
    tree.Write("unified/user.slice/job/cpu.max", "150000 100000\n");
    // The job's own 1.5 cores are now tighter than its parent's 3, and round up to 2.
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 16)), 2);
}

TEST(GrantedCores, TheQuotaOfCgroupOneUnderItsMountRoot)
{
    const CgroupTree tree;
    // Only the line listing the cpu controller matters here. Its path equals the mount's root, so
    // the quota files lie directly in the mount point.
    tree.Write("proc/cgroup", "12:pids:/x\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n");
    // A container sees its own group as the mount's root.
    tree.Write("proc/mountinfo", "25 20 0:21 / /sys rw - sysfs sysfs rw\n"
                                 "31 25 0:27 /docker/abc " + tree.Path("cpu,cpuacct") + " rw - cgroup cgroup rw,cpu,cpuacct\n");
    tree.Write("cpu,cpuacct/cpu.cfs_quota_us", "200000\n");
    tree.Write("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 8)), 2);
    tree.Write("cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 8)), 8);
}

TEST(GrantedCores, NoControlGroupsLeaveTheMask)
{
    const CgroupTree tree;
    // Nothing was written, so neither file exists and the affinity count stands alone. A count of
    // 0 is raised to 1.
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 5)), 5);
    EXPECT_EQ(analysis::GrantedCores(Sources(tree, 0)), 1);
}

TEST(GrantedCores, ThisProcessHasAtLeastOne)
{
    EXPECT_GE(analysis::GrantedCores(), 1);
}

} // namespace
