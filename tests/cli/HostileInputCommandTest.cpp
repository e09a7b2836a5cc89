#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

const double kPi = std::acos(-1.0);

// A 32-bit float mono WAVE of frames frames at 48 kHz, sparse but for a 1 kHz sine of
// sineFrames in its middle: a long file a measurement takes a second to read.
void WriteSparseSineWave(const std::string& path, std::int64_t frames, std::int64_t sineFrames)
{
    const std::int64_t dataBytes = frames * 4;
    test::ByteWriter w;
    w.tag("RIFF").u32(static_cast<std::uint32_t>(36 + dataBytes)).tag("WAVE");
    w.tag("fmt ").u32(16).u16(3).u16(1).u32(48000).u32(192000).u16(4).u16(32);
    w.tag("data").u32(static_cast<std::uint32_t>(dataBytes));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, w.data().data(), w.data().size(), 0), static_cast<ssize_t>(w.data().size()));
    const std::int64_t first = frames / 2 - sineFrames / 2;
    std::vector<float> sine(static_cast<std::size_t>(sineFrames));
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 / 48000.0 * static_cast<double>(first + static_cast<std::int64_t>(i))));
    const auto bytes = static_cast<ssize_t>(sine.size() * sizeof(float));
    ASSERT_EQ(::pwrite(fd, sine.data(), static_cast<std::size_t>(bytes), 44 + first * 4), bytes);
    ASSERT_EQ(::ftruncate(fd, 44 + dataBytes), 0);
    ::close(fd);
}

// Whether process pid holds path open.
bool HoldsOpen(pid_t pid, const std::string& path)
{
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == path)
            return true;
    }
    return false;
}

TEST(ChangingInput, AFileCutWhileItIsMeasuredIsAFailureNotSilence)
{
    test::TempDir dir;
    const std::string wav = dir.path() + "/long.wav";
    WriteSparseSineWave(wav, 375'000'000, 1 << 20);
    const std::string err = dir.path() + "/err.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = SONALYX_CLI_PATH, command = "measure", whole = "--whole", file = wav;
    char* argv[] = {program.data(), command.data(), whole.data(), file.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the header is read (a moment after the open), a sync tool cuts the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HoldsOpen(pid, std::filesystem::canonical(wav).string()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::truncate(wav.c_str(), 44 + 4 * 1000), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "sonalyx-cli: " + wav + ": the file changed while it was read\n");
}

} // namespace
