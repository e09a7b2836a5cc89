// The memory a load may take, read from files laid out as the kernel lays out /proc and the
// cgroup hierarchies (v1 and v2), and the refusal that names the tightest limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/WaveBuilder.h"
#include "memory/MemoryBudget.h"

namespace {

class MemoryBudgetTest : public ::testing::Test {
protected:
    // Points every source at a path in the test's own directory and reports no address-space
    // limit, so the limits of the machine running the tests stay out of the results. No file
    // exists until a test writes it, and a missing one counts as no limit.
    MemoryBudgetTest()
    {
        sources.status = dir.file("status");
        sources.meminfo = dir.file("meminfo");
        sources.cgroup = dir.file("cgroup");
        sources.mountinfo = dir.file("mountinfo");
        sources.addressSpaceLimit = [] { return std::optional<std::uint64_t>(); };
    }

    // Creates the parent directories first, so a test can name a whole cgroup path. Writing the
    // same path again replaces the text, which is how a test moves from one state to the next.
    void Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = dir.file(relative);
        std::filesystem::create_directories(path.parent_path());
        test::WriteFileBytes(path.string(), test::Bytes(text.begin(), text.end()));
    }

    // A mountinfo line as the kernel writes it.
    std::string Mount(const std::string& root, const std::string& point, const std::string& type, const std::string& options)
    {
        // The mount point is an absolute path inside the temporary directory. The optional field
        // shared:9 stands before the " - " separator, so the type and options have to be found
        // from the separator, not by a fixed column.
        return "30 23 0:26 " + root + " " + dir.file(point) + " rw,nosuid shared:9 - " + type + " " + type + " " + options +
               "\n";
    }

    test::TempDir dir;
    MemorySources sources;
};

TEST_F(MemoryBudgetTest, NoLimitAnywhereLetsEveryLoadThrough)
{
    const MemoryHeadroom h = MemoryBudget::Measure(sources);
    EXPECT_FALSE(h.addressSpace || h.cgroup || h.system);
    EXPECT_TRUE(MemoryBudget::Check(std::int64_t{1} << 50, h));
}

TEST_F(MemoryBudgetTest, SystemAndAddressSpace)
{
    // MemAvailable and SwapFree add up: 1000000 + 500000 = 1500000 KiB. MemFree and SwapTotal are
    // there as near misses that must not be counted.
    Write("meminfo", "MemTotal:       32000000 kB\nMemFree:         100 kB\nMemAvailable:    1000000 kB\nSwapTotal: 9 kB\n"
                     "SwapFree:         500000 kB\n");
    Write("status", "Name:\tsonalyx-cli\nVmPeak:\t  300000 kB\nVmSize:\t  200000 kB\n");
    sources.addressSpaceLimit = [] { return std::optional<std::uint64_t>(1000000000); };
    const MemoryHeadroom h = MemoryBudget::Measure(sources);
    EXPECT_EQ(h.system, std::int64_t{1500000} * 1024);
    // The room left is the limit less VmSize, not VmPeak: 1000000000 - 204800000 = 795200000
    // bytes.
    EXPECT_EQ(h.addressSpace, 1000000000 - std::int64_t{200000} * 1024);
    EXPECT_FALSE(h.cgroup);
}

TEST_F(MemoryBudgetTest, CgroupV2TakesTheTightestLevelAndNotTheDroppableCache)
{
    Write("cgroup", "0::/user.slice/app.scope\n");
    Write("mountinfo", Mount("/", "proc", "proc", "rw") + Mount("/", "unified", "cgroup2", "rw,nsdelegate"));
    Write("unified/user.slice/app.scope/memory.max", "2000000000\n");
    Write("unified/user.slice/app.scope/memory.current", "500000000\n");
    // Inactive file cache does not count as used: 2000000000 - (500000000 - 100000000) =
    // 1600000000. The parent's "max" sets no limit.
    Write("unified/user.slice/app.scope/memory.stat", "anon 400000000\nfile 100000000\ninactive_file 100000000\n");
    Write("unified/user.slice/memory.max", "max\n");
    MemoryHeadroom h = MemoryBudget::Measure(sources);
    EXPECT_EQ(h.cgroup, 1600000000);

    // A parent with less room left wins.
    Write("unified/user.slice/memory.max", "3000000000\n");
    // The parent has no memory.stat, so its whole usage counts: 3000000000 - 2900000000 =
    // 100000000, less than the child's 1600000000.
    Write("unified/user.slice/memory.current", "2900000000\n");
    h = MemoryBudget::Measure(sources);
    EXPECT_EQ(h.cgroup, 100000000);

    // A limit filled by file cache, as after a build: the active part can be dropped too.
    Write("unified/user.slice/memory.max", "max\n");
    Write("unified/user.slice/app.scope/memory.current", "2000000000\n");
    // Both cache figures come off the usage: 2000000000 - 1200000000 - 700000000 leaves 100000000
    // in use, hence 1900000000 of headroom.
    Write("unified/user.slice/app.scope/memory.stat",
          "anon 100000000\nfile 1900000000\nactive_file 1200000000\ninactive_file 700000000\n");
    h = MemoryBudget::Measure(sources);
    EXPECT_EQ(h.cgroup, 1900000000);
}

TEST_F(MemoryBudgetTest, CgroupV1ByTheMemoryController)
{
    struct Case {
        const char* name;
        std::string mountRoot;  // what a container's mount shows of the tree
        std::string limitDir;   // where the cgroup's files are under the mount
        std::string limit;
        std::optional<std::int64_t> headroom;
    };
    // Headroom is 3000000000 - (1200000000 - 200000000) = 2000000000. The huge value in the second
    // case means unlimited, so the headroom is empty, not a number. In the third the mount root
    // equals the cgroup's path, so its files lie directly at the mount point.
    const Case cases[] = {
        {"limited", "/", "memory/docker/abc", "3000000000", 2000000000},
        {"no limit", "/", "memory/docker/abc", "9223372036854771712", std::nullopt},
        {"the mount shows only the cgroup", "/docker/abc", "memory", "3000000000", 2000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases keep their files at different depths; a leftover memory/docker/abc could
        // otherwise answer for the third case.
        std::filesystem::remove_all(dir.file("memory"));
        // Only the line and the mount naming the memory controller may be used; the cpu entries
        // carry the same cgroup path as a distraction.
        Write("cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n");
        Write("mountinfo", Mount("/", "cpu", "cgroup", "rw,cpu,cpuacct") + Mount(c.mountRoot, "memory", "cgroup", "rw,memory"));
        Write(c.limitDir + "/memory.limit_in_bytes", c.limit + "\n");
        Write(c.limitDir + "/memory.usage_in_bytes", "1200000000\n");
        Write(c.limitDir + "/memory.stat", "cache 300000000\ntotal_inactive_file 200000000\n");
        EXPECT_EQ(MemoryBudget::Measure(sources).cgroup, c.headroom);
    }
}

TEST_F(MemoryBudgetTest, TheTightestLimitRefusesWithBothFigures)
{
    MemoryHeadroom h;
    h.addressSpace = 5000;
    h.cgroup = 3000;
    h.system = 4000;
    // A need equal to the smallest headroom still passes; one byte more is refused, with the limit
    // that was smallest, here the cgroup's 3000.
    EXPECT_TRUE(MemoryBudget::Check(3000, h));
    const MemoryCheck r = MemoryBudget::Check(3001, h);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.needBytes, 3001);
    EXPECT_EQ(r.availableBytes, 3000);
    EXPECT_EQ(r.limit, MemoryLimit::Cgroup);
}

} // namespace
