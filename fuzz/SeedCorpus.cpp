// Writes the fuzzer's seed corpus: valid WAVE files in every layout the reader decodes, and
// the odd ones real programs write (extra chunks, pad bytes, streamed sizes, cut files).
// Usage: sonalyx_fuzz_seeds DIR
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/WaveBuilder.h"

namespace {

using test::ByteWriter;
using test::Bytes;
using test::MakeWave;
using test::WaveSpec;

// The count also goes into the fact chunk and the ds64 chunk below, so those stay right if it
// changes.
constexpr std::int32_t kFrames = 300;  // more than one FFT frame, small enough to mutate fast

// A sine of the given width, each sample little-endian, channels with different phases.
Bytes Samples(int bytesPerSample, int channels, std::int32_t frames, bool isFloat)
{
    ByteWriter w;
    for (std::int32_t n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c) {
            // The peak of 0.7 keeps every width clear of its integer limits, and channel c runs c
            // radians ahead, so mixed-up channels give different samples.
            const double x = 0.7 * std::sin(0.2 * n + c);
            if (isFloat && bytesPerSample == 4) {
                const float f = static_cast<float>(x);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                w.u32(bits);
            } else if (isFloat && bytesPerSample == 8) {
                std::uint64_t bits;
                std::memcpy(&bits, &x, 8);
                w.u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
            } else if (bytesPerSample == 1) {
                // Eight-bit WAVE samples are unsigned with silence at 128: the values stay within
                // 39 and 217, since 0.7 x 127 rounds to 89.
                w.bytes({static_cast<unsigned char>(128 + std::lround(x * 127))});
            } else {
                // Full scale is 2^(bits - 1): at 16 bits 0.7 becomes 22938, and even at 64 bits
                // 0.7 x 2^63 fits the signed type. The unsigned copy below keeps the two's
                // complement pattern of negative samples.
                const auto v = static_cast<std::int64_t>(std::llround(std::ldexp(x, 8 * bytesPerSample - 1)));
                for (int b = 0; b < bytesPerSample; ++b)
                    w.bytes({static_cast<unsigned char>((static_cast<std::uint64_t>(v) >> (8 * b)) & 0xFF)});
            }
        }
    }
    return w.data();
}

// Float and Extensible start from this spec too. The data takes channels x frames x bits / 8
// bytes: 1200 for two channels of 16 bits.
WaveSpec Pcm(std::uint16_t channels, std::uint16_t bits, std::int32_t frames = kFrames)
{
    WaveSpec s;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.sampleRate = 8000;
    s.data = Samples(bits / 8, channels, frames, false);
    return s;
}

