#include "HourLoadBench.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "RefusalBench.h"
#include "plot/NumberFormat.h"
#include "view/LoadedSignal.h"

namespace {

constexpr double kGoalPeakOverHolds = 1.10;

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The program's path on PATH (the measured spawn takes a path, not a name); empty when missing.
std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

void RunOurs(benchmark::State& state, HourLoadBenchFile* file)
{
    for (auto _ : state) {
        const InfoRun run = RunProgramMeasured({SelfPath(), "--load-sound", file->Path()});
        if (!run.ok) {
            state.SkipWithError("the hour was not loaded");
            break;
        }
        state.SetIterationTime(run.seconds);
        file->oursPeakMb = std::max(file->oursPeakMb, run.peakRssMb);
    }
}

void RunFfmpeg(benchmark::State& state, HourLoadBenchFile* file)
{
    for (auto _ : state) {
        const InfoRun run = RunProgramMeasured({OnPath("ffmpeg"), "-nostdin", "-threads", "1", "-i", file->Path(), "-f", "null", "-"});
        if (!run.ok) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        file->ffmpegPeakMb = std::max(file->ffmpegPeakMb, run.peakRssMb);
    }
}

std::string Cell(double value, int decimals) { return value < 0 ? "-" : FormatFixed(value, 0, decimals); }

} // namespace

HourLoadBenchFile::HourLoadBenchFile(const std::string& wave)
{
    char dir[] = "/tmp/sonalyx-hour-load-XXXXXX";
    if (wave.empty() || mkdtemp(dir) == nullptr)
        return;
    m_dir = dir;
    const std::string flac = m_dir + "/hour.flac";
    const std::string encoder = OnPath("flac");
    const InfoRun encoded = encoder.empty() ? InfoRun{} : RunProgramMeasured({encoder, "-s", "-f", "-1", wave, "-o", flac});
    if (encoded.ok)
        m_path = flac;
}

HourLoadBenchFile::~HourLoadBenchFile()
{
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

int RunLoadSoundChild(const char* path)
{
    if (std::strcmp(path, "-") == 0)
        return 0;
    const LoadedSignal::Contents read = LoadedSignal::Read(path, MemorySources{});
    return read.result && read.header.frames == 158760000 ? 0 : 1;
}

void RegisterHourLoadBenchmarks(HourLoadBenchFile& file)
{
    if (file.Path().empty())
        return;
    const InfoRun baseline = RunProgramMeasured({SelfPath(), "--load-sound", "-"});
    file.baselinePeakMb = baseline.ok ? baseline.peakRssMb : -1.0;
    // An hour of 44.1 kHz stereo: 158760000 frames of two doubles.
    file.holdsMb = 158760000.0 * 16.0 / 1e6;
    for (const char* who : {"ours", "ffmpeg"})
        benchmark::RegisterBenchmark((std::string("load/flac_hour/") + who).c_str(), std::strcmp(who, "ours") == 0 ? RunOurs : RunFfmpeg,
                                     &file)
            ->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
}

void PrintHourLoadSummary(double oursMs, double ffmpegMs, const HourLoadBenchFile& file)
{
    if (file.Path().empty()) {
        std::printf("\n(flac is missing: no 1-hour FLAC load)\n");
        return;
    }
    const double grown = file.oursPeakMb >= 0 && file.baselinePeakMb >= 0 ? file.oursPeakMb - file.baselinePeakMb : -1.0;
    std::printf("\nThe window's load of 1 hour of 44.1 kHz stereo FLAC, medians in ms, peaks in MB (goal: peak <= %s x what it holds)\n\n",
                Cell(kGoalPeakOverHolds, 2).c_str());
    std::printf("| load | ffmpeg -threads 1 -f null | load/ffmpeg | peak above the process's own | holds | peak/holds | ffmpeg peak |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    const double ratio = grown >= 0 ? grown / file.holdsMb : -1.0;
    std::printf("| %s | %s | %s | %s | %s | %s%s | %s |\n", Cell(oursMs, 0).c_str(), Cell(ffmpegMs, 0).c_str(),
                oursMs > 0 && ffmpegMs > 0 ? Cell(oursMs / ffmpegMs, 2).c_str() : "-", Cell(grown, 0).c_str(),
                Cell(file.holdsMb, 0).c_str(), Cell(ratio, 2).c_str(), ratio > kGoalPeakOverHolds ? " (missed)" : "",
                Cell(file.ffmpegPeakMb, 0).c_str());
}
