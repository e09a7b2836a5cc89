/*
 * Builds encoded test files, times how they load beside ffmpeg's decode, and prints the medians as
 * tables with their goals. The file objects own temporary folders, and the registered benchmarks
 * keep pointers or paths into them, so these objects must outlive the benchmark run. The
 * command-line runs also leave their peak memory in a process-wide map, which the summaries read
 * once the benchmarks are done. A negative number stands for a missing value on the way to the
 * tables and is printed as a dash.
 */
#include "DecodeBench.h"

#include "BenchProcess.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "RefusalBench.h"

#include "decode/SoundFileFactsReader.h"
#include "plot/NumberFormat.h"
#include "view/SonalyxView.h"

namespace {

// Goals are upper limits on a ratio: 1.5 lets a load take half as long again as ffmpeg, 0.1 gives
// the facts a tenth of its time.
constexpr double kGoalLoadVsFfmpeg = 1.5;
constexpr double kGoalInfoVsFfmpeg = 0.1;
// An MP3 without its Xing header states no length: its load grows the store as it goes.
constexpr double kGoalBareVsStated = 1.2;
// The hour of FLAC analysed whole against ffmpeg's decode of it on one thread.
constexpr double kGoalHourFlacVsFfmpeg = 0.5;

// The peak resident memory of each file's sonalyx-cli run, in MB.
std::map<std::string, double>& PeakRssMb()
{
    // Built on first use and kept until exit, so that the runs can write it and the summaries read
    // it later without passing it through the benchmark library.
    static std::map<std::string, double> peaks;
    return peaks;
}

void RunOurs(benchmark::State& state, const DecodeBenchFile* file)
{
    // The view is made before the clock starts and destroyed after the time is set, so only
    // LoadSound is counted.
    for (auto _ : state) {
        CSonalyxView view;
        const auto start = std::chrono::steady_clock::now();
        const WaveLoadResult result = view.LoadSound(file->path.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!result) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("the file was not loaded");
            break;
        }
    }
}

