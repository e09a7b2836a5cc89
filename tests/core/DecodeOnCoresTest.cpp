// The decoder on several cores: the codec's own threads, and a file that seeks exactly
// decoded in parts side by side, give the very samples of a decode in one on one thread,
// at the seams too; where a part goes otherwise than the whole, the whole is decoded in one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decode/SoundFileDecoder.h"
#include "memory/MemoryBudget.h"
#include "support/SoundFixtures.h"

namespace {

constexpr std::int32_t kFrames = 300'007;  // odd, so no part ends on a round number
constexpr std::uint32_t kRateHz = 44100;

// Stereo music-like samples: a wavering tone under pink-ish noise, the channels apart, and
// a stretch of digital silence (where a misplaced part would not show by its samples).
std::vector<std::int32_t> Samples(int bits)
{
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(kFrames) * 2);
    std::uint32_t seed = 12345;
    double brown[2] = {0.0, 0.0};
    const double full = std::ldexp(1.0, bits - 1) - 1;
    for (std::int32_t i = 0; i < kFrames; ++i) {
        const double t = i / static_cast<double>(kRateHz);
        for (int c = 0; c < 2; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double white = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            brown[c] = 0.98 * brown[c] + white;
            const double tone = 0.3 * std::sin(2 * M_PI * (c == 0 ? 997.0 : 3001.0) * t + 0.8 * std::sin(2 * M_PI * 0.7 * t));
            const bool silent = i >= 100'000 && i < 120'000;
            out.push_back(silent ? 0 : static_cast<std::int32_t>(std::lround(full * (tone + 0.05 * brown[c] + 0.02 * white))));
        }
    }
    return out;
}

test::Bytes Wave(int bits, const std::vector<std::int32_t>& samples)
{
    const int bytes = bits / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * static_cast<std::size_t>(bytes));
    test::ByteWriter w;
    w.tag("RIFF").u32(36 + dataBytes).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(2).u32(kRateHz);
    w.u32(kRateHz * 2 * static_cast<std::uint32_t>(bytes)).u16(static_cast<std::uint32_t>(2 * bytes)).u16(static_cast<std::uint32_t>(bits));
    w.tag("data").u32(dataBytes);
    for (const std::int32_t v : samples)
        for (int b = 0; b < bytes; ++b)
            w.data().push_back(static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF));
    return w.data();
}

struct Decoded {
    WaveLoadResult result;
    std::unique_ptr<DecodedSignal> signal;
    bool inParts = false;
};

Decoded Decode(const std::string& path, const SoundFileDecoder::Plan& plan)
{
    Decoded d;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) {
        ADD_FAILURE() << path;
        return d;
    }
    SoundFileFacts facts;
    d.result = SoundFileDecoder::DecodeAs(plan, fp, MemoryBudget::Measure(MemorySources{}), SoundFileDecoder::kRecordBytesPerFrame,
                                          facts, d.signal, &d.inParts);
    std::fclose(fp);
    return d;
}

std::vector<double> Channel(const DecodedSignal& s, int c)
{
    std::vector<double> out(static_cast<std::size_t>(s.Facts().frames));
    s.CopyChannel(c, 0, out.size(), out.data());
    return out;
}

// The first frame where two decodes differ, -1 for none.
std::int64_t FirstDifference(const DecodedSignal& a, const DecodedSignal& b)
{
    if (a.Facts().frames != b.Facts().frames || a.Facts().channels != b.Facts().channels)
        return 0;
    for (int c = 0; c < a.Facts().channels; ++c) {
        const std::vector<double> x = Channel(a, c), y = Channel(b, c);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i])
                return static_cast<std::int64_t>(i);
    }
    return -1;
}

const SoundFileDecoder::Plan kInOne{.codecThreads = 1, .parts = 1};
const SoundFileDecoder::Plan kCodecThreads{.codecThreads = 0, .parts = 1};

class DecodeOnCores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        samples16 = Samples(16);
        samples24 = Samples(24);
        test::WriteBytes(dir->file("src16.wav"), Wave(16, samples16));
        test::WriteBytes(dir->file("src24.wav"), Wave(24, samples24));
    }
    static void TearDownTestSuite() { dir.reset(); }
    static std::string Path(const std::string& name) { return dir->file(name); }

    static inline std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    static inline std::vector<std::int32_t> samples16;
    static inline std::vector<std::int32_t> samples24;
};

