// The analysis keeps to the cores the system grants: under taskset or a control group's
// CPU quota it starts as many workers as they allow, seen through the count it reports on
// request, and on one CPU the system sees it start no thread at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "analysis/GrantedCores.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::OwnCpus;
using test::Q;
using test::RunProgram;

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

// The commands whose analysis runs on several cores.
std::vector<QStringList> AnalysisCommands(const test::TempDir& dir)
{
    return {
        {"spectrum", Q(ToneInNoise()), "--length", "1024", "--whole", "--average", "median"},
        {"spectrum", Q(ToneInNoise()), "--length", "4096", "--whole"},
        {"spectrogram", Q(ToneInNoise()), "-o", Q(dir.file("s.png"))},
        {"measure", Q(ToneInNoise()), "--whole"},
    };
}

// Writes text to a control group's file; false with the file unchanged when refused.
bool WriteControl(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

bool HasWord(const std::string& path, const std::string& word)
{
    std::ifstream in(path);
    for (std::string w; in >> w;)
        if (w == word)
            return true;
    return false;
}

// A control group of the test's own beneath the process's group, with a CPU quota of
// quotaUs every periodUs: in cgroup v2's tree where the cpu controller can be enabled,
// else in v1's cpu hierarchy. Folder() is empty, and Why() says why, where the machine
// lets no group be made (no such hierarchy, not root, a read-only mount).
class CpuQuotaGroup {
public:
    CpuQuotaGroup(long quotaUs, long periodUs)
    {
        const std::string name = "/sonalyx-quota-" + std::to_string(::getpid());
        const analysis::CpuSources own;
        if (const std::string parent = analysis::OwnCpuGroupFolder(own, true);
            !parent.empty() && HasWord(parent + "/cgroup.controllers", "cpu")) {
            WriteControl(parent + "/cgroup.subtree_control", "+cpu");
            if (Make(parent + name) && std::filesystem::exists(m_folder + "/cpu.max") &&
                WriteControl(m_folder + "/cpu.max", std::to_string(quotaUs) + " " + std::to_string(periodUs)))
                return;
            Remove();
        }
        if (const std::string parent = analysis::OwnCpuGroupFolder(own, false); !parent.empty()) {
            if (Make(parent + name) && WriteControl(m_folder + "/cpu.cfs_period_us", std::to_string(periodUs)) &&
                WriteControl(m_folder + "/cpu.cfs_quota_us", std::to_string(quotaUs)))
                return;
            Remove();
        }
        m_why = "no control group with a CPU quota can be made here (no cpu controller, or its tree is not writable)";
    }
    ~CpuQuotaGroup() { Remove(); }
    CpuQuotaGroup(const CpuQuotaGroup&) = delete;
    CpuQuotaGroup& operator=(const CpuQuotaGroup&) = delete;

    const std::string& Folder() const { return m_folder; }
    const std::string& Why() const { return m_why; }

private:
    bool Make(const std::string& folder)
    {
        if (::mkdir(folder.c_str(), 0755) != 0)
            return false;
        m_folder = folder;
        return true;
    }
    void Remove()
    {
        // A process that has just ended may leave its group a moment later.
        for (int attempt = 0; !m_folder.empty() && attempt < 50; ++attempt) {
            if (::rmdir(m_folder.c_str()) == 0 || errno == ENOENT)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_folder.clear();
    }

    std::string m_folder;
    std::string m_why;
};

// sonalyx-cli with args, started inside the control group folder.
test::CliResult RunInGroup(const std::string& folder, const QStringList& args, const test::CliEnvironment& env)
{
    return RunProgram("/bin/sh", QStringList{"-c", "echo $$ > \"$0\" && exec \"$@\"", Q(folder + "/cgroup.procs"),
                                             SONALYX_CLI_PATH} + args,
                      env);
}

// The first count of cpus as taskset's list ("3,5"); all of them without a count.
QString CpuList(const std::vector<int>& cpus, std::size_t count = SIZE_MAX)
{
    QStringList list;
    for (std::size_t i = 0; i < std::min(count, cpus.size()); ++i)
        list << QString::number(cpus[i]);
    return list.join(',');
}

// The threads the process made, as strace saw them clone: run under taskset of mask.
int ThreadsCloned(const QString& mask, const QStringList& args, const std::string& log)
{
    // LeakSanitizer cannot work under a tracer; the leak check has runs of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    test::CliEnvironment env;
    env.vars = {{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + (asan != nullptr && *asan ? ":" : "") +
                                     "detect_leaks=0"}};
    const test::CliResult r = RunProgram("taskset", QStringList{"-c", mask, "strace", "-f", "-qq", "-e",
                                                                "trace=clone,clone3", "-o", Q(log), SONALYX_CLI_PATH} + args,
                                         env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(log);
    int threads = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("CLONE_THREAD") != std::string::npos)
            ++threads;
    return threads;
}

TEST(GrantedCoresCommand, OnOneCpuTheProcessStartsNoThread)
{
    const std::vector<int> cpus = OwnCpus();
    ASSERT_FALSE(cpus.empty());
    test::TempDir dir;
    const std::string log = dir.file("clones.txt");
    if (RunProgram("strace", {"-f", "-qq", "-o", Q(log), "/bin/true"}).exitCode != 0)
        GTEST_SKIP() << "strace cannot trace processes here";
    std::vector<QStringList> commands = AnalysisCommands(dir);
    // A decoded file too: the codec's own threads come from the same grant.
    const std::string flac = dir.file("tone.flac");
    if (test::Ffmpeg(ToneInNoise(), {}, flac)) {
        commands.push_back({"spectrum", Q(flac), "--length", "4096", "--whole"});
        commands.push_back({"spectrogram", Q(flac), "-o", Q(dir.file("f.png"))});
    }
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        EXPECT_EQ(ThreadsCloned(CpuList(cpus, 1), command, log), 0);
        // The count sees threads where there are cores for them.
        if (cpus.size() >= 2) {
            EXPECT_GE(ThreadsCloned(CpuList(cpus, 2), command, log), 1);
        }
    }
}

// Digital silence compresses to a few bytes a packet; handing each to one of FFmpeg's
// frame threads costs many times its decoding, so such a stream is decoded on one.
TEST(GrantedCoresCommand, AStreamOfDigitalSilenceIsDecodedWithoutTheCodecsThreads)
{
    const std::vector<int> cpus = OwnCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "one CPU has no threads to leave out";
    test::TempDir dir;
    const std::string log = dir.file("clones.txt");
    if (RunProgram("strace", {"-f", "-qq", "-o", Q(log), "/bin/true"}).exitCode != 0)
        GTEST_SKIP() << "strace cannot trace processes here";
    test::WaveSpec silence;
    silence.sampleRate = 8000;
    silence.data = test::Pcm16(std::vector<std::int16_t>(8000 * 60, 0));
    test::WriteBytes(dir.file("silence.wav"), test::MakeWave(silence));
    const std::string flac = dir.file("silence.flac"), sound = dir.file("tone.flac");
    if (!test::RunTool("flac", {"-s", "-f", dir.file("silence.wav"), "-o", flac}) ||
        !test::RunTool("flac", {"-s", "-f", ToneInNoise(), "-o", sound}))
        GTEST_SKIP() << "flac is not installed";
    EXPECT_EQ(ThreadsCloned(CpuList(cpus), {"spectrum", Q(flac), "--at", "30", "--length", "4096"}, log), 0);
    // A stream of sound is decoded on the cores.
    EXPECT_GE(ThreadsCloned(CpuList(cpus), {"spectrum", Q(sound), "--at", "15", "--length", "4096"}, log), 1);
}

TEST(GrantedCoresCommand, ACpuQuotaOfTwoCpusDecidesTheWorkers)
{
    if (OwnCpus().size() < 3)
        GTEST_SKIP() << "the affinity mask alone allows fewer than three CPUs";
    const CpuQuotaGroup group(200000, 100000);
    if (group.Folder().empty())
        GTEST_SKIP() << group.Why();
    test::CliEnvironment env;
    env.vars = {{"SONALYX_REPORT_WORKERS", "1"}};
    test::TempDir dir;
    for (const QStringList& command : AnalysisCommands(dir)) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const test::CliResult r = RunInGroup(group.Folder(), command, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Workers(r.err), 2) << r.err;
    }
}

