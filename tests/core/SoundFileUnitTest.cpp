// The decoder's glue: the decoded samples as a signal source, the header of their PCM
// WAVE, and which files the decoder takes from the PCM WAVE reader.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "decode/StatedPcmLength.h"
#include "source/DecodedSignal.h"
#include "decode/DecodedWaveHeader.h"
#include "decode/SoundFileRoute.h"
#include "support/WaveBuilder.h"
#include "wave/WaveFileReader.h"

namespace {

// Checks the decoder's side parts by worked numbers, mostly against what the PCM WAVE reader gives
// for the same samples or files. The DecodedSignal tests build a signal from Facts, fill it with
// Append and read it back through Read, which has to convert, mix and pad with zeros in one pass.
// The header test gives DecodedWaveHeader a frame count by hand, since Facts leaves it unset. The
// routing test runs WaveFileReader first, because SoundFileRoute::Choose takes the header and the
// result it leaves. The last test puts a damaged file in memory and asks for its stated length.
SignalFacts Facts(int channels, int bits, bool isFloat = false)
{
    SignalFacts f;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.isFloat = isFloat;
    f.sampleRateHz = 8000;
    return f;
}

TEST(DecodedSignal, ReadsEachChannelMidAndSideInTheWaveReadersScaleAndZeroOutside)
{
    DecodedSignal s(DecodedSignal::Storage::Int16, 1.0, Facts(3, 16));
    const std::int16_t frames[] = {100, -50, 7, 300, 100, -8, -32768, 32767, 1};
    // Append counts frames, not samples: nine interleaved values of three channels are 3 frames.
    s.Append(frames, 3);
    ASSERT_EQ(s.Facts().frames, 3);
    struct Row {
        ChannelChoice choice;
        std::vector<double> expected;  // from frame -1 to frame 3
    };
    // Mid is half the sum and Side half the difference of channels 0 and 1; channel 2 has no part
    // in either. Frame 0 gives (100 - 50) / 2 = 25 and (100 + 50) / 2 = 75. Frame 2 gives -0.5 and
    // -32767.5, so the mix has to be done in floating point: the difference, -65535, does not fit
    // 16 bits and the halves would be lost.
    const Row rows[] = {
        {{ChannelChoice::Kind::Index, 0}, {0.0, 100.0, 300.0, -32768.0, 0.0}},
        {{ChannelChoice::Kind::Index, 1}, {0.0, -50.0, 100.0, 32767.0, 0.0}},
        {{ChannelChoice::Kind::Index, 2}, {0.0, 7.0, -8.0, 1.0, 0.0}},
        {{ChannelChoice::Kind::Mid, 0}, {0.0, 25.0, 200.0, -0.5, 0.0}},
        {{ChannelChoice::Kind::Side, 0}, {0.0, 75.0, 100.0, -32767.5, 0.0}},
    };
    for (const Row& row : rows) {
        // Prefilled with 99 so that the zeros for frames -1 and 3 must be written by Read, not
        // left over from the buffer.
        std::vector<double> out(5, 99.0);
        EXPECT_EQ(s.Read(row.choice, -1, out.size(), out.data()), SourceError::None);
        EXPECT_EQ(out, row.expected);
    }
    std::vector<double> out(2, 99.0);
    EXPECT_EQ(s.Read({ChannelChoice::Kind::Index, 3}, 0, 2, out.data()), SourceError::NoSuchChannel);
    EXPECT_EQ(s.Read({ChannelChoice::Kind::Index, -1}, 0, 2, out.data()), SourceError::NoSuchChannel);
    // Mid needs a second channel, so a mono signal refuses it rather than returning its one
    // channel; the signal is still empty here, and the refusal comes all the same.
    DecodedSignal mono(DecodedSignal::Storage::Int16, 1.0, Facts(1, 16));
    EXPECT_EQ(mono.Read({ChannelChoice::Kind::Mid, 0}, 0, 2, out.data()), SourceError::NoSuchChannel);
}

TEST(DecodedSignal, EachStorageGivesTheValueTheWaveReaderGivesTheSameSample)
{
    // 24-bit 0x400000 is 2^22: the reader puts it at 2^22 / 2^16 = 64; ffmpeg hands it over as
    // 2^30 in 32 bits. A float 0.5 is 64 on the reader's 8-bit scale.
    DecodedSignal int32(DecodedSignal::Storage::Int32, std::ldexp(1.0, -24), Facts(1, 24));
    // With the scale 2^-24, 2^30 becomes 2^6 = 64.
    const std::int32_t i[] = {1 << 30, -(1 << 30)};
    int32.Append(i, 2);
    DecodedSignal f32(DecodedSignal::Storage::Float32, 128.0, Facts(1, 32, true));
    const float f[] = {0.5F, -1.0F};
    f32.Append(f, 2);
    DecodedSignal f64(DecodedSignal::Storage::Float64, 128.0, Facts(1, 64, true));
    // 1e-300 is far below the smallest float, so it would come back as 0 if 64-bit samples passed
    // through 32 bits on the way.
    const double d[] = {0.25, 1e-300};
    f64.Append(d, 2);
    double out[2];
    ASSERT_EQ(int32.Read({}, 0, 2, out), SourceError::None);
    EXPECT_EQ(out[0], 64.0);
    EXPECT_EQ(out[1], -64.0);
    ASSERT_EQ(f32.Read({}, 0, 2, out), SourceError::None);
    EXPECT_EQ(out[0], 64.0);
    EXPECT_EQ(out[1], -128.0);
    ASSERT_EQ(f64.Read({}, 0, 2, out), SourceError::None);
    EXPECT_EQ(out[0], 32.0);
    EXPECT_EQ(out[1], 1e-300 * 128.0);
}

// Samples appended in pieces that fall across the store's chunks read back whole, in
// every channel and mix, from any start; its room is whole chunks of what it holds.
TEST(DecodedSignal, ASignalOverManyChunksReadsAsOneRun)
{
    constexpr int kChannels = 3;
    constexpr std::int64_t kFrames = 1'000'003;  // 2 MiB holds 349,525 frames of three 16-bit samples
    std::vector<std::int16_t> all(static_cast<std::size_t>(kFrames * kChannels));
    // 7919 is odd, so the pattern repeats only after 65536 samples and a slip of a few frames at a
    // chunk's edge shows. Sample 1 is 7919 - 32768 = -24849.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
    DecodedSignal s(DecodedSignal::Storage::Int16, 1.0, Facts(kChannels, 16));
    // Room for 200,000 frames is rounded up to one whole chunk. A frame takes 6 bytes, so 2 bytes
    // of each 2 MiB chunk stay unused and no frame is split between two chunks.
    ASSERT_TRUE(s.Reserve(200'000));
    EXPECT_EQ(s.CapacityFrames(), 349'525);
    // Pieces of 77,777 frames do not line up with the chunks: the fifth runs from 311,108 to
    // 388,885, across the edge at 349,525, so one Append has to fill two chunks.
    for (std::int64_t done = 0; done < kFrames;) {
        const std::int64_t n = std::min<std::int64_t>(77'777, kFrames - done);
        s.Append(all.data() + done * kChannels, static_cast<std::size_t>(n));
        done += n;
    }
    ASSERT_EQ(s.Facts().frames, kFrames);
    EXPECT_EQ(s.CapacityFrames(), 3 * 349'525);
    // Bytes are counted in whole chunks as well: 6 MiB, though the samples themselves take
    // 6,000,018 bytes.
    EXPECT_EQ(s.BytesForFrames(kFrames), 3 * (std::int64_t{1} << 21));
    const auto at = [&](std::int64_t frame, int c) {
        return frame < 0 || frame >= kFrames ? 0.0 : static_cast<double>(all[static_cast<std::size_t>(frame * kChannels + c)]);
    };
    // The starts lie before the first frame, five frames before the first chunk edge, on the last
    // frame of the second chunk, and ten frames before the end. Reading 700,000 frames from -5
    // crosses both edges; the other three reads run past the end and must finish in zeros.
    for (const std::int64_t start : {std::int64_t{-5}, std::int64_t{349'520}, std::int64_t{699'049}, kFrames - 10}) {
        std::vector<double> out(700'000);
        for (int c = 0; c < kChannels; ++c) {
            ASSERT_EQ(s.Read({ChannelChoice::Kind::Index, c}, start, out.size(), out.data()), SourceError::None);
            for (std::size_t k = 0; k < out.size(); ++k)
                ASSERT_EQ(out[k], at(start + static_cast<std::int64_t>(k), c)) << start << " " << c << " " << k;
        }
        ASSERT_EQ(s.Read({ChannelChoice::Kind::Side, 0}, start, out.size(), out.data()), SourceError::None);
        for (std::size_t k = 0; k < out.size(); ++k) {
            const std::int64_t f = start + static_cast<std::int64_t>(k);
            ASSERT_EQ(out[k], (at(f, 0) - at(f, 1)) / 2.0) << start << " " << k;
        }
    }
    // One frame more than a chunk holds, so the second chunk has to stay for that single frame
    // while the third is given up.
    s.Truncate(349'526);
    EXPECT_EQ(s.Facts().frames, 349'526);
    EXPECT_EQ(s.CapacityFrames(), 2 * 349'525);
}

TEST(DecodedWaveHeader, StatesWhatAPcmWaveOfTheSamplesStatesForEveryFrame)
{
    SignalFacts f = Facts(2, 24);
    f.frames = 1000;
    WaveHeader h = DecodedWaveHeader(f);
    // Two channels of 3 bytes make a 6-byte frame, hence 8000 * 6 = 48000 bytes a second and 6000
    // bytes of data; the RIFF size adds 36 bytes of header.
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.blockAlign, 6);
    EXPECT_EQ(h.byteRate, 48000);
    EXPECT_EQ(h.dataBytes, 6000);
    EXPECT_EQ(h.riffSize, 6036);
    EXPECT_EQ(h.bytesPerSample, 3);
    EXPECT_EQ(h.frames, 1000);
    EXPECT_DOUBLE_EQ(h.durationS, 0.125);
    f = Facts(6, 32, true);
    // 2^33 frames of 24 bytes are far beyond 32 bits, so the frame and data counts must be kept in
    // 64 bits while the RIFF size stops at its limit.
    f.frames = std::int64_t{1} << 33;
    h = DecodedWaveHeader(f);
    EXPECT_TRUE(h.IsFloat());
    EXPECT_EQ(h.frames, std::int64_t{1} << 33);
    EXPECT_EQ(h.dataBytes, h.frames * 24);
    EXPECT_FALSE(h.FitsRecord());
    EXPECT_EQ(h.RiffBytes(), 0xFFFFFFFFu);  // as far as the unsigned size goes
    // What the record holds keeps its signed size.
    f.frames = std::numeric_limits<std::int32_t>::max() / 24;
    h = DecodedWaveHeader(f);
    EXPECT_TRUE(h.FitsRecord());
    // 89,478,485 frames make 2,147,483,640 bytes of data, which still fits a signed 32-bit size;
    // the 36 bytes more do not, so the RIFF size stops at the maximum instead of wrapping
    // negative.
    EXPECT_EQ(h.riffSize, std::numeric_limits<std::int32_t>::max());
}

// Which reader takes a RIFF/WAVE file, by its header.
TEST(SoundFileRoute, ThePcmWaveReaderKeepsWhatItReadsAndTheDecoderTakesTheRest)
{
    struct Row {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        test::Bytes extra;  // after the 16 standard bytes
        bool decode;
    };
    const test::Bytes extensibleFloat = {22, 0, 32, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    const test::Bytes extensibleMulaw = {22, 0, 8, 0, 3, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // Tag and bits both count: PCM goes to the decoder when its bits do not fill their bytes, as
    // 12 or 20 do, yet 4-bit PCM stays with the reader. The two extensible rows share the tag
    // 0xFFFE and part ways, so the tag alone cannot decide.
    const Row rows[] = {
        {"PCM 16", 1, 16, {}, false},
        {"PCM 8", 1, 8, {}, false},
        {"PCM 12 in 16", 1, 12, {}, true},
        {"PCM 20 in 24", 1, 20, {}, true},
        {"PCM 4 (refused as ever)", 1, 4, {}, false},
        {"float 32", 3, 32, {}, false},
        {"extensible float", 0xFFFE, 32, extensibleFloat, false},
        {"extensible mu-law", 0xFFFE, 8, extensibleMulaw, true},
        {"A-law", 6, 8, {}, true},
        {"mu-law", 7, 8, {}, true},
        {"IMA ADPCM", 0x11, 4, {}, true},
        {"MPEG layer 3", 0x55, 0, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WaveSpec s;
        s.formatTag = row.tag;
        s.bitsPerSample = row.bits;
        s.extraFormat = row.extra;
        // Every row has the same data, so the format fields alone make the difference.
        s.data = test::Bytes(64, 0x11);
        test::MemoryFile file(test::MakeWave(s));
        WaveHeader h;
        // ReadFacts has to run before Choose, as it fills the header that Choose judges by, even
        // for a format the reader does not take.
        const WaveLoadResult facts = WaveFileReader(file.get()).ReadFacts(h);
        EXPECT_EQ(SoundFileRoute::Choose(file.get(), h, facts).decode, row.decode);
        EXPECT_TRUE(SoundFileRoute::Choose(file.get(), h, facts).isWave);
    }
    // Any other file is the decoder's; a data chunk before "fmt " too.
    test::MemoryFile png(test::Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    WaveHeader h;
    const WaveLoadResult pngFacts = WaveFileReader(png.get()).ReadFacts(h);
    EXPECT_TRUE(SoundFileRoute::Choose(png.get(), h, pngFacts).decode);
    EXPECT_FALSE(SoundFileRoute::Choose(png.get(), h, pngFacts).isWave);
    test::ByteWriter swapped;
    swapped.tag("RIFF").u32(60).tag("WAVE").tag("data").u32(4).bytes({1, 2, 3, 4});
    swapped.tag("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
    test::MemoryFile swappedFile(swapped.data());
    const WaveLoadResult swappedFacts = WaveFileReader(swappedFile.get()).ReadFacts(h);
    // The file does hold a data chunk, but ahead of its format; the reader reports it as missing,
    // and that result must lead to the decoder.
    EXPECT_EQ(swappedFacts.error, WaveError::NoDataChunk);
    EXPECT_TRUE(SoundFileRoute::Choose(swappedFile.get(), h, swappedFacts).decode);
}

} // namespace

// A CAF whose packets state more frames than a count can hold (the decoder's fuzzer found
// it): no length to trust, and no overflow on the way.
TEST(StatedPcmLength, AFrameCountBeyondAnyIntegerIsNoLength)
{
    const std::string hex = "636166660001000064657363000000000000002040bf4000000000006c70636d0000000100005468697320697320496e666f2066696c656e000000000000000c0065007efffffffffffff000696e666f000000000000001a00000001656e636f646572004c61766635392e32372e313030006461746100726966662e91cf11a5d6280000fffffff164000000007fc000003f16caa63e0e67fb3f27057b3e2f6474732d76312fca5e2c3f331fa43f008cdb3f2edb04c10000a0190000000000830074773f61";
    std::vector<unsigned char> bytes;
    // Two hex digits make one byte; the i + 1 test keeps an odd last digit from being read as a
    // pair.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // The stream reads the vector's own memory, so bytes must stay alive and unresized until
    // fclose.
    FILE* fp = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(fp, nullptr);
    // The answer is an empty optional, which a caller can tell from a stated length of 0 frames.
    EXPECT_FALSE(StatedPcmFrames(fp).has_value());
    std::fclose(fp);
}
