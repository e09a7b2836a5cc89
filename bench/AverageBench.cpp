/*
 * Times an average spectrum over a generated hour-long WAVE file, through the sonalyx-cli process
 * and through a Python script that runs scipy's welch. The AverageBenchFile constructor writes the
 * file, registration hands the benchmark library a pointer to that object, and the run functions
 * report the seconds that come back from each child run instead of the loop's own clock. Peak
 * memory travels beside the times: a CLI run leaves its highest value in the file object, where
 * the summary reads it once the benchmarks are done. A negative number means not measured and
 * prints as a dash.
 */
#include "AverageBench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "RefusalBench.h"
#include "plot/NumberFormat.h"

namespace {

constexpr std::int64_t kRateHz = 44100;
// 158,760,000 frames; at 4 bytes a frame that is 635,040,000 bytes, which fits the 32-bit sizes of
// a WAVE header. kBlockFrames goes into it exactly 360 times, so the write loop ends on the size
// the header announces.
constexpr std::int64_t kFrames = kRateHz * 3600;
constexpr std::int64_t kBlockFrames = kRateHz * 10;
constexpr double kGoalManyCores = 0.1;  // ours / scipy on 8 cores or more
constexpr double kGoalFewCores = 0.25;
constexpr double kGoalPeakMb = 300.0;
constexpr double kGoalLongOverShort = 2.0;

// Lowest byte first, as a WAVE header stores its numbers: Le(44100, 4) takes 0xAC44 and gives the
// bytes 44 AC 00 00.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::vector<std::string> CliArgs(const std::string& path, int length)
{
    return {"spectrum", path, "--whole", "--length", std::to_string(length), "--window", "hann"};
}

// The peer's own timing of welch, in seconds; negative when it failed.
double RunScipy(const std::string& path, int length)
{
    // The command goes through a shell; the single quotes keep a path with spaces in one argument.
    const std::string command = "/usr/bin/python3 " SONALYX_BENCH_DIR "/welch_peer.py '" + path + "' " + std::to_string(length);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1.0;
    // pclose also waits for the child, so it has to run even when no number was read. A number
    // printed by a script that then exits with an error is dropped.
    return pclose(pipe) == 0 ? seconds : -1.0;
}

void RunCli(benchmark::State& state, AverageBenchFile* file, int length)
{
    for (auto _ : state) {
        const InfoRun run = RunCliMeasured(CliArgs(file->Path(), length));
        if (!run.ok) {
            state.SkipWithError("sonalyx-cli spectrum --whole failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        // The file object keeps the highest peak over the repetitions, since this function starts
        // afresh for each of them.
        file->NotePeakRssMb(length, run.peakRssMb);
    }
    state.counters["peak_rss_MB"] = file->PeakRssMb(length);
}

void RunPeer(benchmark::State& state, const AverageBenchFile* file, int length)
{
    for (auto _ : state) {
        const double seconds = RunScipy(file->Path(), length);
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
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    m_path = m_dir + "/hour.wav";
    const auto dataBytes = static_cast<std::uint32_t>(kFrames * 4);
    const std::string head = "RIFF" + Le(dataBytes + 36, 4) + "WAVE" + "fmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) +
                             Le(kRateHz, 4) + Le(kRateHz * 4, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(dataBytes, 4);
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * 2);
    // A fixed seed, so that each run of the benchmark works on the same samples.
    std::uint32_t state = 1;
    const double pi = std::acos(-1.0);
    for (std::int64_t i = 0; i < kBlockFrames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 200.0;
        // Over the block's ten seconds the tones make 500 and 12345 whole cycles, so they run on
        // without a jump where one block follows another. The sum stays within 8000 + 3000 + 100 =
        // 11100, well inside 16 bits.
        const double v = 8000.0 * std::sin(2 * pi * 50.0 * static_cast<double>(i) / kRateHz) +
                         3000.0 * std::sin(2 * pi * 1234.5 * static_cast<double>(i) / kRateHz) + noise;
        block[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(std::lround(v));
        // The right channel is the left one inverted at half the level, so a result taken from the
        // wrong channel or from a mix would differ.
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
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

double AverageBenchFile::PeakRssMb(int length) const { return length == 65536 ? m_peak65536 : m_peak1048576; }

void AverageBenchFile::NotePeakRssMb(int length, double mb)
{
    // There are two slots only: a length other than 65536 lands in the one for 1048576. Both start
    // at -1, so the first real measurement replaces it.
    double& peak = length == 65536 ? m_peak65536 : m_peak1048576;
    if (mb > peak)
        peak = mb;
}

bool VerifyAverages(const AverageBenchFile& file)
{
    // A trial run at a length that is not benchmarked. Its peak is not noted, because
    // NotePeakRssMb would count it under 1048576.
    if (!RunCliMeasured(CliArgs(file.Path(), 4096)).ok) {
        std::fprintf(stderr, "sonalyx-cli spectrum --whole on the hour failed\n");
        return false;
    }
    return true;
}

// The registered cases keep the address of file, so it must outlive the benchmark run.
// PrintSummary in BenchMain.cpp looks the medians up by these exact names.
void RegisterAverageBenchmarks(AverageBenchFile& file)
{
    // Seconds each: three repetitions are enough beside the others' nine.
    for (const int length : {65536, 1048576})
        benchmark::RegisterBenchmark(("average/cli_hour_" + std::to_string(length)).c_str(), RunCli, &file, length)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("average/scipy_welch_hour_65536", RunPeer, &file, 65536)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
}

void PrintAverageSummary(double oursMs, double scipyMs, double longMs, const AverageBenchFile& file)
{
    // hardware_concurrency may return 0 when the count is unknown; that is taken as one core and
    // so as the goal for few cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double goal = cores >= 8 ? kGoalManyCores : kGoalFewCores;
    // Without both medians the ratio is -1, which prints as a dash and is never above the goal.
    // For example, 1200 ms against 10000 ms gives 0.120: missed on 8 cores (0.10), met on 4
    // (0.25).
    const double ratio = oursMs > 0 && scipyMs > 0 ? oursMs / scipyMs : -1.0;
    const double longRatio = oursMs > 0 && longMs > 0 ? longMs / oursMs : -1.0;
    const double peak = file.PeakRssMb(65536);
    const double longPeak = file.PeakRssMb(1048576);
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
    // One miss mark covers both lengths. Reaching 300 MB exactly is already a miss, unlike the
    // ratios above, which may equal their goals.
    std::printf("Peak memory of sonalyx-cli: %s MB at N = 65536, %s MB at N = 1048576 (goal < %s MB%s)\n",
                Cell(peak, 1).c_str(), Cell(longPeak, 1).c_str(), Cell(kGoalPeakMb, 0).c_str(),
                peak >= kGoalPeakMb || longPeak >= kGoalPeakMb ? ", missed" : "");
}
