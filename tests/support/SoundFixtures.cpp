/*
 * Builds test tones in memory, writes them to disk and converts them by running external programs.
 * ToneSample computes each value and PutSample stores it as little-endian bytes; both wave
 * builders share them, so a picked channel matches the same channel of the 16-bit stereo tone when
 * frames, rate and the amplitude of 0.4 agree. RunTool waits for its program to end, so an output
 * file is complete when it returns true.
 */
#include "support/SoundFixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <numbers>

extern char** environ;

namespace test {

bool RunTool(const std::string& program, const std::vector<std::string>& args)
{
    // All strings are in place before pointers to them are taken, since a growing vector would
    // move them and leave argv dangling.
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number, not -1, when it fails; there is then no child to wait for.
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A program ended by a signal counts as failed, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Ffmpeg(const std::string& from, const std::vector<std::string>& options, const std::string& to)
{
    std::vector<std::string> args{"-nostdin", "-loglevel", "error", "-y", "-i", from};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(to);
    return RunTool("ffmpeg", args);
}

namespace {

std::int32_t ToneSample(int bits, int channel, std::int32_t frame, std::uint32_t rate, double amplitude)
{
    const double full = bits == 16 ? 32767.0 : 8388607.0;
    const double f = 1000.0 + 2000.0 * channel;
    const double v = amplitude * full * std::sin(2.0 * std::numbers::pi * f * frame / rate);
    // Rounds half the value and doubles it, so the result is even: a peak of 0.4 * 32767 = 13106.8
    // becomes 2 * 6553 = 13106.
    return 2 * static_cast<std::int32_t>(std::lround(v / 2.0));
}

void PutSample(Bytes& out, int bits, std::int32_t v)
{
    // Going through unsigned gives two's complement bytes for negative values: -2 is stored as FE
    // FF in 16 bits.
    const auto u = static_cast<std::uint32_t>(v);
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>((u >> 8) & 0xFF));
    if (bits == 24)
        out.push_back(static_cast<unsigned char>((u >> 16) & 0xFF));
}

} // namespace

Bytes ToneWave(int bits, int channels, std::int32_t frames, std::uint32_t rate, double amplitude)
{
    WaveSpec s;
    s.channels = static_cast<std::uint16_t>(channels);
    s.sampleRate = rate;
    s.bitsPerSample = static_cast<std::uint16_t>(bits);
    for (std::int32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            PutSample(s.data, bits, ToneSample(bits, c, i, rate, amplitude));
    return MakeWave(s);
}

Bytes PickFromToneWave16(Pick pick, std::int32_t frames, std::uint32_t rate)
{
    WaveSpec s;
    s.sampleRate = rate;
    for (std::int32_t i = 0; i < frames; ++i) {
        const std::int32_t l = ToneSample(16, 0, i, rate, 0.4);
        const std::int32_t r = ToneSample(16, 1, i, rate, 0.4);
        // Both samples are even, so the halves are exact: l = 1000 and r = -400 give mid 300 and
        // side 700.
        const std::int32_t v = pick == Pick::Left ? l : pick == Pick::Right ? r : pick == Pick::Mid ? (l + r) / 2 : (l - r) / 2;
        PutSample(s.data, 16, v);
    }
    return MakeWave(s);
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace test