TEST_F(DecodeOnCores, PartsAndCodecThreadsGiveTheSamplesOfOneDecodeOnOneThread)
{
    struct Row {
        const char* source;
        const char* name;
        std::vector<std::string> flacOptions;    // made by flac where not empty
        std::vector<std::string> ffmpegOptions;  // else by ffmpeg
        std::int64_t frames = kFrames;
        bool sourceSamples = true;  // the source's samples as they are (16 bits in two channels)
    };
    const Row rows[] = {
        {"src16.wav", "seektable.flac", {"-5"}, {}},
        {"src16.wav", "noseektable.flac", {"-5", "--no-seektable"}, {}},
        {"src24.wav", "b24.flac", {"-8", "--blocksize=1152"}, {}},
        {"src16.wav", "a16.m4a", {}, {"-c:a", "alac"}},
        {"src24.wav", "a24.m4a", {}, {"-c:a", "alac"}},
        {"src16.wav", "a16.wv", {}, {"-c:a", "wavpack"}},
        {"src24.wav", "a24.wv", {}, {"-c:a", "wavpack"}},
        // ffmpeg's W64 states the data chunk's padding to 8 bytes as a frame of its data.
        {"src16.wav", "a16.w64", {}, {"-c:a", "pcm_s16le"}, kFrames + 1},
        {"src24.wav", "a24.caf", {}, {"-c:a", "pcm_s24be"}},
        {"src16.wav", "a16.aiff", {}, {"-c:a", "pcm_s16be"}},
        {"src16.wav", "f32.caf", {}, {"-c:a", "pcm_f32be"}, kFrames, false},
        {"src24.wav", "fltp.wv", {}, {"-c:a", "wavpack", "-sample_fmt", "fltp"}, kFrames, false},
        {"src16.wav", "mono.flac", {}, {"-ac", "1", "-c:a", "flac"}, kFrames, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(row.name);
        std::vector<std::string> flacArgs = row.flacOptions;
        flacArgs.insert(flacArgs.end(), {"-s", "-f", "-o", path, Path(row.source)});
        ASSERT_TRUE(row.flacOptions.empty() ? test::Ffmpeg(Path(row.source), row.ffmpegOptions, path) : test::RunTool("flac", flacArgs));

        const Decoded one = Decode(path, kInOne);
        ASSERT_TRUE(one.result) << static_cast<int>(one.result.error);
        ASSERT_EQ(one.signal->Facts().frames, row.frames);
        EXPECT_FALSE(one.inParts);
        // The decode in one is the source's samples (16 bits load as they are).
        if (std::string(row.source) == "src16.wav" && row.sourceSamples)
            for (int c = 0; c < 2; ++c) {
                const std::vector<double> got = Channel(*one.signal, c);
                for (std::size_t i = 0; i < static_cast<std::size_t>(kFrames); ++i)
                    ASSERT_EQ(got[i], samples16[2 * i + static_cast<std::size_t>(c)]) << c << " " << i;
            }

        const Decoded threads = Decode(path, kCodecThreads);
        ASSERT_TRUE(threads.result);
        EXPECT_EQ(FirstDifference(*one.signal, *threads.signal), -1);

        // Parts whose seams fall anywhere: before and after the silence, inside a codec's block.
        for (const int parts : {2, 7, 31}) {
            SCOPED_TRACE(parts);
            const Decoded parted = Decode(path, {.codecThreads = 1, .parts = parts, .minPartFrames = 1});
            ASSERT_TRUE(parted.result);
            EXPECT_TRUE(parted.inParts);
            EXPECT_EQ(parted.result.warning, WaveWarning::None);
            EXPECT_EQ(parted.result.framesDecoded, row.frames);
            EXPECT_EQ(FirstDifference(*one.signal, *parted.signal), -1);
            EXPECT_EQ(parted.signal->Facts().bitsPerSample, one.signal->Facts().bitsPerSample);
            EXPECT_EQ(parted.signal->Facts().sampleRateHz, kRateHz);
        }
        // By default a file this short is decoded in one.
        EXPECT_FALSE(Decode(path, SoundFileDecoder::Plan{}).inParts);
    }
}

// A file that does not seek exactly, and files that go otherwise than they state, are
// decoded in one as before: the same samples, frames and warning.
TEST_F(DecodeOnCores, WhatPartsCannotDecodeExactlyIsDecodedInOne)
{
    const std::string mp3 = Path("a.mp3"), flac = Path("whole.flac");
    ASSERT_TRUE(test::Ffmpeg(Path("src16.wav"), {"-c:a", "libmp3lame", "-b:a", "128k"}, mp3));
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "-o", flac, Path("src16.wav")}));
    const auto bytes = std::filesystem::file_size(flac);
    // Cut short of its stated length; bytes spoilt in two frames.
    const std::string cut = Path("cut.flac"), spoilt = Path("spoilt.flac");
    std::filesystem::copy_file(flac, cut);
    std::filesystem::resize_file(cut, bytes * 2 / 3);
    {
        std::filesystem::copy_file(flac, spoilt);
        FILE* fp = std::fopen(spoilt.c_str(), "r+b");
        ASSERT_NE(fp, nullptr);
        for (const double at : {0.45, 0.8}) {
            ASSERT_EQ(std::fseek(fp, static_cast<long>(static_cast<double>(bytes) * at), SEEK_SET), 0);
            for (int i = 0; i < 64; ++i)
                std::fputc(i % 2 == 0 ? 0xFF : 0xF8, fp);  // frame syncs that lead nowhere
        }
        std::fclose(fp);
    }
    for (const std::string& path : {mp3, cut, spoilt}) {
        SCOPED_TRACE(path);
        const Decoded one = Decode(path, kInOne);
        const Decoded parted = Decode(path, {.codecThreads = 1, .parts = 5, .minPartFrames = 1});
        ASSERT_TRUE(one.result);
        ASSERT_TRUE(parted.result);
        EXPECT_FALSE(parted.inParts);
        EXPECT_EQ(parted.result.warning, one.result.warning);
        EXPECT_EQ(parted.result.framesDecoded, one.result.framesDecoded);
        EXPECT_EQ(FirstDifference(*one.signal, *parted.signal), -1);
    }
    EXPECT_EQ(Decode(cut, kInOne).result.warning, WaveWarning::StreamCut);
    EXPECT_NE(Decode(spoilt, kInOne).result.warning, WaveWarning::None);
}

} // namespace
