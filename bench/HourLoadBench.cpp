/*
 * Measures time and peak memory of loading an hour of sound by running each load in a child
 * process, so one load's memory cannot show in another's peak. The program starts itself again
 * with --load-sound, and RunLoadSoundChild does the work there. HourLoadBenchFile carries the
 * state: its constructor makes the FLAC, registration adds the empty run's peak, the benchmark
 * bodies raise the other peaks, and the summary reads them all. The object must therefore outlive
 * the benchmark run, and the summary comes last.
 */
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

// Applies to the FLAC row only, because the WAVE row holds no samples to divide by.
constexpr double kGoalPeakOverHolds = 1.10;
// What the window may hold of the hour: 1.2 x the WAVE's size, or the FLAC's PCM.
constexpr double kGoalPeakOverSize = 1.20;
// 44100 frames a second x 3600 seconds. The child refuses a file of any other length, and the PCM
// size is worked out from the same number.
constexpr std::int64_t kHourFrames = 158760000;

// The link names the running executable, so the child is this same program whatever the working
// directory or PATH.
std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The program's path on PATH (the measured spawn takes a path, not a name); empty when missing.
std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the first pass takes characters 0 to 7 and goes on at 9; the second
    // finds no colon, stops at the size, 13, and sets from to 14, which ends the loop.
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

// Reports the child's own seconds as manual time, so the work around the call does not count. The
// peak is the largest over the repetitions, while the summary is given medians for the times.
void RunLoad(benchmark::State& state, const std::string& path, double& peakMb)
{
    for (auto _ : state) {
        const InfoRun run = RunProgramMeasured({SelfPath(), "--load-sound", path});
        if (!run.ok) {
            state.SkipWithError("the hour was not loaded");
            break;
        }
        state.SetIterationTime(run.seconds);
        peakMb = std::max(peakMb, run.peakRssMb);
    }
}

void RunOurs(benchmark::State& state, HourLoadBenchFile* file) { RunLoad(state, file->Path(), file->oursPeakMb); }
void RunOursWave(benchmark::State& state, HourLoadBenchFile* file) { RunLoad(state, file->WavePath(), file->wavePeakMb); }

void RunFfmpeg(benchmark::State& state, HourLoadBenchFile* file)
{
    for (auto _ : state) {
        // One thread for the decoder and the null output keep this to plain decoding, with no file
        // written. -nostdin stops ffmpeg from reading the terminal.
        const InfoRun run = RunProgramMeasured({OnPath("ffmpeg"), "-nostdin", "-threads", "1", "-i", file->Path(), "-f", "null", "-"});
        if (!run.ok) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        file->ffmpegPeakMb = std::max(file->ffmpegPeakMb, run.peakRssMb);
    }
}

// Negative stands for "not measured" throughout this table, so unknown sizes, peaks and ratios all
// print as a dash.
std::string Cell(double value, int decimals) { return value < 0 ? "-" : FormatFixed(value, 0, decimals); }

} // namespace

HourLoadBenchFile::HourLoadBenchFile(const std::string& wave)
{
    char dir[] = "/tmp/sonalyx-hour-load-XXXXXX";
    if (wave.empty() || mkdtemp(dir) == nullptr)
        return;
    // Stored before encoding starts, so the destructor removes the folder even when the encoder is
    // missing or fails. m_path is set only after a successful encode, and an empty Path() turns
    // off registration and the table.
    m_dir = dir;
    m_wave = wave;
    std::error_code unknown;
    const std::uintmax_t waveBytes = std::filesystem::file_size(wave, unknown);
    waveFileMb = unknown ? -1.0 : static_cast<double>(waveBytes) / 1e6;
    const std::string flac = m_dir + "/hour.flac";
    const std::string encoder = OnPath("flac");
    const InfoRun encoded = encoder.empty() ? InfoRun{} : RunProgramMeasured({encoder, "-s", "-f", "-1", wave, "-o", flac});
    if (encoded.ok)
        m_path = flac;
}