WaveSpec Float(std::uint16_t channels, std::uint16_t bits)
{
    WaveSpec s = Pcm(channels, bits);
    s.formatTag = 3;
    s.data = Samples(bits / 8, channels, kFrames, true);
    return s;
}

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, sub-format GUID.
WaveSpec Extensible(std::uint16_t channels, std::uint16_t bits, std::uint16_t subFormat)
{
    WaveSpec s = subFormat == 3 ? Float(channels, bits) : Pcm(channels, bits);
    s.formatTag = 0xFFFE;
    // These 24 bytes follow the 16 basic ones, for a format size of 40; cbSize counts the 22 after
    // itself (2 + 4 + 16). The mask is front centre for one channel, front left and right
    // otherwise.
    s.extraFormat = ByteWriter()
                        .u16(22)
                        .u16(bits)
                        .u32(channels == 1 ? 0x4 : 0x3)
                        .u16(subFormat)
                        .bytes({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
                        .data();
    return s;
}

// The size field counts the body alone, never the pad byte: an 11-byte body with pad set takes 8 +
// 11 + 1 = 20 bytes and says 11.
Bytes Chunk(const char (&tag)[5], const Bytes& body, bool pad)
{
    ByteWriter w;
    w.tag(tag).u32(static_cast<std::uint32_t>(body.size())).bytes(body);
    if (pad && body.size() % 2 == 1)
        w.bytes({0});
    return w.data();
}

// Overwrites four bytes in place, low byte first, to patch header fields after MakeWave; the
// caller keeps at + 4 within b.
void SetU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Names become file names in main, so each must be unique to keep its own file. The spec s is
// reused from seed to seed and keeps what was last set until assigned anew, so the order of
// statements matters.
std::vector<std::pair<std::string, Bytes>> Seeds()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const std::uint16_t channels : {1, 2})
        for (const std::uint16_t bits : {8, 16, 24, 32})
            seeds.emplace_back("pcm" + std::to_string(bits) + "-ch" + std::to_string(channels), MakeWave(Pcm(channels, bits)));
    seeds.emplace_back("pcm64-ch1", MakeWave(Pcm(1, 64)));
    seeds.emplace_back("pcm16-ch3", MakeWave(Pcm(3, 16)));
    seeds.emplace_back("pcm8-ch6", MakeWave(Pcm(6, 8)));
    seeds.emplace_back("pcm16-short", MakeWave(Pcm(1, 16, 10)));
    seeds.emplace_back("float32-ch1", MakeWave(Float(1, 32)));
    seeds.emplace_back("float32-ch2", MakeWave(Float(2, 32)));
    seeds.emplace_back("float64-ch1", MakeWave(Float(1, 64)));
    seeds.emplace_back("extensible-pcm24", MakeWave(Extensible(2, 24, 1)));
    seeds.emplace_back("extensible-float32", MakeWave(Extensible(1, 32, 3)));

    WaveSpec s = Pcm(1, 16);
    s.extraFormat = {0, 0};  // cbSize 0: format size 18
    seeds.emplace_back("fmt18", MakeWave(s));
    s.extraFormat = {0, 0, 0};  // odd format size 19
    seeds.emplace_back("fmt19-odd", MakeWave(s));

    const Bytes list = Chunk("LIST", ByteWriter().tag("INFO").tag("ISFT").u32(6).bytes({'s', 'o', 'x', ' ', '1', 0}).data(), true);
    const Bytes fact = Chunk("fact", ByteWriter().u32(kFrames).data(), true);
    s = Pcm(2, 16);
    s.chunksBeforeData = list;
    s.chunksBeforeData.insert(s.chunksBeforeData.end(), fact.begin(), fact.end());
    seeds.emplace_back("list-fact", MakeWave(s));

    s = Pcm(1, 8);
    s.chunksBeforeData = Chunk("odd ", {1, 2, 3}, true);
    seeds.emplace_back("odd-chunk-padded", MakeWave(s));
    // The same three bytes without the pad put the next chunk at an odd offset, where a reader
    // that always rounds up would miss its first letter.
    s.chunksBeforeData = Chunk("odd ", {1, 2, 3}, false);
    seeds.emplace_back("odd-chunk-unpadded", MakeWave(s));
    s.chunksBeforeData = Chunk("DATA", {1, 2, 3, 4}, true);
    seeds.emplace_back("capital-data-chunk", MakeWave(s));

    s = Pcm(2, 16);
    s.dataSizeOverride = 0xFFFFFFFF;
    Bytes streamed = MakeWave(s);
    // The override is for the data chunk; the RIFF size at offset 4 needs its own patch to look
    // streamed too.
    SetU32(streamed, 4, 0xFFFFFFFF);
    seeds.emplace_back("streamed", streamed);

    s = Pcm(1, 16);
    s.dataSizeOverride = 100000;
    seeds.emplace_back("data-larger-than-file", MakeWave(s));
    s.dataSizeOverride = 0;
    seeds.emplace_back("data-size-0", MakeWave(s));

    Bytes cut = MakeWave(Pcm(1, 16));
    // The RIFF header takes 12 bytes and the format chunk 24, so the data header starts at 36; 40
    // keeps its tag and drops its size.
    cut.resize(40);
    seeds.emplace_back("cut-in-data-header", cut);
    // 28 is what follows the size field: 4 for WAVE, 8 for the chunk header, 16 for the format.
    // Only the samples are absent.
    Bytes noData = ByteWriter().tag("RIFF").u32(28).tag("WAVE").tag("fmt ").u32(16).data();
    const Bytes fmt = ByteWriter().u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16).data();
    noData.insert(noData.end(), fmt.begin(), fmt.end());
    seeds.emplace_back("no-data-chunk", noData);

    // What recording programs write before the format, and the walks' other ends.
    auto leading = [](const Bytes& chunk, const WaveSpec& spec) {
        Bytes file = MakeWave(spec);
        file.insert(file.begin() + 12, chunk.begin(), chunk.end());
        // The insertion lengthens the file, so the RIFF size, which leaves out the first 8 bytes,
        // is written again.
        SetU32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
        return file;
    };
    seeds.emplace_back("junk-first", leading(Chunk("JUNK", Bytes(28, 0), true), Pcm(2, 16)));
    seeds.emplace_back("bext-first-odd", leading(Chunk("bext", Bytes(11, 'b'), true), Pcm(1, 16)));
    s = Pcm(1, 16);
    s.extraFormat = {0};  // format size 17, no pad byte: "data" at 20 + 17
    seeds.emplace_back("fmt17-no-pad", MakeWave(s));
    Bytes noFormatTag = MakeWave(Pcm(1, 8));
    std::memcpy(noFormatTag.data() + 12, "abcd", 4);  // no "fmt ": the chunk at 12 is the format
    seeds.emplace_back("no-fmt-tag", noFormatTag);
    s = Pcm(1, 8);
    s.chunksBeforeData = Bytes(8, 0);  // zeros are no chunk: the walk ends
    seeds.emplace_back("zero-chunk-before-data", MakeWave(s));

    // 24-bit PCM in 4-byte containers, the high byte set so that a misstep shows.
    s = Pcm(2, 24);
    Bytes wide;
    for (std::size_t i = 0; i < s.data.size(); i += 3)
        wide.insert(wide.end(), {s.data[i], s.data[i + 1], s.data[i + 2], 0xA5});
    s.data = wide;
    Bytes pcm24In32 = MakeWave(s);
    // Samples stay 24 bits wide but take 4 bytes each, so the byte rate (at 28) and block align
    // (at 32) are patched to 8 bytes a frame. Both offsets hold because the format body starts at
    // 20.
    SetU32(pcm24In32, 28, 8000 * 8);
    pcm24In32[32] = 8;  // block align: 2 channels of 4 bytes
    seeds.emplace_back("pcm24-in-32-ch2", pcm24In32);

    // Floats that are no number (a crashed plug-in): NaN, both infinities, among samples.
    for (const std::uint16_t bits : {32, 64}) {
        s = Float(2, bits);
        const std::size_t step = bits / 8;
        const std::uint64_t patterns[] = {bits == 32 ? 0x7FC00000u : 0x7FF8000000000000u,
                                          bits == 32 ? 0x7F800000u : 0x7FF0000000000000u,
                                          bits == 32 ? 0xFF800000u : 0xFFF0000000000000u};
        // Every 37th sample is replaced. The step is odd, so the hits alternate between the two
        // interleaved channels, and with three patterns in turn each channel gets all of them.
        for (std::size_t i = 0, k = 0; (i + 1) * step <= s.data.size(); i += 37, ++k)
            for (std::size_t b = 0; b < step; ++b)
                s.data[i * step + b] = static_cast<unsigned char>((patterns[k % 3] >> (8 * b)) & 0xFF);
        seeds.emplace_back("float" + std::to_string(bits) + "-not-finite", MakeWave(s));
    }
    // RF64: the sizes in the ds64 chunk, a recorder's iXML after the samples; and cut short.
    const Bytes samples = Samples(2, 1, kFrames, false);
    const Bytes ixml = Chunk("iXML", Bytes(40, 'x'), true);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size());
    // All that follows the size field: WAVE, ds64 (8 + 28), format (8 + 16), data header, 600
    // bytes of samples and 48 of iXML, 720 in all.
    const auto riffBytes = static_cast<std::uint32_t>(4 + 36 + 24 + 8 + samples.size() + ixml.size());
    ByteWriter rf64;
    rf64.tag("RF64").u32(0xFFFFFFFF).tag("WAVE");
    // Each 64-bit value is written as its low word and a zero high word: RIFF size, data size,
    // frame count, then a table length of 0, which makes 8 + 8 + 8 + 4 = 28.
    rf64.tag("ds64").u32(28).u32(riffBytes).u32(0).u32(dataBytes).u32(0).u32(static_cast<std::uint32_t>(kFrames)).u32(0).u32(0);
    rf64.tag("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
    // 0xFFFFFFFF refers the reader to ds64; one that read on to the end of the file would take the
    // iXML chunk for 24 more samples.
    rf64.tag("data").u32(0xFFFFFFFF).bytes(samples).bytes(ixml);
    seeds.emplace_back("rf64-ixml", rf64.data());
    Bytes rf64Cut = rf64.data();
    // Drops iXML and half the samples, leaving 300 bytes where ds64 still promises 600.
    rf64Cut.resize(rf64Cut.size() - ixml.size() - samples.size() / 2);
    seeds.emplace_back("rf64-cut", rf64Cut);
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto seeds = Seeds();
    for (const auto& [name, bytes] : seeds)
        test::WriteFileBytes((dir / (name + ".wav")).string(), bytes);
    std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
    return 0;
}
