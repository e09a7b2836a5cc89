/*
 * Times answers that should come quickly however large the file is, and records the peak memory of
 * the CLI processes. A RefusalBenchFiles object makes three sparse files in a temporary folder;
 * VerifyRefusals checks the answers once, and RegisterRefusalBenchmarks hands the object's address
 * to the benchmarks, so it must outlive their run. The zeros are loaded in this process, while the
 * CLI cases go through RunCliMeasured, which starts this same program again in the role of
 * RunChildForRusage and reads time and memory back over a pipe.
 */
#include "RefusalBench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "view/SonalyxView.h"

extern char** environ;

namespace {

// Widened before the shift: 3 << 30 is 3221225472, too much for a 32-bit int.
constexpr std::int64_t kZeroBytes = std::int64_t{3} << 30;
constexpr std::uint32_t kLargeDataBytes = 1900000000;  // 16-bit stereo: 7.6 GB of buffers

// The temporary stream closes at the end of its statement, so the head is written out before
// truncate lengthens the file. The added range reads as zeros and takes hardly any disk where the
// file system supports holes.
void WriteHole(const std::string& path, const std::string& head, std::int64_t size)
{
    std::ofstream(path, std::ios::binary) << head;
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot extend " + path);
}

// The low bytes of v, least significant first, as RIFF stores numbers: Le(44100, 4) gives 44 AC 00
// 00 in hex. The zero bytes count in the string's length, so appending keeps them.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Takes argv[0] as a path, without a search of PATH; argv must end in a null pointer. Returns -1
// when the spawn fails, otherwise a pid the caller has to wait for.
pid_t Spawn(char* const argv[], int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

} // namespace

// One `sonalyx-cli ARGS...` through this program's --child-rusage: a process spawned
// from here would count this one's peak memory as its own (exec keeps the old mm's peak).
InfoRun RunCliMeasured(const std::vector<std::string>& cliArgs)
{
    // ok stays false on each early return, so callers test it before they use the numbers.
    InfoRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{self.data(), const_cast<char*>("--child-rusage"), const_cast<char*>(SONALYX_CLI_PATH)};
    for (const std::string& a : cliArgs)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = Spawn(argv.data(), fds[1]);
    // The read below meets the end of the pipe only once no process holds the write end, so this
    // copy must be closed first. After a failed spawn the read then ends at once.
    close(fds[1]);
    // Zero-filled and read to at most 127 bytes, so sscanf finds a terminated string.
    char text[128] = {};
    std::size_t got = 0;
    for (ssize_t n; got < sizeof text - 1 && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<std::size_t>(n);
    close(fds[0]);
    int status = 0;
    // The sign is tested first because waitpid(-1) would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    long maxRssKiB = 0;
    run.ok = std::sscanf(text, "%lf %ld", &run.seconds, &maxRssKiB) == 2;
    // KiB to decimal megabytes: 20480 KiB become 20.97 MB.
    run.peakRssMb = static_cast<double>(maxRssKiB) * 1024.0 / 1e6;
    return run;
}

namespace {

InfoRun RunInfo(const std::string& path) { return RunCliMeasured({"info", path}); }

// The view is built before the clock starts and destroyed after it is read, so only LoadWave is
// timed.
void RunZeros(benchmark::State& state, const RefusalBenchFiles* files)
{
    for (auto _ : state) {
        CSonalyxView view;
        const auto start = std::chrono::steady_clock::now();
        const WaveLoadResult result = view.LoadWave(files->Zeros().c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result.error != WaveError::NoDataChunk) {
            state.SkipWithError("the zeros were not refused");
            break;
        }
    }
}

// The seconds come from the child, so starting the process in between is not counted. The peak is
// kept in files because the library may call this function several times while it settles the
// iteration count.
void RunLargeInfo(benchmark::State& state, RefusalBenchFiles* files)
{
    for (auto _ : state) {
        const InfoRun run = RunInfo(files->LargeWave());
        if (!run.ok) {
            state.SkipWithError("sonalyx-cli info failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        files->NotePeakInfoRssMb(run.peakRssMb);
    }
    state.counters["peak_rss_MB"] = files->PeakInfoRssMb();
}

// Works as RunLargeInfo does, but with a separate peak for each command, so a hungry one does not
// hide the others.
void RunFrameCommand(benchmark::State& state, RefusalBenchFiles* files, const std::string& command)
{
    for (auto _ : state) {
        const InfoRun run = RunCliMeasured(files->FrameCommandArgs(command));
        if (!run.ok) {
            state.SkipWithError(("sonalyx-cli " + command + " failed").c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        files->NotePeakRssMb(command, run.peakRssMb);
    }
    state.counters["peak_rss_MB"] = files->PeakRssMb(command);
}

} // namespace

const char* const RefusalBenchFiles::kFrameCommands[3] = {"spectrum", "peaks", "render"};

std::vector<std::string> RefusalBenchFiles::FrameCommandArgs(const std::string& command) const
{
    // Only render gets an output path; its picture lies in the temporary folder and goes with it.
    std::vector<std::string> args{command, m_large8, "--pos", "50"};
    if (command == "render")
        args.insert(args.end(), {"-o", m_dir + "/render.png"});
    return args;
}

void RefusalBenchFiles::NotePeakRssMb(const std::string& command, double mb)
{
    // try_emplace enters -1 only for a new command and otherwise finds the stored peak: after 30
    // and then 25 it still holds 30.
    double& peak = m_peakRssMb.try_emplace(command, -1.0).first->second;
    if (mb > peak)
        peak = mb;
}

double RefusalBenchFiles::PeakRssMb(const std::string& command) const
{
    const auto it = m_peakRssMb.find(command);
    return it == m_peakRssMb.end() ? -1.0 : it->second;
}

RefusalBenchFiles::RefusalBenchFiles()
{
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    m_zeros = m_dir + "/zeros.wav";
    m_large = m_dir + "/large.wav";
    WriteHole(m_zeros, "", kZeroBytes);
    // The RIFF size omits the first 8 of the 44 header bytes, hence data + 36. The format is PCM
    // with 2 channels of 16 bits: 4 bytes a frame, times 44100 is 176400 bytes a second.
    const std::string head = "RIFF" + Le(kLargeDataBytes + 36, 4) + "WAVE" + "fmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) +
                             Le(44100, 4) + Le(176400, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(kLargeDataBytes, 4);
    WriteHole(m_large, head, 44 + static_cast<std::int64_t>(kLargeDataBytes));
    m_large8 = m_dir + "/large8.wav";
    // At one byte a frame this file has 1900000000 frames, against 475000000 in the stereo one.
    // 8-bit samples are unsigned, so its zeros are the lowest value, not silence.
    const std::string head8 = "RIFF" + Le(kLargeDataBytes + 36, 4) + "WAVE" + "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) +
                              Le(44100, 4) + Le(44100, 4) + Le(1, 2) + Le(8, 2) + "data" + Le(kLargeDataBytes, 4);
    WriteHole(m_large8, head8, 44 + static_cast<std::int64_t>(kLargeDataBytes));
}

RefusalBenchFiles::~RefusalBenchFiles()
{
    // The error code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void RefusalBenchFiles::NotePeakInfoRssMb(double mb)
{
    if (mb > m_peakInfoRssMb)
        m_peakInfoRssMb = mb;
}

// Stops at the first failure; the peaks of these runs are not noted in files.
bool VerifyRefusals(const RefusalBenchFiles& files)
{
    CSonalyxView view;
    if (view.LoadWave(files.Zeros().c_str()).error != WaveError::NoDataChunk) {
        std::fprintf(stderr, "3 GiB of zeros: not refused as having no data chunk\n");
        return false;
    }
    if (!RunInfo(files.LargeWave()).ok) {
        std::fprintf(stderr, "sonalyx-cli info on the 1.9 GB file failed\n");
        return false;
    }
    for (const char* command : RefusalBenchFiles::kFrameCommands)
        if (!RunCliMeasured(files.FrameCommandArgs(command)).ok) {
            std::fprintf(stderr, "sonalyx-cli %s on the 1.9 GB 8-bit file failed\n", command);
            return false;
        }
    return true;
}

void RegisterRefusalBenchmarks(RefusalBenchFiles& files)
{
    benchmark::RegisterBenchmark("refuse/zeros_3GiB", RunZeros, &files)
        ->UseManualTime()
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("info/cli_1.9GB", RunLargeInfo, &files)
        ->UseManualTime()
        ->MinTime(0.2)
        ->Unit(benchmark::kMillisecond);
    for (const char* command : RefusalBenchFiles::kFrameCommands)
        benchmark::RegisterBenchmark(("frame/cli_" + std::string(command) + "_1.9GB_8bit").c_str(), RunFrameCommand, &files,
                                     std::string(command))
            ->UseManualTime()
            ->MinTime(0.2)
            ->Unit(benchmark::kMillisecond);
}

// argv starts at the program to run and ends in a null pointer. wait4 reaps the child and gives
// its usage in one call. RunCliMeasured parses the printed line, but only after an exit status of
// 0; a child ended by a signal gives 1 here.
int RunChildForRusage(char** argv)
{
    const int devNull = open("/dev/null", O_WRONLY);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, devNull);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.9f %ld\n", seconds, static_cast<long>(usage.ru_maxrss));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
