/*
 * Works out how many bytes the process can still allocate by reading proc and cgroup files, then
 * compares a need with the tightest limit. Measure collects the address-space, cgroup and system
 * figures independently, along with the calling thread's share; Check is plain arithmetic on the
 * three figures and reads neither files nor the share. The cgroup figure is the lowest one met
 * while walking from the process's group up to the mount point. A file that cannot be read gives
 * no limit or a zero count rather than an error.
 */
#include "memory/MemoryBudget.h"

#include "memory/MemoryShare.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr std::int64_t kKiB = 1024;
// cgroup v1 writes "no limit" as the largest page-aligned 63-bit value.
constexpr std::uint64_t kUnlimitedV1 = std::uint64_t{1} << 62;

// Skips leading blanks, reads decimal digits and ignores what follows, so "  2048 kB" gives 2048.
// An unsigned from_chars takes no sign and reports overflow, so "-1", "max" and a number beyond 64
// bits all give nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<std::string> ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// The number after "key" in a file of "key value" lines (/proc/meminfo, memory.stat).
std::optional<std::uint64_t> KeyedValue(const std::string& path, std::string_view key)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // The blank after the key keeps it from matching a longer key that starts the same way.
        // Keys from /proc files are therefore passed with their colon, as in "VmSize:".
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            (line[key.size()] == ' ' || line[key.size()] == '\t'))
            return ParseNumber(std::string_view(line).substr(key.size() + 1));
    }
    return std::nullopt;
}

// Empty parts between separators are kept, so field positions hold; empty text gives no parts at
// all.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

struct Hierarchy {
    bool v2 = false;
    std::string path;       // the process's cgroup in it
    std::string mountRoot;  // the part of the tree the mount shows
    std::string mountPoint;
};

bool Contains(const std::vector<std::string>& items, std::string_view item)
{
    for (const std::string& i : items)
        if (i == item)
            return true;
    return false;
}

// The memory hierarchies the process belongs to, v1 and v2, with their mount points.
std::vector<Hierarchy> MemoryHierarchies(const MemorySources& s)
{
    std::vector<Hierarchy> found;
    std::ifstream cgroups(s.cgroup);
    for (std::string line; std::getline(cgroups, line);) {
        // A line reads id:controllers:path, and the path is everything after the second colon,
        // further colons included. "0::/app" is the v2 entry, "5:memory:/app" a v1 entry; v1 lines
        // without the memory controller are dropped.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        Hierarchy h;
        h.path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty())
            h.v2 = true;
        else if (!Contains(Split(controllers, ','), "memory"))
            continue;
        found.push_back(h);
    }
    std::ifstream mounts(s.mountinfo);
    for (std::string line; std::getline(mounts, line);) {
        // A varying number of optional fields stands before the dash, so the root and mount point
        // are counted from the line's start, the file system type and its options from the dash.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> before = Split(line.substr(0, dash), ' ');
        const std::vector<std::string> after = Split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        const bool v2 = after[0] == "cgroup2";
        if (!v2 && !(after[0] == "cgroup" && Contains(Split(after[2], ','), "memory")))
            continue;
        // The first matching mount wins; a later mount of the same hierarchy leaves it alone. A
        // hierarchy with no mount keeps an empty mountPoint and is skipped by CgroupHeadroom.
        for (Hierarchy& h : found)
            if (h.v2 == v2 && h.mountPoint.empty()) {
                h.mountRoot = before[3];
                h.mountPoint = before[4];
            }
    }
    return found;
}

