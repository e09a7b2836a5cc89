// sonalyx-cli loads FFmpeg's decoder and Qt's GUI libraries only for the commands and files
// that need them, and says so clearly when its modules are missing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

namespace fs = std::filesystem;
using test::CliEnvironment;
using test::CliResult;
using test::Q;
using test::RunCliBytes;
using test::RunProgramBytes;

// The libraries the dynamic loader opened, as LD_DEBUG=files lists them on stderr.
bool Opened(const CliResult& r, const std::string& library)
{
    return r.err.find("file=" + library) != std::string::npos;
}

class ProgramModules : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "under the sanitizers sonalyx-cli links its modules in";
#endif
        char name[] = "/tmp/sonalyx-modules-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
        test::WriteBytes(m_dir + "/tone.wav", test::ToneWave(16, 1, 8000));
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string m_dir;
};

TEST_F(ProgramModules, TextCommandsOnAWaveLoadNeitherTheDecoderNorTheGui)
{
    CliEnvironment debug;
    debug.vars = {{"LD_DEBUG", "files"}};
    for (const char* command : {"info", "spectrum", "peaks", "measure"}) {
        SCOPED_TRACE(command);
        const CliResult r = RunCliBytes({command, m_dir + "/tone.wav"}, debug);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_FALSE(Opened(r, "libavcodec")) << "FFmpeg loaded for a WAVE";
        EXPECT_FALSE(Opened(r, "libQt6Gui")) << "QtGui loaded for a text command";
        EXPECT_FALSE(Opened(r, "sonalyx-pictures.so"));
    }
    // A picture loads the GUI's module; still no decoder for a WAVE.
    const CliResult picture = RunCliBytes({"render", m_dir + "/tone.wav", "-o", m_dir + "/tone.png"}, debug);
    EXPECT_EQ(picture.exitCode, 0) << picture.err;
    EXPECT_TRUE(Opened(picture, "libQt6Gui"));
    EXPECT_FALSE(Opened(picture, "libavcodec"));
    EXPECT_TRUE(fs::exists(m_dir + "/tone.png"));
}

TEST_F(ProgramModules, AFileThatIsNoWaveLoadsTheDecoder)
{
    const std::string flac = m_dir + "/tone.flac";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i " + m_dir + "/tone.wav " + flac).c_str()), 0);
    CliEnvironment debug;
    debug.vars = {{"LD_DEBUG", "files"}};
    const CliResult r = RunCliBytes({"peaks", flac, "--count", "1"}, debug);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Opened(r, "libavcodec"));
    // The same figures as the WAVE it was made from.
    EXPECT_EQ(RunCliBytes({"peaks", flac}).out, RunCliBytes({"peaks", m_dir + "/tone.wav"}).out);
}

TEST_F(ProgramModules, WithoutItsModulesTheProgramSaysSoAndStillReadsAWave)
{
    // The program alone in a folder, as a broken installation would leave it.
    const std::string lonely = m_dir + "/sonalyx-cli";
    fs::copy_file(SONALYX_CLI_PATH, lonely);
    const std::string text = m_dir + "/note.txt";
    test::WriteBytes(text, test::Bytes{'h', 'i', '\n'});

    const CliResult wave = RunProgramBytes(lonely, {"info", m_dir + "/tone.wav"});
    EXPECT_EQ(wave.exitCode, 0) << wave.err;

    const CliResult other = RunProgramBytes(lonely, {"info", text});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "sonalyx-cli: " + text +
                             ": the decoder of sound files other than PCM WAVE cannot be loaded "
                             "(sonalyx-decoder.so was not found)\n");

    const CliResult picture = RunProgramBytes(lonely, {"render", "--idle", "-o", m_dir + "/idle.png"});
    EXPECT_EQ(picture.exitCode, 1);
    EXPECT_EQ(picture.err, "sonalyx-cli: the picture commands cannot be loaded (sonalyx-pictures.so was not found)\n");
    EXPECT_FALSE(fs::exists(m_dir + "/idle.png"));
}

} // namespace
