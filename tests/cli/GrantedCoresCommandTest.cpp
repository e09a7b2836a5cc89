// The analysis keeps to the cores the system grants: under taskset it starts as many
// workers as the mask allows, seen through the count it reports on request.
#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunProgram;

// The first CPUs of this process's own mask, as taskset names them.
std::vector<int> OwnCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

std::string ToneInNoise()
{
    std::vector<std::int16_t> samples(8000 * 30);
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double tone = 9000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * static_cast<double>(i) / 8000.0);
        samples[i] = static_cast<std::int16_t>(std::lround(tone) + static_cast<int>(state >> 22) - 512);
    }
    test::WaveSpec spec;
    spec.sampleRate = 8000;
    spec.data = test::Pcm16(samples);
    static test::TempFile file(test::MakeWave(spec), "tone.wav");
    return file.path();
}

int Workers(const std::string& err)
{
    const std::string key = "sonalyx-cli: workers: ";
    const std::size_t at = err.rfind(key);
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + key.size()));
}

TEST(GrantedCoresCommand, TasksetDecidesTheWorkers)
{
    const std::vector<int> cpus = OwnCpus();
    ASSERT_FALSE(cpus.empty());
    test::CliEnvironment env;
    env.vars = {{"SONALYX_REPORT_WORKERS", "1"}};
    test::TempDir dir;
    const std::vector<QStringList> commands = {
        {"spectrum", Q(ToneInNoise()), "--length", "1024", "--whole", "--average", "median"},
        {"spectrum", Q(ToneInNoise()), "--length", "4096", "--whole"},
        {"spectrogram", Q(ToneInNoise()), "-o", Q(dir.file("s.png"))},
        {"measure", Q(ToneInNoise()), "--whole"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        for (const std::size_t granted : {std::size_t{1}, std::size_t{2}}) {
            if (cpus.size() < granted)
                continue;
            QString mask = QString::number(cpus[0]);
            if (granted == 2)
                mask += "," + QString::number(cpus[1]);
            const test::CliResult r = RunProgram("taskset", QStringList{"-c", mask, SONALYX_CLI_PATH} + command, env);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(Workers(r.err), static_cast<int>(granted)) << r.err;
        }
        const test::CliResult all = test::RunCli(command, env);
        ASSERT_EQ(all.exitCode, 0) << all.err;
        EXPECT_GE(Workers(all.err), 1);
        EXPECT_LE(Workers(all.err), static_cast<int>(cpus.size()));
        // The same digits on one core as on all of them.
        const test::CliResult one = RunProgram("taskset", QStringList{"-c", QString::number(cpus[0]), SONALYX_CLI_PATH} + command);
        EXPECT_EQ(one.out, all.out);
    }
}

// batch runs a job a granted core by default: each job is one thread at work.
TEST(GrantedCoresCommand, TasksetDecidesTheJobsOfABatch)
{
    const std::vector<int> cpus = OwnCpus();
    ASSERT_FALSE(cpus.empty());
    test::CliEnvironment env;
    env.vars = {{"SONALYX_REPORT_WORKERS", "1"}};
    test::TempDir dir;
    // Many files, so that every job has one while the others work.
    QStringList files;
    for (int i = 0; i < 24; ++i) {
        const std::string copy = dir.file("copy" + std::to_string(i) + ".wav");
        std::filesystem::copy_file(ToneInNoise(), copy);
        files << Q(copy);
    }
    for (const std::size_t granted : {std::size_t{1}, std::size_t{2}}) {
        if (cpus.size() < granted)
            continue;
        QString mask = QString::number(cpus[0]);
        if (granted == 2)
            mask += "," + QString::number(cpus[1]);
        const QStringList batch{"batch", "--do", "measure", "--whole", "-o", Q(dir.file("r.jsonl"))};
        const test::CliResult r = RunProgram("taskset", QStringList{"-c", mask, SONALYX_CLI_PATH} + batch + files, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Workers(r.err), static_cast<int>(granted)) << r.err;
    }
}

} // namespace