// Limit minus usage at one level of the tree; the file cache, active or not, does not
// count as used: the kernel drops it before it refuses the cgroup memory, and after a
// build or a big copy it can fill the whole limit. nullopt where this level sets no limit.
std::optional<std::int64_t> LevelHeadroom(const std::string& dir, bool v2)
{
    const std::optional<std::string> limitText = ReadFirstLine(dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes"));
    if (!limitText || *limitText == "max")
        return std::nullopt;
    const std::optional<std::uint64_t> limit = ParseNumber(*limitText);
    // The v1 "no limit" value depends on the page size, so everything from 2^62 up is taken as
    // unlimited instead of testing for one exact number.
    if (!limit || (!v2 && *limit >= kUnlimitedV1))
        return std::nullopt;
    const std::optional<std::string> usageText = ReadFirstLine(dir + (v2 ? "/memory.current" : "/memory.usage_in_bytes"));
    std::uint64_t usage = usageText ? ParseNumber(*usageText).value_or(0) : 0;
    const std::string stat = dir + "/memory.stat";
    const std::uint64_t fileCache = KeyedValue(stat, v2 ? "inactive_file" : "total_inactive_file").value_or(0) +
                                    KeyedValue(stat, v2 ? "active_file" : "total_active_file").value_or(0);
    // With a limit of 1000 MiB, usage of 900 and file cache of 300, 600 count as used and 400 are
    // left. The counters are read at different moments, so the cache can exceed the usage; the
    // test keeps the unsigned subtraction from wrapping.
    usage = fileCache < usage ? usage - fileCache : 0;
    const auto signedLimit = static_cast<std::int64_t>(*limit > INT64_MAX ? INT64_MAX : *limit);
    const auto signedUsage = static_cast<std::int64_t>(usage > INT64_MAX ? INT64_MAX : usage);
    return signedLimit > signedUsage ? signedLimit - signedUsage : 0;
}

std::optional<std::int64_t> CgroupHeadroom(const MemorySources& s)
{
    std::optional<std::int64_t> tightest;
    for (const Hierarchy& h : MemoryHierarchies(s)) {
        if (h.mountPoint.empty())
            continue;
        // The cgroup's folder under the mount, and every folder above it up to the mount.
        std::string relative = h.path;
        // Inside a container the mount may show only a subtree: with root "/box/a" and path
        // "/box/a/job", the folder is "/job" under the mount point.
        if (h.mountRoot != "/" && relative.compare(0, h.mountRoot.size(), h.mountRoot) == 0)
            relative = relative.substr(h.mountRoot.size());
        std::string dir = h.mountPoint + (relative == "/" ? "" : relative);
        // A parent's limit binds its children too, so each level is measured, the mount point
        // last. For "/a/b" that is mount/a/b, mount/a, then mount.
        for (;;) {
            if (const std::optional<std::int64_t> level = LevelHeadroom(dir, h.v2))
                tightest = tightest && *tightest < *level ? *tightest : *level;
            if (dir.size() <= h.mountPoint.size())
                break;
            dir.erase(dir.rfind('/'));
        }
    }
    return tightest;
}

std::optional<std::uint64_t> SoftAddressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return limit.rlim_cur;
}

} // namespace

MemoryHeadroom MemoryBudget::Measure(const MemorySources& s)
{
    MemoryHeadroom headroom;
    headroom.share = MemoryShare::OfThisThread();
    // A supplied function replaces getrlimit entirely, so its nullopt means no limit and does not
    // fall back to the real one.
    const std::optional<std::uint64_t> as = s.addressSpaceLimit ? s.addressSpaceLimit() : SoftAddressSpaceLimit();
    if (as) {
        const std::int64_t mapped = static_cast<std::int64_t>(KeyedValue(s.status, "VmSize:").value_or(0)) * kKiB;
        const auto limit = static_cast<std::int64_t>(*as > INT64_MAX ? INT64_MAX : *as);
        headroom.addressSpace = limit > mapped ? limit - mapped : 0;
    }
    headroom.cgroup = CgroupHeadroom(s);
    if (const std::optional<std::uint64_t> available = KeyedValue(s.meminfo, "MemAvailable:")) {
        const std::uint64_t swap = KeyedValue(s.meminfo, "SwapFree:").value_or(0);
        headroom.system = static_cast<std::int64_t>(*available + swap) * kKiB;
    }
    return headroom;
}

MemoryCheck MemoryBudget::Check(std::int64_t needBytes, const MemoryHeadroom& headroom)
{
    MemoryCheck tightest;
    tightest.needBytes = needBytes;
    // The None test lets the first limit present in, since availableBytes starts at 0. On a tie
    // the limit considered earlier stays.
    auto consider = [&](const std::optional<std::int64_t>& left, MemoryLimit kind) {
        if (left && (tightest.limit == MemoryLimit::None || *left < tightest.availableBytes)) {
            tightest.limit = kind;
            tightest.availableBytes = *left;
        }
    };
    consider(headroom.addressSpace, MemoryLimit::AddressSpace);
    consider(headroom.cgroup, MemoryLimit::Cgroup);
    consider(headroom.system, MemoryLimit::System);
    // Leaving limit at None is what makes the result fit. With 8, 2 and 3 GiB left and a need of
    // 2.5, the cgroup's 2 GiB is reported instead.
    if (tightest.limit == MemoryLimit::None || needBytes <= tightest.availableBytes)
        return {.needBytes = needBytes};
    return tightest;
}
