/*
 * Times the average spectrum of an hour-long recording, computed by sonalyx-cli and by scipy's
 * welch, and prints the medians against fixed goals. AverageBenchFile writes the recording,
 * removes it at the end, and carries the highest memory use of each CLI case from the timed runs
 * to the summary. The registered cases hold pointers to it, so it has to outlive the benchmark
 * run. Cases and summary meet only through the case names, so a name changed in one place has to
 * change in the other.
 */
#include "AverageBench.h"

#include "BenchBytes.h"
#include "BenchProcess.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DecodeBench.h"
#include "RefusalBench.h"
#include "plot/NumberFormat.h"

namespace {

constexpr std::int64_t kRateHz = 44100;
constexpr std::int64_t kFrames = kRateHz * 3600;
// kFrames is exactly 360 of these blocks. The file is written in whole blocks, so an hour that was
// not a multiple of the block would hold more data than its header says.
constexpr std::int64_t kBlockFrames = kRateHz * 10;
constexpr double kGoalManyCores = 0.1;  // ours / scipy on 8 cores or more
constexpr double kGoalFewCores = 0.25;
constexpr double kGoalPeakMb = 300.0;
constexpr double kGoalLongOverShort = 2.0;

constexpr double kGoalMedianOverMean = 3.0;
constexpr double kGoalMedianOneCpuOverScipy = 1.0;

std::vector<std::string> CliArgs(const std::string& path, int length, const char* average = "mean")
{
    return {"spectrum", path, "--whole", "--length", std::to_string(length), "--window", "hann", "--average", average};
}

// The first CPU this process may run on, for the rows on one CPU.
std::string FirstCpu()
{
    // A process confined to CPUs 4 to 7 gets "4" here, where asking taskset for CPU 0 could be
    // refused. If the mask cannot be read, the answer falls back to "0".
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                return std::to_string(c);
    return "0";
}

// A command on the first CPU alone, or as it is.
std::vector<std::string> OnCpus(bool oneCpu, std::vector<std::string> command)
{
    // The command must already start with its program. taskset then sets the affinity before that
    // program starts, and the threads it creates inherit it.
    if (oneCpu)
        command.insert(command.begin(), {"/usr/bin/taskset", "-c", FirstCpu()});
    return command;
}

// One row of the benchmark. The name is the key for the registered case, its peak memory and the
// summary's lookups, and "scipy" inside it selects the peer. The file is borrowed, not owned.
struct AverageCase {
    AverageBenchFile* file;
    int length;
    const char* average;
    bool oneCpu;
    std::string name;
};

// The peer's own timing of welch, in seconds; negative when it failed.
double RunScipy(const std::string& path, int length, const char* average = "mean", bool oneCpu = false)
{
    // The single quotes keep a path with spaces one word in the shell.
    const std::string command = (oneCpu ? "/usr/bin/taskset -c " + FirstCpu() + " " : std::string()) +
                                "/usr/bin/python3 " SONALYX_BENCH_DIR "/welch_peer.py '" + path + "' " +
                                std::to_string(length) + " " + average;
    return PeerSeconds(command);
}

// Times the whole process: the iteration's time is the one RunProgramMeasured returns, not the
// loop's own clock.
void RunCli(benchmark::State& state, const AverageCase* c)
{
    std::vector<std::string> command = CliArgs(c->file->Path(), c->length, c->average);
    command.insert(command.begin(), SONALYX_CLI_PATH);
    for (auto _ : state) {
        const InfoRun run = RunProgramMeasured(OnCpus(c->oneCpu, command));
        if (!run.ok) {
            // SkipWithError only marks the run as failed; a range-for loop over the state has to
            // be left by hand.
            state.SkipWithError("sonalyx-cli spectrum --whole failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        c->file->NotePeakRssMb(c->name, run.peakRssMb);
    }
    // Read back from the file object, so this is the highest peak over the repetitions so far, not
    // this run's alone.
    state.counters["peak_rss_MB"] = c->file->PeakRssMb(c->name);
}

void RunPeer(benchmark::State& state, const AverageCase* c)
{
    for (auto _ : state) {
        const double seconds = RunScipy(c->file->Path(), c->length, c->average, c->oneCpu);
        // A negative time is the failure signal and must not reach SetIterationTime, where it
        // would count as a measurement.
        if (seconds < 0) {
            state.SkipWithError("scipy's welch failed (python3-scipy installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

std::string Cell(double value, int decimals) { return value < 0 ? "-" : FormatFixed(value, 0, decimals); }

} // namespace

AverageBenchFile::AverageBenchFile()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-bench-average-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern must be writable and holds the
    // folder's real name only after the call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    m_path = m_dir + "/hour.wav";
    // Two channels of 16 bits make 4 bytes a frame, 635,040,000 in all, which fits the header's
    // 32-bit sizes.
    const auto dataBytes = static_cast<std::uint32_t>(kFrames * 4);
    const std::string head = "RIFF" + LittleEndian(dataBytes + 36, 4) + "WAVE" + "fmt " + LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(2, 2) +
                             LittleEndian(kRateHz, 4) + LittleEndian(kRateHz * 4, 4) + LittleEndian(4, 2) + LittleEndian(16, 2) + "data" + LittleEndian(dataBytes, 4);
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * 2);
    std::uint32_t state = 1;
    const double pi = std::acos(-1.0);
    for (std::int64_t i = 0; i < kBlockFrames; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and the top 24 bits scale to noise within 100
        // either side of zero. From state 1 the first step gives 1015568748 and noise of about
        // -52.7; both sines are 0 at i = 0, so the first frame is -53 left and 26 right.
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 200.0;
        // Ten seconds hold 500 whole cycles of the first tone and 12,345 of the second, so the
        // tones run on without a jump where blocks meet. The largest sum, 8000 + 3000 + 100, stays
        // well inside 16 bits.
        const double v = 8000.0 * std::sin(2 * pi * 50.0 * static_cast<double>(i) / kRateHz) +
                         3000.0 * std::sin(2 * pi * 1234.5 * static_cast<double>(i) / kRateHz) + noise;
        block[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(std::lround(v));
        block[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(std::lround(-v / 2));
    }
    const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        throw std::runtime_error("cannot write " + m_path);
    const auto blockBytes = static_cast<ssize_t>(block.size() * sizeof(std::int16_t));
    for (std::int64_t f = 0; f < kFrames; f += kBlockFrames)
        if (write(fd, block.data(), static_cast<std::size_t>(blockBytes)) != blockBytes)
            throw std::runtime_error("cannot write " + m_path);
    // On the disk before the rows run: 635 MB written back while they run would slow
    // whichever row runs first.
    if (fsync(fd) != 0)
        throw std::runtime_error("cannot write " + m_path);
    close(fd);
}

AverageBenchFile::~AverageBenchFile()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

double AverageBenchFile::PeakRssMb(const std::string& name) const
{
    const auto it = m_peaks.find(name);
    return it == m_peaks.end() ? -1.0 : it->second;
}

void AverageBenchFile::NotePeakRssMb(const std::string& name, double mb)
{
    // emplace leaves an existing entry alone, so the first run stores its value and later ones can
    // only raise it: 210, 205, 214 ends as 214.
    const auto [it, added] = m_peaks.emplace(name, mb);
    if (!added && mb > it->second)
        it->second = mb;
}

bool VerifyAverages(const AverageBenchFile& file)
{
    // One untimed run at a short length, so that a CLI that cannot process the file stops the
    // bench before the long rows.
    if (!RunCliMeasured(CliArgs(file.Path(), 4096)).ok) {
        std::fprintf(stderr, "sonalyx-cli spectrum --whole on the hour failed\n");
        return false;
    }
    return true;
}

void RegisterAverageBenchmarks(AverageBenchFile& file)
{
    // Seconds each: three repetitions are enough beside the others' nine; scipy's median
    // of the hour takes over ten seconds a run on one CPU, so two.
    static std::vector<AverageCase> cases;
    // Static because the library keeps the address of each case and uses it when the benchmarks
    // run, after this function has returned. The vector is filled before an address is taken;
    // growing it afterwards could move the elements.
    cases = {
        {&file, 65536, "mean", false, "average/cli_hour_65536"},
        {&file, 1048576, "mean", false, "average/cli_hour_1048576"},
        {&file, 65536, "median", false, "average/cli_hour_median_65536"},
        {&file, 1048576, "median", false, "average/cli_hour_median_1048576"},
        {&file, 65536, "median", true, "average/cli_1cpu_hour_median_65536"},
        {&file, 65536, "mean", false, "average/scipy_welch_hour_65536"},
        {&file, 65536, "median", true, "average/scipy_welch_1cpu_hour_median_65536"},
    };
    for (const AverageCase& c : cases) {
        const bool peer = c.name.find("scipy") != std::string::npos;
        const bool slowPeer = peer && std::string(c.average) == "median";
        // Iterations(1) makes each repetition a single process run, and Repetitions set here takes
        // precedence over the count on the command line.
        benchmark::RegisterBenchmark(c.name.c_str(), peer ? RunPeer : RunCli, &c)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(slowPeer ? 2 : 3)
            ->Unit(benchmark::kMillisecond);
    }
}

// A ratio is formed only when both of its medians are positive and is -1 otherwise. That prints as
// a dash and cannot exceed a goal, so a case left out by a filter is not marked as missed.
void PrintAverageSummary(const MedianSource& r, const AverageBenchFile& file)
{
    const double oursMs = r.Median("average/cli_hour_65536");
    const double scipyMs = r.Median("average/scipy_welch_hour_65536");
    const double longMs = r.Median("average/cli_hour_1048576");
    // hardware_concurrency may return 0 when the count is unknown; that becomes 1 and takes the
    // goal for few cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double goal = cores >= 8 ? kGoalManyCores : kGoalFewCores;
    // For example, 500 ms against 6250 ms is 0.080, within the 0.1 for 8 cores or more. A long run
    // of 1500 ms beside the same 500 gives 3.00, over its goal of 2.
    const double ratio = oursMs > 0 && scipyMs > 0 ? oursMs / scipyMs : -1.0;
    const double longRatio = oursMs > 0 && longMs > 0 ? longMs / oursMs : -1.0;
    const double peak = file.PeakRssMb("average/cli_hour_65536");
    const double longPeak = file.PeakRssMb("average/cli_hour_1048576");
    std::printf("\nWhole-file average, an hour of 44.1 kHz 16-bit stereo, left channel, Hann, 50 %% overlap (%u cores):\n",
                cores);
    std::printf("| case | median ms | ratio | goal |\n|---|---:|---:|---|\n");
    std::printf("| sonalyx-cli spectrum --whole, N = 65536 (the whole process) | %s | %s | <= %s x scipy%s |\n",
                Cell(oursMs, 0).c_str(), Cell(ratio, 3).c_str(), Cell(goal, 2).c_str(),
                ratio > goal ? " (missed)" : "");
    std::printf("| scipy.signal.welch, N = 65536 (welch alone, samples mapped) | %s | 1 | |\n", Cell(scipyMs, 0).c_str());
    std::printf("| sonalyx-cli spectrum --whole, N = 1048576 | %s | %s | <= %s x N = 65536%s |\n", Cell(longMs, 0).c_str(),
                Cell(longRatio, 2).c_str(), Cell(kGoalLongOverShort, 0).c_str(),
                longRatio > kGoalLongOverShort ? " (missed)" : "");
    std::printf("Peak memory of sonalyx-cli: %s MB at N = 65536, %s MB at N = 1048576 (goal < %s MB%s)\n",
                Cell(peak, 1).c_str(), Cell(longPeak, 1).c_str(), Cell(kGoalPeakMb, 0).c_str(),
                peak >= kGoalPeakMb || longPeak >= kGoalPeakMb ? ", missed" : "");
    std::printf("\nThe median of the same hour (--average median):\n| case | median ms | ratio | goal | peak MB |\n|---|---:|---:|---|---:|\n");
    // The case names are built from these lengths, so they must be the lengths registered above.
    for (const int length : {65536, 1048576}) {
        const std::string n = std::to_string(length);
        const double mean = r.Median("average/cli_hour_" + n);
        const double median = r.Median("average/cli_hour_median_" + n);
        const double medianRatio = mean > 0 && median > 0 ? median / mean : -1.0;
        std::printf("| sonalyx-cli median, N = %s | %s | %s | <= %s x the mean%s | %s |\n", n.c_str(), Cell(median, 0).c_str(),
                    Cell(medianRatio, 2).c_str(), Cell(kGoalMedianOverMean, 0).c_str(),
                    medianRatio > kGoalMedianOverMean ? " (missed)" : "",
                    Cell(file.PeakRssMb("average/cli_hour_median_" + n), 0).c_str());
    }
    const double oneCpu = r.Median("average/cli_1cpu_hour_median_65536");
    const double scipyMedian = r.Median("average/scipy_welch_1cpu_hour_median_65536");
    const double cpuRatio = oneCpu > 0 && scipyMedian > 0 ? oneCpu / scipyMedian : -1.0;
    std::printf("| sonalyx-cli median on 1 CPU, N = 65536 (the whole process) | %s | %s | <= %s x scipy%s | %s |\n",
                Cell(oneCpu, 0).c_str(), Cell(cpuRatio, 3).c_str(), Cell(kGoalMedianOneCpuOverScipy, 0).c_str(),
                cpuRatio > kGoalMedianOneCpuOverScipy ? " (missed)" : "",
                Cell(file.PeakRssMb("average/cli_1cpu_hour_median_65536"), 0).c_str());
    std::printf("| scipy.signal.welch(average='median') on 1 CPU, N = 65536 (welch alone) | %s | 1 | | |\n",
                Cell(scipyMedian, 0).c_str());
}