TEST(GrantedCoresCommand, TasksetDecidesTheWorkers)
{
    const std::vector<int> cpus = OwnCpus();
    ASSERT_FALSE(cpus.empty());
    test::CliEnvironment env;
    env.vars = {{"SONALYX_REPORT_WORKERS", "1"}};
    test::TempDir dir;
    for (const QStringList& command : AnalysisCommands(dir)) {
        SCOPED_TRACE(command.join(' ').toStdString());
        for (const std::size_t granted : {std::size_t{1}, std::size_t{2}}) {
            if (cpus.size() < granted)
                continue;
            const test::CliResult r = RunProgram("taskset", QStringList{"-c", CpuList(cpus, granted), SONALYX_CLI_PATH} + command, env);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(Workers(r.err), static_cast<int>(granted)) << r.err;
        }
        const test::CliResult all = test::RunCli(command, env);
        ASSERT_EQ(all.exitCode, 0) << all.err;
        EXPECT_GE(Workers(all.err), 1);
        EXPECT_LE(Workers(all.err), static_cast<int>(cpus.size()));
        // The same digits on one core as on all of them.
        const test::CliResult one = RunProgram("taskset", QStringList{"-c", CpuList(cpus, 1), SONALYX_CLI_PATH} + command);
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
        const QStringList batch{"batch", "--do", "measure", "--whole", "-o", Q(dir.file("r.jsonl"))};
        const test::CliResult r = RunProgram("taskset", QStringList{"-c", CpuList(cpus, granted), SONALYX_CLI_PATH} + batch + files, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Workers(r.err), static_cast<int>(granted)) << r.err;
    }
}

} // namespace
