/*
 * Times whole runs of sonalyx-cli as child processes on a one-second WAVE file, with sox as the
 * yardstick. The file object writes the tone into its own temporary folder, registration copies
 * its path into each command line, and the summary later looks the medians up by benchmark name.
 * The object must therefore outlive the benchmark run, and the names must match in registration
 * and summary.
 */
#include "StartBench.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchBytes.h"
#include "BenchProcess.h"
#include "plot/NumberFormat.h"
#include "DecodeBench.h"

namespace {

constexpr double kGoalVsSox = 5.0;
constexpr const char* kCommands[] = {"info", "spectrum", "peaks", "measure"};

void Put(std::ofstream& out, std::uint32_t value, int bytes) { out << LittleEndian(value, bytes); }

// One second of a 1 kHz tone, 16-bit mono at 44.1 kHz.
void WriteTone(const std::string& path)
{
    constexpr std::uint32_t kRate = 44100;
    constexpr std::uint32_t kBytes = kRate * 2;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte preamble: 36 header bytes plus 88200 of samples
    // gives 88236.
    Put(out, 36 + kBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, 1, 2);
    Put(out, kRate, 4);
    Put(out, kRate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out.write("data", 4);
    Put(out, kBytes, 4);
    // Going through int16 to uint16 keeps the two's complement bits, so -10000 is written as
    // 55536.
    for (std::uint32_t i = 0; i < kRate; ++i)
        Put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(10000.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate)))), 2);
}

bool HaveSox() { return RunQuietly({"sox", "--version"}) >= 0.0; }

void RunCommand(benchmark::State& state, std::vector<std::string> argv)
{
    for (auto _ : state) {
        const double seconds = RunQuietly(argv);
        if (seconds < 0.0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError((argv[0] + " failed").c_str());
            break;
        }
        // Manual time makes the child's measured seconds the result, not the loop's own clock.
        state.SetIterationTime(seconds);
    }
}

} // namespace

StartBenchFile::StartBenchFile()
{
    // A writable array, because mkdtemp replaces the X's in place. If it fails, both paths stay
    // empty and the destructor removes nothing.
    char name[] = "/tmp/sonalyx-start-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return;
    m_dir = name;
    m_path = m_dir + "/tone.wav";
    WriteTone(m_path);
}

StartBenchFile::~StartBenchFile()
{
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir);
}

void RegisterStartBenchmarks(const StartBenchFile& file)
{
    // One iteration per repetition makes each of the 15 samples a single process run, so the
    // median is taken over runs.
    for (const char* command : kCommands)
        benchmark::RegisterBenchmark((std::string("start/cli_") + command).c_str(), RunCommand,
                                     std::vector<std::string>{SONALYX_CLI_PATH, command, file.Path()})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(15)
            ->Iterations(1)
            ->ReportAggregatesOnly(true);
    if (HaveSox())
        benchmark::RegisterBenchmark("start/sox_info", RunCommand, std::vector<std::string>{"sox", "--i", file.Path()})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(15)
            ->Iterations(1)
            ->ReportAggregatesOnly(true);
}

void PrintStartSummary(const MedianSource& medians)
{
    const double sox = medians.Median("start/sox_info");
    std::printf("\nA command on a 1-second 16-bit WAVE, start to exit, medians of 15 runs in ms (goal: under %s x `sox --i`):\n\n",
                FormatFixed(kGoalVsSox, 0, 0).c_str());
    std::printf("| command | ms | x sox --i |\n|---|---:|---:|\n");
    if (sox > 0.0)
        std::printf("| sox --i | %s | 1 |\n", FormatFixed(sox, 0, 2).c_str());
    for (const char* command : kCommands) {
        const double ms = medians.Median(std::string("start/cli_") + command);
        // A median that is not positive counts as absent and gives a dash. With sox at 2 ms, a
        // command at 12 ms has ratio 6 and is marked over the goal of 5.
        const std::string ratio = sox > 0.0 && ms > 0.0
                                      ? FormatFixed(ms / sox, 0, 2) + (ms / sox <= kGoalVsSox ? "" : " (over the goal)")
                                      : "-";
        std::printf("| sonalyx-cli %s | %s | %s |\n", command, ms > 0.0 ? FormatFixed(ms, 0, 2).c_str() : "-",
                    ratio.c_str());
    }
    if (sox <= 0.0)
        std::printf("(sox was not found: no peer)\n");
}
