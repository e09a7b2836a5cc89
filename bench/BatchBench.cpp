/*
 * Compares sonalyx-cli batch on one job and on all cores with a Dask run and a plain Python loop
 * over the same generated corpus. BatchBenchFiles encodes a few master recordings, copies them
 * into the corpus and writes a list of the paths for the Python peers. Each row runs through
 * Costed, which stores its CPU seconds and the load average in a map shared by the whole file. The
 * summary joins that map with the medians by row name, so it has to be printed after the
 * benchmarks have run and while the files object still exists.
 */
#include "BatchBench.h"

#include "BenchBytes.h"
#include "BenchProcess.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "RefusalBench.h"
#include "analysis/GrantedCores.h"
#include "plot/NumberFormat.h"

namespace {

constexpr int kDefaultFiles = 300;  // the Python loop takes a quarter of a second a file
constexpr std::uint32_t kRateHz = 44100;
constexpr int kSeconds = 10;
// The speed-up divided by the cores: on 8 cores the batch must run at least 6.4 times as fast as
// with one job.
constexpr double kGoalPerCore = 0.8;
constexpr double kGoalVsPython = 10.0;
constexpr double kGoalDaskOverhead = 0.25;

// Ten seconds of a tone with harmonics, hum and noise, its own for each master.
void WriteMaster(const std::string& path, int master)
{
    const auto frames = static_cast<std::uint32_t>(kRateHz * kSeconds);
    const double pi = std::acos(-1.0);
    // The six masters get 220, 317, 414, 511, 608 and 705 Hz, and each its own noise seed below,
    // so their samples differ yet are the same on each run of the bench.
    const double hz = 220.0 + 97.0 * master;
    std::string bytes = "RIFF" + LittleEndian(36 + frames * 2, 4) + "WAVE" + "fmt " + LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(kRateHz, 4) +
                        LittleEndian(kRateHz * 2, 4) + LittleEndian(2, 2) + LittleEndian(16, 2) + "data" + LittleEndian(frames * 2, 4);
    std::uint32_t state = 17u + static_cast<std::uint32_t>(master);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRateHz;
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 60.0;
        const double v = 14000.0 * std::sin(2 * pi * hz * t) + 90.0 * std::sin(4 * pi * hz * t) +
                         30.0 * std::sin(6 * pi * hz * t) + 40.0 * std::sin(2 * pi * 50.0 * t) + noise;
        // The step through uint16_t keeps the two's complement bits of a negative sample: -2
        // becomes 0xFFFE and is stored as FE FF.
        bytes += LittleEndian(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))), 2);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ffmpeg reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// -nostdin: ffmpeg reads its standard input for keys unless told not to, as the other peer runs are.
bool Encode(const std::string& from, const std::string& options, const std::string& to)
{
    // The options stay unquoted so that the shell splits "-b:a 192k" into two words, while the
    // paths are quoted to stay whole. -y overwrites without asking, and an exit status other than
    // 0 counts as failure.
    return std::system(("ffmpeg -nostdin -loglevel error -y -i '" + from + "' " + options + " '" + to + "'").c_str()) == 0;
}

std::vector<std::string> BatchArgs(const BatchBenchFiles& files, int jobs, const std::string& report)
{
    std::vector<std::string> args{"batch", files.Dir() + "/corpus", "--do", "measure,average", "--whole", "--window", "hann",
                                  "--length", "4096", "-o", report};
    // Zero jobs means that no --jobs is passed and the CLI chooses its own number.
    if (jobs > 0)
        args.insert(args.end(), {"--jobs", std::to_string(jobs)});
    return args;
}

std::string Name(const char* what, const BatchBenchFiles& files)
{
    // Gives for instance "batch/cli_jobs1_300". Registration, Costs and the summary all build
    // their keys here, which is what lets them find each other's entries.
    return std::string("batch/") + what + "_" + std::to_string(files.Count());
}

// What a row's run took besides its wall time: the CPU seconds of the processes it
// waited for, and the machine's load average (1 minute) as it ended.
struct RunCost {
    // Negative means not measured and prints as a dash.
    double cpuS = -1.0;
    double loadAverage = -1.0;
};
std::map<std::string, RunCost>& Costs()
{
    static std::map<std::string, RunCost> costs;
    return costs;
}