HourLoadBenchFile::~HourLoadBenchFile()
{
    // Empty when no folder was made. Only the folder with the FLAC goes; the WAVE belongs to the
    // caller.
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

int RunLoadSoundChild(const char* path)
{
    // Leaves before any load, which gives the parent the peak of the bare process to subtract.
    if (std::strcmp(path, "-") == 0)
        return 0;
    // Adopted as the window adopts it, the first frame read from what it holds.
    LoadedSignal signal;
    if (!signal.Adopt(LoadedSignal::Read(path, MemorySources{})) || signal.Header().frames != kHourFrames)
        return 1;
    // Reading the first 256 frames shows that the adopted signal can deliver samples. Without a
    // source to read from, the left channel's buffer must be there instead.
    double frame[256];
    if (const SignalSource* shown = signal.Shown())
        return shown->Read(ChannelChoice{}, 0, 256, frame) == SourceError::None ? 0 : 1;
    return signal.Left() != nullptr ? 0 : 1;
}

void RegisterHourLoadBenchmarks(HourLoadBenchFile& file)
{
    if (file.Path().empty())
        return;
    // Measured once, here, outside the timed cases. If it fails, the baseline stays negative and
    // the summary shows no peaks for our loads.
    const InfoRun baseline = RunProgramMeasured({SelfPath(), "--load-sound", "-"});
    file.baselinePeakMb = baseline.ok ? baseline.peakRssMb : -1.0;
    // An hour of 44.1 kHz 16-bit stereo: 158760000 frames of two 16-bit samples.
    file.pcmMb = static_cast<double>(kHourFrames) * 4.0 / 1e6;
    const std::pair<const char*, void (*)(benchmark::State&, HourLoadBenchFile*)> rows[] = {
        {"load/flac_hour/ours", RunOurs}, {"load/flac_hour/ffmpeg", RunFfmpeg}, {"load/wave_hour/ours", RunOursWave}};
    for (const auto& [name, run] : rows)
        benchmark::RegisterBenchmark(name, run, &file)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
}

void PrintHourLoadSummary(double oursMs, double ffmpegMs, double waveMs, const HourLoadBenchFile& file)
{
    if (file.Path().empty()) {
        std::printf("\n(flac is missing: no 1-hour load)\n");
        return;
    }
    // A load that holds next to nothing may peak a little under the empty run.
    const auto grown = [&](double peakMb) {
        // With a baseline of 60 MB, a peak of 760 gives 700 and a peak of 58 gives 0, not -2,
        // which would print as unknown.
        return peakMb >= 0 && file.baselinePeakMb >= 0 ? std::max(0.0, peakMb - file.baselinePeakMb) : -1.0;
    };
    std::printf("\nThe window's load of 1 hour of 44.1 kHz 16-bit stereo, medians in ms, peaks above the process's own in MB\n"
                "(goals: peak <= %s x the WAVE's size or the FLAC's PCM, and <= %s x what the loaded signal holds)\n\n",
                Cell(kGoalPeakOverSize, 1).c_str(), Cell(kGoalPeakOverHolds, 2).c_str());
    std::printf("| file | load | ffmpeg -threads 1 -f null | load/ffmpeg | peak | size | peak/size | holds | peak/holds | ffmpeg peak |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // The WAVE is read in place (nothing held but the header); the FLAC is held as its PCM.
    const struct {
        const char* name;
        double ms, peakMb, sizeMb, holdsMb;
        bool peer;
    } rows[] = {{"WAVE (file size)", waveMs, grown(file.wavePeakMb), file.waveFileMb, 0.0, false},
                {"FLAC (PCM size)", oursMs, grown(file.oursPeakMb), file.pcmMb, file.pcmMb, true}};
    for (const auto& row : rows) {
        // A zero or unknown divisor gives -1, which prints as a dash and can never be marked as
        // missed. For the FLAC, 700 MB over 635.04 MB of PCM is 1.102: within the 1.20 goal but
        // over 1.10, so the last ratio prints as "1.10 (missed)", since the unrounded value is
        // compared.
        const double overSize = row.peakMb >= 0 && row.sizeMb > 0 ? row.peakMb / row.sizeMb : -1.0;
        const double overHolds = row.peakMb >= 0 && row.holdsMb > 0 ? row.peakMb / row.holdsMb : -1.0;
        std::printf("| %s | %s | %s | %s | %s | %s | %s%s | %s | %s%s | %s |\n", row.name, Cell(row.ms, 0).c_str(),
                    row.peer ? Cell(ffmpegMs, 0).c_str() : "-",
                    row.peer && row.ms > 0 && ffmpegMs > 0 ? Cell(row.ms / ffmpegMs, 2).c_str() : "-", Cell(row.peakMb, 0).c_str(),
                    Cell(row.sizeMb, 0).c_str(), Cell(overSize, 2).c_str(), overSize > kGoalPeakOverSize ? " (missed)" : "",
                    Cell(row.holdsMb, 0).c_str(), Cell(overHolds, 2).c_str(), overHolds > kGoalPeakOverHolds ? " (missed)" : "",
                    row.peer ? Cell(file.ffmpegPeakMb, 0).c_str() : "-");
    }
    // Spek draws on a display only: it has no headless run to measure beside these.
    std::printf("%s\n", OnPath("spek").empty() ? "(spek is not installed: no row beside it)"
                                               : "(spek is installed but draws only on a display: not measured)");
}
