// Sound files other than PCM WAVE through sonalyx-cli: each loads as the PCM WAVE of its
// decoded samples, so its CSV is that WAVE's; channels by --channel; what is no sound file
// or is damaged gets its one line.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"

namespace {

using test::CliResult;
using test::Q;
using test::RunCli;

// Runs the spectrum command on one file and returns its standard output. The checks here are
// non-fatal, so a failed run still returns what it printed, but the test is already marked failed
// and two equal error outputs cannot pass as equal CSVs. A warning on the error stream fails it
// too, even with exit code 0.
std::string Csv(const std::string& path, const QStringList& options = {})
{
    const CliResult r = RunCli(QStringList{"spectrum", Q(path)} + options);
    EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
    EXPECT_EQ(r.err, "") << path;
    return r.out;
}

// gtest builds a new fixture for each test, so each one starts from its own directory holding the
// two stereo sources of 30000 frames, and no test sees files another has made.
class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WriteBytes(Path("src16.wav"), test::ToneWave(16, 2, 30000));
        test::WriteBytes(Path("src24.wav"), test::ToneWave(24, 2, 30000, 48000));
    }
    std::string Path(const std::string& name) const { return dir.file(name); }
    test::TempDir dir;
};

TEST_F(SoundFiles, LosslessFilesGiveTheVeryCsvOfTheirSourceWave)
{
    // One lossless copy to make: the source it is encoded from, the name that also sets its
    // container, and the encoder's options.
    struct Row {
        const char* source;
        const char* name;
        std::vector<std::string> ffmpegOptions;  // empty: made by flac
    };
    // Each row keeps its source's sample size (pcm_s16 for src16, pcm_s24 for src24), since a
    // change of width on the way would alter the samples and the CSVs could differ. The
    // uncompressed rows mix big-endian and little-endian storage: CAF appears in both.
    const Row rows[] = {
        {"src16.wav", "a16.flac", {}},
        {"src24.wav", "a24.flac", {}},
        {"src16.wav", "alac16.m4a", {"-c:a", "alac"}},
        {"src24.wav", "alac24.m4a", {"-c:a", "alac"}},
        {"src16.wav", "a16.wv", {"-c:a", "wavpack"}},
        {"src24.wav", "a24.wv", {"-c:a", "wavpack"}},
        {"src16.wav", "a16.aiff", {"-c:a", "pcm_s16be"}},
        {"src24.wav", "a24.aiff", {"-c:a", "pcm_s24be"}},
        {"src16.wav", "a16.w64", {"-c:a", "pcm_s16le"}},
        {"src16.wav", "a16.caf", {"-c:a", "pcm_s16be"}},
        {"src24.wav", "a24.caf", {"-c:a", "pcm_s24le"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows without ffmpeg options go to the flac tool, where -s silences it and -f lets it
        // overwrite; the others go to ffmpeg.
        const bool made = row.ffmpegOptions.empty()
                              ? test::RunTool("flac", {"-s", "-f", Path(row.source), "-o", Path(row.name)})
                              : test::Ffmpeg(Path(row.source), row.ffmpegOptions, Path(row.name));
        // A fatal check: if a tool cannot make its file, the whole test stops here and the rows
        // after it are not run.
        ASSERT_TRUE(made);
        // Three positions by two channels, so six pairs of CSVs for each format, each pair
        // compared as whole text.
        for (const char* pos : {"0", "37", "100"})
            for (const char* channel : {"left", "right"})
                EXPECT_EQ(Csv(Path(row.name), {"--pos", pos, "--channel", channel}),
                          Csv(Path(row.source), {"--pos", pos, "--channel", channel}))
                    << pos << " " << channel;
    }
}

// Long enough to be decoded in parts on the cores: the same CSV as the source WAVE, of
// the whole file and of frames across the parts' seams.
TEST_F(SoundFiles, LosslessFilesDecodedInPartsGiveTheVeryCsvOfTheirSourceWave)
{
    const std::string source = Path("long.wav");
    // 600,001 frames, an odd count, so two parts cannot be of equal length.
    test::WriteBytes(source, test::ToneWave(16, 2, 600'001));
    // How to make one long file; which of the two option lists is filled decides the tool.
    struct Row {
        const char* name;
        std::vector<std::string> flacOptions;    // made by flac where not empty
        std::vector<std::string> ffmpegOptions;  // else by ffmpeg
    };
    // The -5 is flac's own default level: it changes nothing in the encoding, but it makes
    // flacOptions non-empty and so picks the flac tool. The second row leaves out the seek table,
    // so that a decoder starting in the middle has to find its frame without one.
    const Row rows[] = {
        {"long.flac", {"-5"}, {}},
        {"bare.flac", {"-5", "--no-seektable"}, {}},
        {"long.m4a", {}, {"-c:a", "alac"}},
        {"long.wv", {}, {"-c:a", "wavpack"}},
        {"long.aiff", {}, {"-c:a", "pcm_s16be"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Copied because the row is const. The output and source are put behind the row's options;
        // for the ffmpeg rows the list is built as well but not used.
        std::vector<std::string> flacArgs = row.flacOptions;
        flacArgs.insert(flacArgs.end(), {"-s", "-f", "-o", Path(row.name), source});
        ASSERT_TRUE(row.flacOptions.empty() ? test::Ffmpeg(source, row.ffmpegOptions, Path(row.name))
                                            : test::RunTool("flac", flacArgs));
        // The side channel is made from both left and right, so samples lost or shifted in either
        // of them by the decode in parts would change this CSV.
        EXPECT_EQ(Csv(Path(row.name), {"--whole", "--length", "65536", "--channel", "side"}),
                  Csv(source, {"--whole", "--length", "65536", "--channel", "side"}));
        // Two parts here: frames across their seam at 300,000, and the last frame.
        for (const char* at : {"267232", "299990", "534465"})
            EXPECT_EQ(Csv(Path(row.name), {"--at-sample", at, "--length", "65536", "--channel", "right"}),
                      Csv(source, {"--at-sample", at, "--length", "65536", "--channel", "right"}))
                << at;
    }
}

TEST_F(SoundFiles, LossyAndCompandedFilesGiveTheCsvOfTheWaveFfmpegDecodesThemTo)
{
    // One encoding of src16.wav, and the sample format its reference decode is written in.
    struct Row {
        const char* name;
        std::vector<std::string> encode;
        const char* decodedAs;  // the PCM codec of ffmpeg's decode to WAVE
    };
    // The first five codecs are decoded by ffmpeg to floating point, so their reference is a
    // 32-bit float WAVE, which keeps values a 16-bit one would round. Mu-law, A-law and the two
    // ADPCM kinds expand to 16-bit samples, which pcm_s16le holds exactly. The last row names its
    // container with -f rather than leaving it to the file's ending.
    const Row rows[] = {
        {"a.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, "pcm_f32le"},
        {"a.m4a", {"-c:a", "aac", "-b:a", "128k"}, "pcm_f32le"},
        {"a.aac", {"-c:a", "aac"}, "pcm_f32le"},
        {"a.ogg", {"-c:a", "libvorbis"}, "pcm_f32le"},
        {"a.opus", {"-c:a", "libopus"}, "pcm_f32le"},
        {"mulaw.wav", {"-c:a", "pcm_mulaw"}, "pcm_s16le"},
        {"alaw.wav", {"-c:a", "pcm_alaw"}, "pcm_s16le"},
        {"ima.wav", {"-c:a", "adpcm_ima_wav"}, "pcm_s16le"},
        {"ms.wav", {"-c:a", "adpcm_ms"}, "pcm_s16le"},
        {"mulaw.aifc", {"-c:a", "pcm_mulaw", "-f", "aiff"}, "pcm_s16le"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(test::Ffmpeg(Path("src16.wav"), row.encode, Path(row.name)));
        // The reference is ffmpeg's decode of the encoded file, not src16.wav, because these
        // encodings change the samples. The full name is kept in front of the suffix, so a.mp3
        // gives a.mp3.decoded.wav and does not collide with that of a.m4a.
        const std::string decoded = Path(std::string(row.name) + ".decoded.wav");
        ASSERT_TRUE(test::Ffmpeg(Path(row.name), {"-c:a", row.decodedAs}, decoded));
        for (const char* pos : {"0", "50", "100"})
            EXPECT_EQ(Csv(Path(row.name), {"--pos", pos, "--window", "hanning"}),
                      Csv(decoded, {"--pos", pos, "--window", "hanning"}))
                << pos;
        // Once more with the default position and window, and with a channel computed from both
        // decoded ones.
        EXPECT_EQ(Csv(Path(row.name), {"--channel", "side"}), Csv(decoded, {"--channel", "side"}));
    }
}

TEST_F(SoundFiles, TheSoundOfAVideoIsItsFirstAudioStream)
{
    const std::string video = Path("clip.mkv");
    // Joins a made blue picture with src16.wav into a Matroska file; -shortest ends it with the
    // shorter of the two inputs. The sound is stored as FLAC, so its samples are still those of
    // the source.
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=blue:s=64x48:d=1", "-i", Path("src16.wav"), "-shortest", "-c:v",
                                         "mpeg4", "-c:a", "flac", video}));
    // Compared with two references: the WAVE the sound came from, and below it ffmpeg's own
    // extraction, where -vn drops the picture.
    EXPECT_EQ(Csv(video, {"--pos", "10"}), Csv(Path("src16.wav"), {"--pos", "10"}));
    const std::string decoded = Path("clip.decoded.wav");
    ASSERT_TRUE(test::Ffmpeg(video, {"-vn", "-c:a", "pcm_s16le"}, decoded));
    EXPECT_EQ(Csv(video, {"--pos", "10"}), Csv(decoded, {"--pos", "10"}));
    const CliResult info = RunCli({"info", "--json", Q(video)});
    // The codec named must be that of the sound, flac, and not the mpeg4 of the picture stream.
    EXPECT_NE(info.out.find("\"codec\":\"flac\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"container\":\"matroska,webm\""), std::string::npos) << info.out;
}

// Samples in the high bits of wider containers, as the RIFF rules and ffmpeg read them.
TEST_F(SoundFiles, SampleBitsThatAreNotWholeBytesGiveFfmpegsDecode)
{
    // bits is the sample size the header states, container the size each sample takes up in the
    // data.
    struct Row {
        const char* name;
        int bits;
        int container;
        const char* decodedAs;
    };
    for (const Row& row : {Row{"a12.wav", 12, 16, "pcm_s16le"}, Row{"a20.wav", 20, 24, "pcm_s24le"}}) {
        SCOPED_TRACE(row.name);
        // A -6 dBFS 1 kHz tone in the top bits.
        test::WaveSpec s;
        // The header gets the 12 or 20 significant bits; the bytes pushed below follow the wider
        // container.
        s.bitsPerSample = static_cast<std::uint16_t>(row.bits);
        const int bytes = row.container / 8;
        for (int i = 0; i < 8000; ++i) {
            const double v = 0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * i / 44100.0);
            // Full scale for 12 bits is 2^11 - 1 = 2047, so the half-amplitude sine peaks near
            // code 1023. Half of full scale is 20 * log10(0.5) = -6.02 dBFS, the level expected at
            // the end.
            const auto code = static_cast<std::int32_t>(std::lround(v * ((1 << (row.bits - 1)) - 1)));
            // Moves the code to the top of the container and leaves zeros below: 12 bits in 16
            // shift by 4, so 1023 becomes 16368 (0x3FF0). The cast to unsigned comes first so that
            // negative codes shift as plain bit patterns: -1023 ends as 0xC010 in its low 16 bits.
            const auto stored = static_cast<std::uint32_t>(code) << (row.container - row.bits);
            // Lowest byte first, as WAVE stores samples.
            for (int b = 0; b < bytes; ++b)
                s.data.push_back(static_cast<unsigned char>((stored >> (8 * b)) & 0xFF));
        }
        std::vector<unsigned char> wave = test::MakeWave(s);
        // Offset 32 is the low byte of the block align: 12 bytes of RIFF header, 8 of chunk header
        // and 12 of format fields lie before it. With one channel it is 2 for the 12-bit file and
        // 3 for the 20-bit one.
        wave[32] = static_cast<unsigned char>(bytes);  // block align: the container
        test::WriteBytes(Path(row.name), wave);
        const std::string decoded = Path(std::string(row.name) + ".decoded.wav");
        ASSERT_TRUE(test::Ffmpeg(Path(row.name), {"-c:a", row.decodedAs}, decoded));
        EXPECT_EQ(Csv(Path(row.name), {"--window", "blackman"}), Csv(decoded, {"--window", "blackman"}));
        const CliResult peaks = RunCli({"peaks", Q(Path(row.name)), "--window", "blackman", "--json"});
        ASSERT_EQ(peaks.exitCode, 0) << peaks.err;
        // The key with its quotes and colon is 15 characters long, and 13 for the level below, so
        // the text cut out starts at the value. The first match is the first peak listed.
        // std::stod stops at the first character that is not part of a number, so a value shorter
        // than the cut still parses.
        const std::string f = peaks.out.substr(peaks.out.find("\"frequency_hz\":") + 15, 6);
        const std::string level = peaks.out.substr(peaks.out.find("\"level_dbfs\":") + 13, 5);
        EXPECT_NEAR(std::stod(f), 1000.0, 2.0) << peaks.out;
        EXPECT_NEAR(std::stod(level), -6.0, 0.3) << peaks.out;
    }
}

TEST_F(SoundFiles, ADataChunkBeforeTheFormatLoadsAsTheSameFileInOrder)
{
    test::Bytes wave = test::ToneWave(16, 1, 4000);
    // RIFF size WAVE | fmt (24 bytes) | data ...: move the data chunk in front.
    test::Bytes swapped = wave;
    // Makes byte 36, the start of the data chunk, the new byte 12. The 4000 mono frames take 8 +
    // 8000 bytes, so the format chunk lands at 8020. The total length stays the same, so the RIFF
    // size in the first 12 bytes still holds.
    std::rotate(swapped.begin() + 12, swapped.begin() + 36, swapped.end());
    test::WriteBytes(Path("order.wav"), wave);
    test::WriteBytes(Path("swapped.wav"), swapped);
    EXPECT_EQ(Csv(Path("swapped.wav"), {"--pos", "50"}), Csv(Path("order.wav"), {"--pos", "50"}));
}

TEST_F(SoundFiles, ChannelRightMidSideAndNTakeThatChannelAlone)
{
    // Mono references of the same length as src16.wav, one for each channel name; the loop below
    // finds them as the channel's name with .wav.
    test::WriteBytes(Path("left.wav"), test::PickFromToneWave16(test::Pick::Left, 30000));
    test::WriteBytes(Path("right.wav"), test::PickFromToneWave16(test::Pick::Right, 30000));
    test::WriteBytes(Path("mid.wav"), test::PickFromToneWave16(test::Pick::Mid, 30000));
    test::WriteBytes(Path("side.wav"), test::PickFromToneWave16(test::Pick::Side, 30000));
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", Path("src16.wav"), "-o", Path("src16.flac")}));
    for (const std::string file : {"src16.wav", "src16.flac"}) {
        SCOPED_TRACE(file);
        // Without --channel the left channel is taken.
        EXPECT_EQ(Csv(Path(file)), Csv(Path("left.wav")));
        for (const std::string channel : {"left", "right", "mid", "side"})
            EXPECT_EQ(Csv(Path(file), {"--channel", Q(channel), "--pos", "30"}), Csv(Path(channel + ".wav"), {"--pos", "30"}))
                << channel;
        // Numbers count from 1, so 2 is the right channel.
        EXPECT_EQ(Csv(Path(file), {"--channel", "2"}), Csv(Path("right.wav")));
    }
    // A third channel, of a FLAC file and of a WAVE file.
    test::WriteBytes(Path("three.wav"), test::ToneWave(16, 3, 30000));
    // --channel-map=none has flac store the channels in their order without assigning speakers to
    // them.
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "--channel-map=none", Path("three.wav"), "-o", Path("three.flac")}));
    // ffmpeg counts channels from 0, so its c2 is the channel that --channel 3 asks for.
    ASSERT_TRUE(test::Ffmpeg(Path("three.wav"), {"-af", "pan=mono|c0=c2", "-c:a", "pcm_s16le"}, Path("third.wav")));
    EXPECT_EQ(Csv(Path("three.flac"), {"--channel", "3"}), Csv(Path("third.wav")));
    EXPECT_EQ(Csv(Path("three.wav"), {"--channel", "3"}), Csv(Path("third.wav")));
    EXPECT_EQ(Csv(Path("three.flac")), Csv(Path("three.wav")));

    // A channel the option accepts but the file does not have, with the exact reason to be
    // printed.
    struct Missing {
        const char* file;
        const char* channel;
        const char* reason;
    };
    // These are failures of the file, so the exit code is 1. Mid of a mono file is refused rather
    // than replaced by its one channel, and the count is worded in singular or plural.
    for (const Missing& m : {Missing{"left.wav", "right", "no channel 'right' (the file has 1 channel)"},
                             Missing{"left.wav", "mid", "no channel 'mid' (the file has 1 channel)"},
                             Missing{"src16.flac", "3", "no channel '3' (the file has 2 channels)"}}) {
        for (const char* command : {"spectrum", "peaks"}) {
            const CliResult r = RunCli({command, Q(Path(m.file)), "--channel", m.channel});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "sonalyx-cli: " + Path(m.file) + ": " + m.reason + "\n");
        }
    }
    // Values that are wrong for whatever file is given: a usage error with exit code 2. The -1
    // must be taken as the option's value for this message to appear, and the empty string is
    // refused like the others.
    for (const char* bad : {"0", "centre", "-1", ""}) {
        const CliResult r = RunCli({"spectrum", Q(Path("left.wav")), "--channel", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--channel takes left, right, mid, side or a channel number from 1"), std::string::npos) << r.err;
    }
}

TEST_F(SoundFiles, InfoNamesContainerAndCodecFromTheHeaderOnly)
{
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", Path("src24.wav"), "-o", Path("a24.flac")}));
    const CliResult flac = RunCli({"info", "--json", Q(Path("a24.flac"))});
    ASSERT_EQ(flac.exitCode, 0) << flac.err;
    // The sizes are those of the decoded PCM, not of the compressed file: 2 channels of 3 bytes
    // give a block of 6, times 48000 the byte rate 288000, times 30000 frames 180000 data bytes,
    // plus 36 the RIFF size. 30000 / 48000 is 0.625 s.
    EXPECT_EQ(flac.out,
              "{\"bits_per_sample\":24,\"block_align\":6,\"byte_rate\":288000,\"bytes_per_sample\":3,\"channels\":2,"
              "\"codec\":\"flac\",\"container\":\"flac\",\"data_bytes\":180000,\"duration_s\":0.625,\"frames\":30000,"
              "\"riff_size\":180036,\"sample_rate\":48000}\n");
    const CliResult text = RunCli({"info", Q(Path("a24.flac"))});
    // The line breaks in the searched text pin both labels to the start of their lines and the two
    // lines to each other.
    EXPECT_NE(text.out.find("\ncontainer         raw FLAC\ncodec             FLAC (Free Lossless Audio Codec)\n"),
              std::string::npos)
        << text.out;
    // A PCM WAVE says as much as ever.
    const CliResult wave = RunCli({"info", Q(Path("src16.wav"))});
    EXPECT_EQ(wave.out.find("container"), std::string::npos);
    EXPECT_EQ(wave.out.find("codec"), std::string::npos);
}

TEST_F(SoundFiles, WhatIsNoSoundFileIsNamedAndACutStreamLoadsWithAWarning)
{
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=red:s=8x8", "-frames:v", "1", Path("picture.png")}));
    // The same picture under a WAVE name must get the same reason, which shows that the content
    // decides and not the ending.
    std::filesystem::copy_file(Path("picture.png"), Path("picture.wav"));
    test::WriteBytes(Path("notes.wav"), test::Bytes{'L', 'o', 'a', 'd', ' ', 'm', 'e', '.', '\n'});
    struct Row {
        std::string file;
        std::string reason;
    };
    const Row rows[] = {
        {"picture.png", "not a sound file Sonalyx can read (PNG image data)"},
        {"picture.wav", "not a sound file Sonalyx can read (PNG image data)"},
        {"notes.wav", "not a sound file Sonalyx can read (ASCII text)"},
    };
    for (const Row& row : rows) {
        for (const char* command : {"info", "spectrum"}) {
            SCOPED_TRACE(std::string(command) + " " + row.file);
            const CliResult r = RunCli({command, Q(Path(row.file))});
            EXPECT_EQ(r.exitCode, 1);
            // The whole error output is compared, so a second line would fail the test.
            EXPECT_EQ(r.err, "sonalyx-cli: " + Path(row.file) + ": " + row.reason + "\n");
            EXPECT_EQ(r.out, "");
        }
    }

    // The first half of a FLAC file: what decodes is loaded, and the warning says how much.
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", Path("src16.wav"), "-o", Path("whole.flac")}));
    const auto size = std::filesystem::file_size(Path("whole.flac"));
    std::filesystem::copy_file(Path("whole.flac"), Path("cut.flac"));
    std::filesystem::resize_file(Path("cut.flac"), size / 2);
    // Run directly and not through Csv, which would fail on the warning expected here.
    const CliResult cut = RunCli({"spectrum", Q(Path("cut.flac"))});
    EXPECT_EQ(cut.exitCode, 0);
    const std::string prefix = "sonalyx-cli: " + Path("cut.flac") + ": warning: the audio stream breaks off: ";
    ASSERT_EQ(cut.err.substr(0, prefix.size()), prefix) << cut.err;
    EXPECT_NE(cut.err.find(" of 30000 frames decoded and loaded\n"), std::string::npos) << cut.err;
    // Right after the prefix comes the number of frames decoded; std::stoll reads its digits and
    // stops at the space.
    const std::int64_t decoded = std::stoll(cut.err.substr(prefix.size()));
    // Half the bytes hold roughly half of the 30000 frames, but FLAC frames differ in size and the
    // metadata takes some room, so the bounds lie widely around 15000.
    EXPECT_GT(decoded, 8000);
    EXPECT_LT(decoded, 22000);
    // The first frame lies well inside the part that was decoded, so there the cut file gives the
    // same CSV as its source.
    EXPECT_EQ(RunCli({"spectrum", Q(Path("cut.flac")), "--pos", "0"}).out, Csv(Path("src16.wav"), {"--pos", "0"}));
}

// Under an address-space limit, a FLAC that states more frames than fit is refused before
// its decode, as a user meets it (its 10 MB of padding could hold them, at 64 a byte).
TEST_F(SoundFiles, ALengthBeyondTheAddressSpaceLimitIsRefusedAtOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    const std::string flac = Path("long.flac");
    // 10,000,000 bytes at 64 frames each make 640,000,000 frames, more than the 2^29 - 1 =
    // 536,870,911 counted in the message below.
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "--padding=10000000", Path("src16.wav"), "-o", flac}));
    test::Bytes bytes = test::ReadFileBytes(flac);
    // STREAMINFO's 36-bit sample count (at byte 21, low nibble, and 22..25): 2^35 frames.
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | 0x08);
    bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0;
    test::WriteBytes(flac, bytes);
    // The limit is 2^31 bytes for the whole process. The samples alone would need (2^29 - 1) * 4 =
    // 2,147,483,644 of them, 4 short of it, so they cannot fit beside the program itself.
    const CliResult r = test::RunProgram("prlimit", {"--as=2147483648", QString::fromUtf8(SONALYX_CLI_PATH), "spectrum", Q(flac)});
    EXPECT_EQ(r.exitCode, 1);
    // sonalyx-cli keeps the decoded samples only: 2^29 - 1 frames (what the record's 32-bit
    // size holds) of 4 bytes.
    const std::string prefix = "sonalyx-cli: " + flac + ": not enough memory for the samples: needs 2.1 GB, ";
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
    // The amount available depends on what the process has already mapped, so only the text around
    // it is checked.
    EXPECT_NE(r.err.find(" available (the process's address-space limit)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