double ChildrenCpuSeconds()
{
    // The system adds a child's time to this total only once the child has ended and been waited
    // for, and the total runs over the life of the bench process. Only the difference of two
    // readings says anything about one row.
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double LoadAverage()
{
    double load = -1.0;
    // The first field is the one-minute average. If the file cannot be opened, the extraction
    // leaves load at -1.
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Runs the row's work and keeps its cost under the row's name.
template <class Work>
auto Costed(const std::string& name, Work work)
{
    // The first reading has to come before the work and the second after it, with no other child
    // reaped in between, or that child's time would land in this row. A later run under the same
    // name replaces the earlier cost.
    const double cpu = ChildrenCpuSeconds();
    auto result = work();
    Costs()[name] = {ChildrenCpuSeconds() - cpu, LoadAverage()};
    return result;
}

void RunBatch(benchmark::State& state, const BatchBenchFiles* files, int jobs)
{
    for (auto _ : state) {
        // Exit 1 is expected (the broken files' rows): through a shell that takes 0 and 1 as done.
        std::string line = "'" SONALYX_CLI_PATH "'";
        for (const std::string& a : BatchArgs(*files, jobs, files->Dir() + (jobs == 1 ? "/one.jsonl" : "/all.jsonl")))
            line += " '" + a + "'";
        // The test's result becomes the shell's exit status: 0 and 1 from the CLI both give 0,
        // while 2 gives 1 and fails the row. The shell waits for the CLI, so the CLI's CPU time is
        // part of the shell's and reaches Costed.
        const InfoRun run = Costed(Name(jobs == 1 ? "cli_jobs1" : "cli_all_cores", *files), [&] { return RunProgramMeasured({"/bin/sh", "-c", line + "; [ $? -le 1 ]"}); });
        if (!run.ok) {
            state.SkipWithError("sonalyx-cli batch failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}

// The peer's own timing, in seconds; negative when it failed.
double RunPeer(const std::string& arguments)
{
    const std::string command = "PYTHONPATH=" SONALYX_BENCH_PYTHON_DIR " /usr/bin/python3 " SONALYX_BENCH_DIR "/batch_peer.py " + arguments;
    return PeerSeconds(command);
}

// The cores batch takes by default: those the bench is granted.
int Cores()
{
    // At least 1, because the summary divides by it.
    return std::max(1, analysis::GrantedCores());
}

void RunPython(benchmark::State& state, const BatchBenchFiles* files, bool dask)
{
    // Dask's rows are checked against sonalyx-cli batch's report (the cases run in any order).
    const std::string reference = files->Dir() + "/reference.jsonl";
    // Made before the timed loop and outside Costed, so neither its time nor its CPU seconds count
    // towards the Dask row.
    if (dask)
        RunCliMeasured(BatchArgs(*files, 0, reference));
    for (auto _ : state) {
        const double seconds = Costed(Name(dask ? "dask_all_cores" : "python_loop", *files), [&] {
            return RunPeer(dask ? "dask '" + files->List() + "' " + std::to_string(Cores()) + " '" + reference + "'"
                                : "loop '" + files->List() + "'");
        });
        if (seconds < 0) {
            state.SkipWithError(dask ? "sonalyx.dask.batch failed or its rows differ" : "the Python loop failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

std::string Cell(double value, int decimals) { return value < 0 ? "-" : FormatFixed(value, 0, decimals); }


} // namespace

BatchBenchFiles::BatchBenchFiles()
{
    const char* wanted = std::getenv("SONALYX_BENCH_BATCH_FILES");
    // atoi gives 0 for text that is not a number, which becomes 20 like any smaller count. Twenty
    // is one full round of the mix below, so each kind occurs at least once.
    m_count = wanted != nullptr ? std::max(20, std::atoi(wanted)) : kDefaultFiles;
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-bench-batch-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    // The masters, the list and the reports stay in the folder above, so the batch command, which
    // is pointed at the corpus, meets only the counted files.
    m_corpus = m_dir + "/corpus";
    std::filesystem::create_directory(m_corpus);
    // A few masters, copied: 70 % WAVE, 15 % FLAC, 10 % MP3, 5 % broken.
    constexpr int kMasters = 6;
    for (int m = 0; m < kMasters; ++m) {
        const std::string wav = m_dir + "/m" + std::to_string(m) + ".wav";
        WriteMaster(wav, m);
        if (!Encode(wav, "", m_dir + "/m" + std::to_string(m) + ".flac") ||
            !Encode(wav, "-b:a 192k", m_dir + "/m" + std::to_string(m) + ".mp3"))
            throw std::runtime_error("ffmpeg cannot encode the masters");
    }
    std::vector<std::string> paths;
    for (int i = 0; i < m_count; ++i) {
        // Twenty slots carry the mix: 14 WAVE, 3 FLAC, 2 MP3 and 1 broken, so 300 files make 210,
        // 45, 30 and 15. File 37 falls in slot 17 and is a copy of master 1 (37 % 6) named
        // f00037.mp3.
        const int slot = i % 20;
        const std::string kind = slot < 14 ? "wav" : slot < 17 ? "flac" : slot < 19 ? "mp3" : "broken";
        char name[64];
        // A broken file is named .wav, so its name alone does not give it away.
        std::snprintf(name, sizeof name, "/f%05d.%s", i, kind == "broken" ? "wav" : kind.c_str());
        const std::string path = m_corpus + name;
        if (kind == "broken")
            std::ofstream(path, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt ";
        else
            std::filesystem::copy_file(m_dir + "/m" + std::to_string(i % kMasters) + "." + kind, path);
        paths.push_back(path);
        // Kept in order of creation, not in the sorted order of the list; Of only counts them.
        m_kinds.push_back(kind);
    }
    std::sort(paths.begin(), paths.end());
    m_list = m_dir + "/list.txt";
    std::ofstream list(m_list);
    for (const std::string& p : paths)
        list << p << "\n";
}

BatchBenchFiles::~BatchBenchFiles()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

int BatchBenchFiles::Of(const std::string& kind) const
{
    return static_cast<int>(std::count(m_kinds.begin(), m_kinds.end(), kind));
}

void RegisterBatchBenchmarks(const BatchBenchFiles& files)
{
    // Seconds each, on every core for the parallel ones: one run of each.
    const auto once = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
    };
    // The last argument is the number of jobs, with 0 for the CLI's default. The cases keep the
    // address of files and use it when they run, so the object has to live until then.
    once(benchmark::RegisterBenchmark(Name("cli_jobs1", files).c_str(), RunBatch, &files, 1));
    once(benchmark::RegisterBenchmark(Name("cli_all_cores", files).c_str(), RunBatch, &files, 0));
    once(benchmark::RegisterBenchmark(Name("dask_all_cores", files).c_str(), RunPython, &files, true));
    once(benchmark::RegisterBenchmark(Name("python_loop", files).c_str(), RunPython, &files, false));
}

void PrintBatchSummary(const MedianSource& medians, const BatchBenchFiles& files)
{
    const double one = medians.Median(Name("cli_jobs1", files));
    const double all = medians.Median(Name("cli_all_cores", files));
    const double dask = medians.Median(Name("dask_all_cores", files));
    const double loop = medians.Median(Name("python_loop", files));
    const int cores = Cores();
    // For example, 60000 ms on one job and 9000 ms on all of 8 cores is a speed-up of 6.7, or 0.83
    // per core, which meets the goal.
    const double speedup = one > 0 && all > 0 ? one / all : -1.0;
    std::printf("\nsonalyx-cli batch --do measure,average --whole --window hann --length 4096 over %d ten-second files\n"
                "(%d WAVE, %d FLAC, %d MP3, %d broken), ms, %d cores (goals: per core >= %s, Python loop / batch >= %s,\n"
                "Dask overhead < %s %%)\n\n",
                files.Count(), files.Of("wav"), files.Of("flac"), files.Of("mp3"), files.Of("broken"), cores,
                Cell(kGoalPerCore, 1).c_str(), Cell(kGoalVsPython, 0).c_str(), Cell(kGoalDaskOverhead * 100, 0).c_str());
    std::printf("| --jobs 1 | all cores | speed-up | per core | Python loop (numpy + scipy) | loop / batch | Dask, %d workers | Dask overhead |\n",
                cores);
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const auto mark = [](bool met) { return met ? "" : " (goal missed)"; };
    // The Dask overhead goes to FormatFixed directly because it can be negative when Dask is the
    // faster one, and Cell would turn that into a dash. With 11000 ms against 9000 ms it is 22 %.
    std::printf("| %s | %s | %s | %s%s | %s | %s%s | %s | %s %%%s |\n", Cell(one, 0).c_str(), Cell(all, 0).c_str(),
                Cell(speedup, 1).c_str(), Cell(speedup > 0 ? speedup / cores : -1.0, 2).c_str(),
                mark(speedup / cores >= kGoalPerCore), Cell(loop, 0).c_str(), Cell(loop > 0 && all > 0 ? loop / all : -1.0, 1).c_str(),
                mark(loop / all >= kGoalVsPython), Cell(dask, 0).c_str(),
                dask > 0 && all > 0 ? FormatFixed((dask / all - 1.0) * 100, 0, 0).c_str() : "-",
                mark(dask / all - 1.0 < kGoalDaskOverhead));

    // Where a goal is missed, whether the cores were there: a run's CPU seconds over its wall
    // time is the cores it had on average; the same CPU seconds on all cores as on one
    // say the work did not grow (no lock, no fixed cost a file) when the speed-up falls short.
    std::printf("\n| row | wall s | CPU s | cores it had | CPU s a file | load average at its end |\n|---|---:|---:|---:|---:|---:|\n");
    for (const char* row : {"cli_jobs1", "cli_all_cores", "dask_all_cores", "python_loop"}) {
        const std::string name = Name(row, files);
        const double wall = medians.Median(name) / 1000.0;
        // A row that did not run has no entry and gets the default cost, whose negative values
        // print as dashes. With 60 CPU seconds over 9 s of wall time for 300 files, a row had 6.7
        // cores and took 200 ms a file.
        const auto found = Costs().find(name);
        const RunCost cost = found != Costs().end() ? found->second : RunCost{};
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row, Cell(wall, 1).c_str(), Cell(cost.cpuS, 1).c_str(),
                    Cell(wall > 0 && cost.cpuS >= 0 ? cost.cpuS / wall : -1.0, 1).c_str(),
                    Cell(cost.cpuS >= 0 ? cost.cpuS / files.Count() * 1000.0 : -1.0, 1).c_str(), Cell(cost.loadAverage, 1).c_str());
    }
    std::printf("(CPU s a file in ms; Dask's includes its cluster's start and end)\n");
}