void RunFfmpeg(benchmark::State& state, const DecodeBenchFile* file)
{
    for (auto _ : state) {
        // The null output decodes everything and writes nothing. The time covers ffmpeg's start
        // and exit too, while the load above is timed inside this process.
        const double seconds = RunQuietly({"ffmpeg", "-nostdin", "-threads", "1", "-i", file->path, "-f", "null", "-"});
        if (seconds < 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// sonalyx-cli spectrum of the file, as a user runs it: the decode of the whole file and its peak memory.
void RunCliWith(benchmark::State& state, const DecodeBenchFile* file, const std::vector<std::string>& args)
{
    for (auto _ : state) {
        const InfoRun run = RunCliMeasured(args);
        if (!run.ok) {
            state.SkipWithError("sonalyx-cli failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        // A new id starts at 0.0 and keeps the largest value over its iterations and repetitions,
        // so the counter never falls between them.
        double& peak = PeakRssMb()[file->id];
        peak = std::max(peak, run.peakRssMb);
        state.counters["peak_rss_MB"] = peak;
    }
}

void RunCli(benchmark::State& state, const DecodeBenchFile* file) { RunCliWith(state, file, {"spectrum", file->path}); }

void RunInfo(benchmark::State& state, const DecodeBenchFile* file)
{
    for (auto _ : state) {
        // Both outputs are fresh in each pass, so facts from an earlier read can't pass for new
        // ones; a successful result without decoded facts still counts as a failure.
        WaveHeader header;
        std::optional<SoundFileFacts> decoded;
        const auto start = std::chrono::steady_clock::now();
        const WaveLoadResult result = ReadSoundFileFacts(file->path.c_str(), header, decoded);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!result || !decoded) {
            state.SkipWithError("no facts");
            break;
        }
    }
}

std::string Cell(double value, int decimals) { return value < 0 ? "-" : FormatFixed(value, 0, decimals); }

std::string Ratio(double a, double b, double goal)
{
    // A missing side or a zero divisor gives a dash. The unrounded ratio is compared: 300 against
    // 150 with a goal of 1.5 is 2 and is marked, while exactly 1.5 passes.
    if (a < 0 || b <= 0)
        return "-";
    return Cell(a / b, 3) + (a / b > goal ? " (missed)" : "");
}

} // namespace

DecodeBenchFiles::DecodeBenchFiles(double durationS)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/sonalyx-decode-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return;
    // Set before the first tool runs: after an early return the destructor still finds the folder
    // and removes it.
    m_dir = dir;
    const std::string source = m_dir + "/source.wav";
    const std::string seconds = FormatFixed(durationS, 0, 0);
    // Tones and a little noise: music-like work for the encoders and the decoders.
    if (RunQuietly({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", seconds, "sine", "440", "sine",
                    "3000", "synth", "pinknoise", "amod", "0.02", "vol", "0.5"}) < 0)
        return;
    const std::vector<DecodeBenchFile> wanted = {
        {"flac", "FLAC", m_dir + "/music.flac"}, {"mp3", "MP3 192k", m_dir + "/music.mp3"}, {"aac", "AAC 192k (M4A)", m_dir + "/music.m4a"},
        {"mp3-bare", "MP3 192k without Xing", m_dir + "/bare.mp3"}};
    // Entry i makes the file of wanted[i]; the two lists are matched by position alone and must
    // stay in the same order.
    const std::vector<std::vector<std::string>> encode = {
        {"flac", "-s", "-f", source, "-o", wanted[0].path},
        {"ffmpeg", "-nostdin", "-y", "-i", source, "-c:a", "libmp3lame", "-b:a", "192k", wanted[1].path},
        {"ffmpeg", "-nostdin", "-y", "-i", source, "-c:a", "aac", "-b:a", "192k", wanted[2].path},
        {"ffmpeg", "-nostdin", "-y", "-i", source, "-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0", wanted[3].path}};
    // A failed encoder drops only its own file. Without the flac tool, for instance, the MP3 and
    // AAC files are still measured.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (RunQuietly(encode[i]) >= 0)
            m_files.push_back(wanted[i]);
    std::filesystem::remove(source);
}

DecodeBenchFiles::~DecodeBenchFiles()
{
    if (!m_dir.empty()) {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

// Each benchmark stores the address of an element of files, so files has to stay alive and
// unchanged until the benchmarks have run.
void RegisterDecodeBenchmarks(const DecodeBenchFiles& files)
{
    for (const DecodeBenchFile& f : files.Files()) {
        benchmark::RegisterBenchmark(("decode/" + f.id + "/ours").c_str(), RunOurs, &f)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + f.id + "/ffmpeg").c_str(), RunFfmpeg, &f)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        // Reading the facts is short beside a full load, so it repeats for at least 0.1 s where
        // the loads run once.
        benchmark::RegisterBenchmark(("decode/" + f.id + "/info").c_str(), RunInfo, &f)
            ->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMillisecond);
        // The prefix takes in both "mp3" and "mp3-bare", the pair that the second table of the
        // summary compares.
        if (f.id.starts_with("mp3"))
            benchmark::RegisterBenchmark(("decode/" + f.id + "/cli").c_str(), RunCli, &f)
                ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

void PrintDecodeSummary(const MedianSource& m, const DecodeBenchFiles& files, double durationS)
{
    std::printf("\nDecoded loads, %s min of 44.1 kHz stereo, medians in ms (goals: load/ffmpeg <= %s, info/ffmpeg <= %s)\n\n",
                Cell(durationS / 60, 0).c_str(), Cell(kGoalLoadVsFfmpeg, 2).c_str(), Cell(kGoalInfoVsFfmpeg, 2).c_str());
    std::printf("| file | load | ffmpeg -threads 1 -f null | info | load/ffmpeg | info/ffmpeg |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const DecodeBenchFile& f : files.Files()) {
        const double ours = m.Median("decode/" + f.id + "/ours");
        const double ffmpeg = m.Median("decode/" + f.id + "/ffmpeg");
        const double info = m.Median("decode/" + f.id + "/info");
        std::printf("| %s | %s | %s | %s | %s | %s |\n", f.label.c_str(), Cell(ours, 1).c_str(), Cell(ffmpeg, 1).c_str(),
                    Cell(info, 2).c_str(), Ratio(ours, ffmpeg, kGoalLoadVsFfmpeg).c_str(),
                    Ratio(info, ffmpeg, kGoalInfoVsFfmpeg).c_str());
    }
    if (files.Files().empty())
        std::printf("(sox, flac or ffmpeg is missing: no decoded files)\n");
    // find, not operator[]: a lookup that inserted a missing id would turn "not run" into a peak
    // of 0 MB.
    const auto peak = [](const char* id) {
        const auto found = PeakRssMb().find(id);
        return found == PeakRssMb().end() ? -1.0 : found->second;
    };
    // These names have to match the registered ones letter for letter, since the medians are
    // looked up by name.
    const double bareLoad = m.Median("decode/mp3-bare/ours"), statedLoad = m.Median("decode/mp3/ours");
    const double bareCli = m.Median("decode/mp3-bare/cli"), statedCli = m.Median("decode/mp3/cli");
    std::printf("\nMP3 without its Xing header (no stated length) against the same with it (goal: <= %s)\n\n",
                Cell(kGoalBareVsStated, 2).c_str());
    std::printf("| | without Xing | with Xing | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| load, ms | %s | %s | %s |\n", Cell(bareLoad, 1).c_str(), Cell(statedLoad, 1).c_str(),
                Ratio(bareLoad, statedLoad, kGoalBareVsStated).c_str());
    std::printf("| sonalyx-cli spectrum, ms | %s | %s | %s |\n", Cell(bareCli, 1).c_str(), Cell(statedCli, 1).c_str(),
                Ratio(bareCli, statedCli, kGoalBareVsStated).c_str());
    std::printf("| sonalyx-cli spectrum, peak MB | %s | %s | %s |\n", Cell(peak("mp3-bare"), 1).c_str(),
                Cell(peak("mp3"), 1).c_str(), Ratio(peak("mp3-bare"), peak("mp3"), kGoalBareVsStated).c_str());
}

HourFlacBenchFile::HourFlacBenchFile(const std::string& wavePath)
{
    char dir[] = "/tmp/sonalyx-flac-hour-XXXXXX";
    // With no WAVE, no folder or a failed encoder, m_path stays empty, and both the registration
    // and the summary take that as the sign to leave the hour out.
    if (wavePath.empty() || mkdtemp(dir) == nullptr)
        return;
    m_dir = dir;
    const std::string path = m_dir + "/hour.flac";
    if (RunQuietly({"flac", "-s", "-f", "-o", path, wavePath}) >= 0)
        m_path = path;
}

HourFlacBenchFile::~HourFlacBenchFile()
{
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

namespace {

// The hour's file, as the summary keys it.
DecodeBenchFile& HourFlac()
{
    static DecodeBenchFile file{"flac-hour", "FLAC, 1 hour", ""};
    return file;
}

} // namespace

void RegisterHourFlacBenchmarks(const HourFlacBenchFile& file)
{
    if (file.Path().empty())
        return;
    // Stored before the registration because the lambda captures nothing and reads the path when
    // it runs. The path is a copy, but the file itself goes with the HourFlacBenchFile, which must
    // therefore live through the run.
    HourFlac().path = file.Path();
    // Seconds each: three repetitions, as the averages' hour.
    benchmark::RegisterBenchmark("decode/flac-hour/cli_spectrum_whole_65536", [](benchmark::State& state) {
        RunCliWith(state, &HourFlac(), {"spectrum", HourFlac().path, "--whole", "--length", "65536"});
    })->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/flac-hour/ffmpeg", RunFfmpeg, &HourFlac())
        ->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
}

void PrintHourFlacSummary(const MedianSource& m, const HourFlacBenchFile& file)
{
    std::printf("\nAn hour of 44.1 kHz stereo FLAC analysed whole, medians in ms (goal: <= %s x ffmpeg on one thread)\n\n",
                Cell(kGoalHourFlacVsFfmpeg, 2).c_str());
    if (file.Path().empty()) {
        std::printf("(flac is missing: no file)\n");
        return;
    }
    const double ours = m.Median("decode/flac-hour/cli_spectrum_whole_65536");
    const double ffmpeg = m.Median("decode/flac-hour/ffmpeg");
    // The peak is keyed by the file's id, not by the benchmark's name; -1.0 prints as a dash when
    // the run left none.
    const auto found = PeakRssMb().find(HourFlac().id);
    const double peak = found == PeakRssMb().end() ? -1.0 : found->second;
    std::printf("| sonalyx-cli spectrum --whole --length 65536 | peak MB | ffmpeg -threads 1 -f null | ratio |\n");
    std::printf("|---:|---:|---:|---:|\n");
    std::printf("| %s | %s | %s | %s |\n", Cell(ours, 1).c_str(), Cell(peak, 1).c_str(), Cell(ffmpeg, 1).c_str(),
                Ratio(ours, ffmpeg, kGoalHourFlacVsFfmpeg).c_str());
    std::printf("(decoder threads: as many as the machine's cores, %u here)\n", std::thread::hardware_concurrency());
}
