/*
 * Counts the threads the process may keep busy: the affinity mask gives a starting count, and a
 * CPU quota on the process's control group or a group above it can only lower it. The cgroup file
 * gives the group's path, the mount table turns it into folders, and the quota files there are
 * parsed into CPUs and rounded up to threads. A source that can't be read sets no limit.
 */
#include "analysis/GrantedCores.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include <sched.h>

namespace analysis {

namespace {

// Takes one whole decimal integer between blanks; trailing text, an empty string or a value beyond
// long long gives nullopt, which ends up as no quota.
std::optional<double> Number(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
        text.remove_suffix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return static_cast<double>(value);
}

// Parts at or below zero mean no quota, which covers v1's -1 and avoids dividing by a zero period.
std::optional<double> Ratio(std::optional<double> quota, std::optional<double> period)
{
    if (!quota || !period || *quota <= 0.0 || *period <= 0.0)
        return std::nullopt;
    return *quota / *period;
}

// A file that can't be opened gives an empty string, which Number rejects.
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Keeps empty fields, so "0::/a" gives "0", "" and "/a". The views point into text, which must
// outlive them.
std::vector<std::string_view> Fields(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

bool Has(const std::vector<std::string_view>& items, std::string_view item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The folder of the process's CPU controller and each folder above it up to the mount,
// for v2 (the unified tree) or v1 (the hierarchy with "cpu").
std::vector<std::string> CpuFolders(const CpuSources& s, bool v2)
{
    std::string path;
    bool found = false;
    std::ifstream cgroups(s.cgroup);
    for (std::string line; !found && std::getline(cgroups, line);) {
        const std::vector<std::string_view> f = Fields(line, ':');
        if (f.size() < 3)
            continue;
        const bool unified = f[0] == "0" && f[1].empty();
        if (unified == v2 && (v2 || Has(Fields(f[1], ','), "cpu"))) {
            // Cut by offset rather than taken from f[2], since the path may itself hold colons.
            path = std::string(line.substr(f[0].size() + f[1].size() + 2));
            found = true;
        }
    }
    if (!found)
        return {};
    std::ifstream mounts(s.mountinfo);
    for (std::string line; std::getline(mounts, line);) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        // Fields 3 and 4 are the mounted root and the mount point; after the dash come the
        // filesystem type, the source and the super options, where v1 names its controllers.
        const std::vector<std::string_view> before = Fields(std::string_view(line).substr(0, dash), ' ');
        const std::vector<std::string_view> after = Fields(std::string_view(line).substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        if (v2 ? after[0] != "cgroup2" : (after[0] != "cgroup" || !Has(Fields(after[2], ','), "cpu")))
            continue;
        const std::string root(before[3]);
        const std::string mount(before[4]);
        std::string relative = path;
        // A mount may show only a subtree: root /a and path /a/b leave /b below the mount point.
        if (root != "/" && relative.compare(0, root.size(), root) == 0)
            relative = relative.substr(root.size());
        std::vector<std::string> folders;
        // The process's own group comes first, which OwnCpuGroupFolder relies on; each turn then
        // drops the last path component until the mount point itself is listed.
        for (std::string dir = mount + (relative == "/" ? "" : relative);; dir.erase(dir.rfind('/'))) {
            folders.push_back(dir);
            if (dir.size() <= mount.size())
                break;
        }
        return folders;
    }
    return {};
}

int AffinityCores()
{
    // A mask of 1024 CPUs first, then wider ones for the machines that have more.
    for (int cpus = 1024; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(cpus));
        if (set == nullptr)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(static_cast<std::size_t>(cpus));
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got)
            return count;
        // EINVAL here means a mask narrower than the kernel's, so only that is worth a wider try.
        if (errno != EINVAL)
            break;
    }
    return static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace

std::optional<double> CpuMaxCores(std::string_view cpuMax)
{
    const std::vector<std::string_view> f = Fields(cpuMax.substr(0, cpuMax.find('\n')), ' ');
    if (f.empty() || f[0] == "max")
        return std::nullopt;
    // "150000 100000" gives 1.5; a missing period counts as 100000 microseconds.
    return Ratio(Number(f[0]), f.size() > 1 ? Number(f[1]) : std::optional<double>(100000.0));
}

std::optional<double> CfsQuotaCores(std::string_view quota, std::string_view period)
{
    return Ratio(Number(quota), Number(period));
}

int ThreadsForQuota(double cores)
{
    // The small subtraction keeps a rounding error just above a whole number from adding a thread;
    // clamping before the cast keeps it in int's range, and 0.2 CPUs still get one thread.
    return static_cast<int>(std::clamp(std::ceil(cores - 1e-9), 1.0, 65536.0));
}

std::string OwnCpuGroupFolder(const CpuSources& sources, bool unified)
{
    const std::vector<std::string> folders = CpuFolders(sources, unified);
    return folders.empty() ? std::string() : folders.front();
}

int GrantedCores(const CpuSources& s)
{
    // At least 1, as hardware_concurrency may return 0.
    int cores = std::max(1, s.affinity ? s.affinity() : AffinityCores());
    // Both hierarchies are looked at, since a system can mount v1 and v2 side by side.
    for (const bool v2 : {true, false}) {
        for (const std::string& dir : CpuFolders(s, v2)) {
            const std::optional<double> quota =
                v2 ? CpuMaxCores(FirstLine(dir + "/cpu.max"))
                   : CfsQuotaCores(FirstLine(dir + "/cpu.cfs_quota_us"), FirstLine(dir + "/cpu.cfs_period_us"));
            if (quota)
                cores = std::min(cores, ThreadsForQuota(*quota));
        }
    }
    return cores;
}

int GrantedCores()
{
    static const int granted = GrantedCores(CpuSources{});
    return granted;
}

} // namespace analysis
