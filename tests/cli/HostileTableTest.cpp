// Hostile inputs, each built from its bytes, through every command of the real process:
// whatever the bytes, the run ends by itself with 0, 1 or 2; a success prints no number
// that is not one; a failure prints one line that says so and leaves no output behind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::Bytes;

// Defined above kMono, whose initialiser runs Tone16 and so reads this value: globals of one
// source file are set up in the order they are written.
const double kPi = std::acos(-1.0);

// Appends values in either byte order.
struct Writer {
    // The bytes so far. Each method appends to them and returns the writer itself, so a header can
    // be written as one chain of calls in file order.
    Bytes b;
    // Lowest byte first: le(44100, 4) appends 44 AC 00 00. Only the low n bytes of v are kept, so
    // a value too wide for its field is cut without notice. n may be at most 8, or the shift would
    // reach the width of v.
    Writer& le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    // Counts down from n - 1 to 0, so the highest of the n bytes goes first: be(44100, 4) appends
    // 00 00 AC 44. As in le, higher bytes of v are dropped, and n may be at most 8; odd widths
    // such as FLAC's 3 bytes work too.
    Writer& be(std::uint64_t v, int n)
    {
        for (int i = n; i-- > 0;)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    Writer& text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Writer& raw(const Bytes& bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

Bytes Cut(Bytes bytes, std::size_t n)
{
    // The smaller of the two sizes is taken because resize alone would pad a short input with
    // zeros; a cut beyond the end leaves the bytes as they are.
    bytes.resize(std::min(n, bytes.size()));
    return bytes;
}

Bytes Random(std::size_t n, std::uint32_t seed)
{
    Bytes bytes(n);
    for (unsigned char& byte : bytes) {
        // A linear congruential generator that wraps at 32 bits. The same seed gives the same
        // bytes in every run, so a failing input can be made again.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after very few
        // steps.
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}

// Flips one byte in every stride from offset on: a header garbled in place.
Bytes Garble(Bytes bytes, std::size_t offset, std::size_t stride)
{
    // The stride must be at least 1, or the loop would not advance. Bytes before offset stay
    // intact, and an offset past the end changes nothing. The mask is not zero, so each byte that
    // is visited really changes.
    for (std::size_t i = offset; i < bytes.size(); i += stride)
        bytes[i] ^= 0xA5;
    return bytes;
}

// 4410 frames of a 1 kHz tone at 44.1 kHz and half scale, in little- or big-endian
// 16-bit samples, channels interleaved.
Bytes Tone16(int channels, bool bigEndian, int frames = 4410)
{
    Writer w;
    for (int i = 0; i < frames; ++i) {
        // 16383 is half of the 16-bit peak, so rounding cannot overflow. One cycle takes 44.1
        // frames, so the default 4410 frames hold exactly 100 cycles and last 0.1 s.
        const auto v = static_cast<std::int16_t>(std::lround(16383.0 * std::sin(2.0 * kPi * 1000.0 * i / 44100.0)));
        // Every channel gets the same sample. The default length thus gives 8820 bytes in mono and
        // 17640 in stereo, numbers that the sizes in the container builders follow from.
        for (int c = 0; c < channels; ++c)
            bigEndian ? w.be(static_cast<std::uint16_t>(v), 2) : w.le(static_cast<std::uint16_t>(v), 2);
    }
    return w.b;
}

// Float must be named at the call, as in FloatSamples<float>(...), because it cannot be deduced
// from a lambda. Samples are always little-endian, 4 or 8 bytes each.
template <class Float>
Bytes FloatSamples(const std::function<Float(int)>& sample, int frames = 4410)
{
    Writer w;
    for (int i = 0; i < frames; ++i) {
        const Float v = sample(i);
        // The bits are copied, not converted, so NaN, infinities and denormals reach the file
        // exactly as the sample function returned them.
        if constexpr (sizeof(Float) == 4)
            w.le(std::bit_cast<std::uint32_t>(v), 4);
        else
            w.le(std::bit_cast<std::uint64_t>(v), 8);
    }
    return w.b;
}

// What the header of a WAVE states. The defaults describe kMono truthfully; a test changes a field
// or two, and the header then contradicts the samples or itself.
struct WaveShape {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    // Signed and wider than the 32-bit field, so that -1 can mean "not set" while 0 and 0xFFFFFFFF
    // can both still be stated. The same goes for dataSize.
    std::int64_t riffSize = -1;  // -1: as the bytes
    std::int64_t dataSize = -1;  // -1: as the samples
    // Changes the stated size alone: Wave writes 16 bytes of fmt fields whatever this says. With
    // 40 or 0xFFFFFFF0, a reader that believes it runs on into the data chunk.
    std::uint32_t fmtSize = 16;
    Bytes after;                 // chunks after the data
};

Bytes Wave(const WaveShape& s, const Bytes& samples)
{
    // Bits are rounded up to whole bytes: 12 bits take (12 + 7) / 8 = 2, 3 bits take 1, and 200
    // bits take 25. With 0 channels the block is 0 bytes long, which is what a reader dividing by
    // it will meet.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(s.channels * ((s.bits + 7) / 8));
    Writer body;
    body.text("WAVE").text("fmt ").le(s.fmtSize, 4).le(s.formatTag, 2).le(s.channels, 2).le(s.rate, 4);
    // The product is made in 64 bits and le keeps the low 32: a rate of 0xFFFFFFFF with 2-byte
    // blocks gives 0x1FFFFFFFE, written as 0xFFFFFFFE.
    body.le(static_cast<std::uint64_t>(s.rate) * blockAlign, 4).le(blockAlign, 2).le(s.bits, 2);
    body.text("data").le(static_cast<std::uint64_t>(s.dataSize >= 0 ? s.dataSize : static_cast<std::int64_t>(samples.size())), 4);
    body.raw(samples);
    // RIFF chunks start at even offsets. The pad byte is left out of the data chunk's size but is
    // part of the body, so the RIFF size counts it.
    if (samples.size() % 2 == 1)
        body.b.push_back(0);
    body.raw(s.after);
    Writer w;
    // The RIFF size covers all that follows its own field. For kMono that is 4 for "WAVE", 24 for
    // fmt, 8 for the data head and 8820 of samples: 8856, in a file of 8864 bytes.
    w.text("RIFF").le(static_cast<std::uint64_t>(s.riffSize >= 0 ? s.riffSize : static_cast<std::int64_t>(body.b.size())), 4).raw(body.b);
    return w.b;
}

// Lets a test name just the fields it bends: the change is applied to a default shape, and the
// other overload then builds the file.
Bytes Wave(const std::function<void(WaveShape&)>& change, const Bytes& samples)
{
    WaveShape shape;
    change(shape);
    return Wave(shape, samples);
}

Bytes Chunk(const std::string& tag, const Bytes& body)
{
    Writer w;
    // The stated size leaves out the pad byte added below: a body of 3001 bytes is stated as 3001
    // and takes 3002.
    w.text(tag).le(body.size(), 4).raw(body);
    if (body.size() % 2 == 1)
        w.b.push_back(0);
    return w.b;
}

// Random bytes where XML is expected, placed after the samples: a reader that took everything up
// to the end of the file as audio would turn them into sound.
const Bytes kIxml = Chunk("iXML", Random(8000, 7));

// An RF64 of 16-bit mono whose sizes live in its ds64 chunk.
Bytes Rf64(std::uint64_t ds64DataSize, const Bytes& samples, const Bytes& after)
{
    Writer w;
    // The 32-bit sizes here and in the data chunk are all ones, which in RF64 sends the reader to
    // the ds64 chunk for the true ones.
    w.text("RF64").le(0xFFFFFFFF, 4).text("WAVE");
    // 28 bytes: the RIFF size, the data size and the sample count of 8 each, then an empty table's
    // length of 4. The count is half the data size because a mono 16-bit frame takes 2 bytes. The
    // data size is whatever the caller states, so it can be 2^62 over a few thousand real bytes.
    w.text("ds64").le(28, 4).le(0, 8).le(ds64DataSize, 8).le(ds64DataSize / 2, 8).le(0, 4);
    w.text("fmt ").le(16, 4).le(1, 2).le(1, 2).le(44100, 4).le(88200, 4).le(2, 2).le(16, 2);
    w.text("data").le(0xFFFFFFFF, 4).raw(samples).raw(after);
    return w.b;
}

// Sony Wave64: chunks named by GUIDs, sizes of 64 bits that count their 24-byte head.
Bytes W64Guid(const char* tag, bool riff)
{
    Writer w;
    w.text(tag);
    const Bytes riffTail = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    const Bytes tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    // Four letters and a tail of 12 bytes make the 16-byte GUID. The outer riff chunk has a tail
    // of its own; the wave, fmt and data GUIDs here share the other.
    return w.raw(riff ? riffTail : tail).b;
}

Bytes W64(std::uint16_t channels, const Bytes& samples, std::int64_t dataSize = -1)
{
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(2 * channels);
    Writer fmt;
    // 24 bytes of head and 16 of fields make 40, a multiple of 8, so no padding is needed before
    // the data chunk, as Wave64 aligns its chunks to 8 bytes.
    fmt.raw(W64Guid("fmt ", false)).le(24 + 16, 8).le(1, 2).le(channels, 2).le(44100, 4).le(44100u * blockAlign, 4);
    fmt.le(blockAlign, 2).le(16, 2);
    Writer data;
    // A dataSize of 0 or more is written as it is and must count the 24-byte head itself; -1
    // states the true size.
    data.raw(W64Guid("data", false)).le(static_cast<std::uint64_t>(dataSize >= 0 ? dataSize : 24 + static_cast<std::int64_t>(samples.size())), 8);
    data.raw(samples);
    Writer w;
    // The 40 are the riff head's 24 bytes and the 16 of the wave GUID. For 4410 stereo frames the
    // size is 40 + 40 + 24 + 17640 = 17744, the length of the whole file.
    w.raw(W64Guid("riff", true)).le(40 + fmt.b.size() + data.b.size(), 8).raw(W64Guid("wave", false));
    return w.raw(fmt.b).raw(data.b).b;
}

// Core Audio Format: big-endian 16-bit PCM; a data size of -1 runs to the end.
Bytes Caf(std::uint32_t channels, const Bytes& samples, std::int64_t dataSize, double rate = 44100.0)
{
    Writer w;
    w.text("caff").be(1, 2).be(0, 2);
    // The rate is written as the bits of a double, so a test can state NaN or 0 as easily as
    // 44100.
    w.text("desc").be(32, 8).be(std::bit_cast<std::uint64_t>(rate), 8).text("lpcm").be(0, 4);
    // Uncompressed sound is stated as packets of one frame: 2 bytes for each channel, 1 frame per
    // packet, then the channels and 16 bits.
    w.be(2 * channels, 4).be(1, 4).be(channels, 4).be(16, 4);
    // The data size goes in as the caller gives it and is not checked against the samples; -1
    // becomes 64 set bits. The 4 zero bytes before the samples are the chunk's edit count.
    w.text("data").be(static_cast<std::uint64_t>(dataSize), 8).be(0, 4).raw(samples);
    return w.b;
}

// AIFF: big-endian 16-bit PCM, the rate an 80-bit extended number.
Bytes Aiff(std::uint16_t channels, std::uint32_t frames, const Bytes& samples, std::uint16_t exponent = 16398,
           std::uint64_t mantissa = 0xAC44000000000000ull)
{
    Writer comm;
    // 18 bytes: 2 of channels, 4 of frames, 2 of bits and 10 of rate. The default exponent less
    // its bias is 16398 - 16383 = 15, and the mantissa is 0xAC44 (44100) in the top 16 bits, worth
    // 44100 / 2^15, so the rate comes to 44100. The frame count is stated apart from the samples
    // and may contradict them.
    comm.text("COMM").be(18, 4).be(channels, 2).be(frames, 4).be(16, 2).be(exponent, 2).be(mantissa, 8);
    Writer ssnd;
    // The 8 counts the offset and block size fields, both 0, that stand between the chunk's head
    // and the first sample.
    ssnd.text("SSND").be(8 + samples.size(), 4).be(0, 4).be(0, 4).raw(samples);
    Writer w;
    w.text("FORM").be(4 + comm.b.size() + ssnd.b.size(), 4).text("AIFF").raw(comm.b).raw(ssnd.b);
    return w.b;
}

// FLAC's marker and a STREAMINFO block stating frames at 44.1 kHz, stereo 16-bit, then
// the frames' bytes (garbage where a test wants it).
Bytes Flac(std::uint64_t frames, const Bytes& after)
{
    Writer w;
    // 0x80 marks the last metadata block, of type 0, and 34 is its length: 2 + 2 bytes of block
    // sizes, 3 + 3 of frame sizes, 8 of packed fields and 16 of checksum. Frame sizes and a
    // checksum of 0 mean "not known", so they contradict nothing.
    w.text("fLaC").be(0x80, 1).be(34, 3).be(4096, 2).be(4096, 2).be(0, 3).be(0, 3);
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of frames.
    const std::uint64_t packed = (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36) | (frames & 0xFFFFFFFFFull);
    // The shifts follow from the widths: frames fill bits 0 to 35, bits - 1 starts at 36, channels
    // - 1 at 41 and the rate at 44. The mask keeps a larger frame count from spilling into the
    // fields above it.
    w.be(packed, 8).raw(Bytes(16, 0)).raw(after);
    return w.b;
}

// MPEG-1 layer III frames at 128 kb/s and 44.1 kHz whose side information is all zero:
// silence that decodes; an ID3v2.4 tag before them.
Bytes Mp3(int frames, bool id3)
{
    Writer w;
    // The tag's size of 10 leaves out its own 10-byte head, so the tag takes 20 bytes and the
    // first frame, if there is one, starts at offset 20.
    if (id3)
        w.text("ID3").be(0x0400, 2).be(0, 1).be(10, 4).raw(Bytes(10, 0));
    for (int i = 0; i < frames; ++i)
        w.be(0xFFFB9064, 4).raw(Bytes(417 - 4, 0));
    return w.b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One row of the table. The name uses an underscore where the file has its dot, because
// GoogleTest's names take only letters, digits and underscores.
struct Input {
    const char* name;      // the test's name and the file's, with its extension
    // A function rather than the bytes, so that the file's content is put together when its test
    // runs and not when the list is made.
    std::function<Bytes()> bytes;
};

// Its name, in the test's name.
void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

const Bytes kMono = Tone16(1, false);

// Files used by several rows are built once here. The lambdas marked [=] hold their own copies, as
// these locals are gone by the time a test calls them; kMono and kIxml are globals and need no
// capture.
std::vector<Input> Inputs()
{
    const Bytes stereoBe = Tone16(2, true);
    const Bytes w64 = W64(2, Tone16(2, false));
    const Bytes caf = Caf(2, stereoBe, 8 * 4410 + 4);
    const Bytes aiff = Aiff(2, 4410, stereoBe);
    const Bytes wave = Wave(WaveShape{}, kMono);
    // Cut lengths are offsets into the file. In the WAVE, 30 falls 10 bytes into the fmt fields,
    // 44 is the exact end of the header, and 45 leaves half of the first sample. In the RF64, 30
    // falls 2 bytes into the data size, and in the Wave64, 50 falls inside the fmt chunk's GUID.
    return {
        {"empty_wav", [] { return Bytes(); }},
        {"zeros_wav", [] { return Bytes(4096, 0); }},
        {"zeros_mp3", [] { return Bytes(65536, 0); }},
        {"random_wav", [] { return Random(100000, 1); }},
        {"random_flac", [] { return Random(100000, 2); }},
        {"random_caf", [] { return Random(3000, 3); }},
        {"tone_wav", [=] { return wave; }},
        {"wave_cut_in_fmt_wav", [=] { return Cut(wave, 30); }},
        {"wave_cut_at_data_wav", [=] { return Cut(wave, 44); }},
        {"wave_cut_in_frame_wav", [=] { return Cut(wave, 45); }},
        {"wave_garbled_wav", [=] { return Garble(wave, 8, 3); }},
        {"wave_header_garbled_wav", [=] { return Garble(Cut(wave, 44), 20, 1); }},
        {"wave_no_channels_wav", [] { return Wave([](WaveShape& s) { s.channels = 0; }, kMono); }},
        {"wave_rate_0_wav", [] { return Wave([](WaveShape& s) { s.rate = 0; }, kMono); }},
        {"wave_rate_1_wav", [] { return Wave([](WaveShape& s) { s.rate = 1; }, kMono); }},
        {"wave_rate_max_wav", [] { return Wave([](WaveShape& s) { s.rate = 0xFFFFFFFF; }, kMono); }},
        {"wave_bits_3_wav", [] { return Wave([](WaveShape& s) { s.bits = 3; }, kMono); }},
        {"wave_bits_12_wav", [] { return Wave([](WaveShape& s) { s.bits = 12; }, kMono); }},
        {"wave_bits_64_int_wav", [] { return Wave([](WaveShape& s) { s.bits = 64; }, kMono); }},
        {"wave_bits_200_wav", [] { return Wave([](WaveShape& s) { s.bits = 200; }, kMono); }},
        {"wave_tag_unknown_wav", [] { return Wave([](WaveShape& s) { s.formatTag = 0x1234; }, kMono); }},
        {"wave_255_channels_wav", [] { return Wave([](WaveShape& s) { s.channels = 255; }, Random(255 * 2 * 40, 4)); }},
        {"wave_data_size_max_wav", [] { return Wave([](WaveShape& s) { s.dataSize = 0xFFFFFFFF; }, kMono); }},
        {"wave_riff_size_max_wav", [] { return Wave([](WaveShape& s) { s.riffSize = 0xFFFFFFFF; }, kMono); }},
        {"wave_fmt_size_max_wav", [] { return Wave([](WaveShape& s) { s.fmtSize = 0xFFFFFFF0; }, kMono); }},
        {"wave_data_size_0_wav", [] { return Wave([](WaveShape& s) { s.dataSize = 0; }, kMono); }},
        {"wave_trailing_list_wav", [] { return Wave([](WaveShape& s) { s.after = Chunk("LIST", Random(3001, 5)); }, kMono); }},
        {"wave_trailing_huge_chunk_wav", [] {
             // A chunk head with nothing after it: it claims almost 4 GiB at the very end of the
             // file, so skipping by its size leads far past the end.
             Writer huge;
             huge.text("junk").le(0xFFFFFFF0, 4);
             return Wave([&](WaveShape& s) { s.after = huge.b; }, kMono);
         }},
        {"wave_silence_wav", [] { return Wave(WaveShape{}, Bytes(8820, 0)); }},
        {"wave_dc_wav", [] {
             // A constant level has all its power at 0 Hz, so commands that look for a tone are
             // given a signal without one.
             Writer dc;
             for (int i = 0; i < 4410; ++i)
                 dc.le(1000, 2);
             return Wave(WaveShape{}, dc.b);
         }},
        {"float_nan_every_100_wav", [] {
             // Frames 0, 100, ... 4400 are NaN, 45 in all; between them runs a plain 1 kHz sine,
             // as one cycle is 44.1 frames.
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, FloatSamples<float>([](int i) {
                             return i % 100 == 0 ? std::nanf("") : static_cast<float>(0.5 * std::sin(2.0 * kPi * i / 44.1));
                         }));
         }},
        {"float_all_nan_wav", [] { return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, FloatSamples<float>([](int) { return std::nanf(""); })); }},
        {"float_all_inf_wav", [] {
             // The signs alternate, so adding neighbours gives infinity minus infinity, which is
             // NaN.
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, FloatSamples<float>([](int i) { return i % 2 ? INFINITY : -INFINITY; }));
         }},
        {"float_max_wav", [] {
             // Just inside a float's range, so every sample is a valid finite number; its square
             // overflows a float but still fits in a double.
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, FloatSamples<float>([](int i) { return i % 2 ? 3.4e38f : -3.4e38f; }));
         }},
        {"float_denormal_wav", [] {
             // 1e-45f rounds to the smallest float above zero. Its square is 0 in float
             // arithmetic, so a signal that is not silent can come out with no power.
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, FloatSamples<float>([](int i) { return i % 2 ? 1e-45f : -1e-45f; }));
         }},
        {"double_huge_wav", [] {
             // Finite as doubles but far beyond a float, and squares of about 1e600 overflow a
             // double as well.
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 64; }, FloatSamples<double>([](int i) { return 1e300 * std::sin(2.0 * kPi * i / 44.1); }));
         }},
        {"double_nan_every_10_wav", [] {
             return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 64; }, FloatSamples<double>([](int i) {
                             return i % 10 == 3 ? std::nan("") : 0.25 * std::sin(2.0 * kPi * i / 44.1);
                         }));
         }},
        {"double_random_wav", [] { return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 64; }, Random(8 * 4410, 10)); }},
        {"float_random_wav", [] { return Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 32; }, Random(4 * 4410, 11)); }},
        {"wave_random_extensible_wav", [] {
             // The extensible tag and a stated size of 40 promise 24 more bytes of format fields,
             // but Wave writes only the plain 16, so the samples' chunk begins where those fields
             // should be.
             return Wave([](WaveShape& s) { s.formatTag = 0xFFFE; s.fmtSize = 40; }, Random(2 * 4410, 12));
         }},
        {"rf64_trailing_ixml_wav", [] { return Rf64(kMono.size(), kMono, kIxml); }},
        {"rf64_cut_wav", [] { return Rf64(kMono.size(), Cut(kMono, 3001), {}); }},
        {"rf64_huge_ds64_wav", [] { return Rf64(std::uint64_t{1} << 62, kMono, {}); }},
        {"rf64_cut_in_ds64_wav", [] { return Cut(Rf64(kMono.size(), kMono, {}), 30); }},
        {"w64_tone_w64", [=] { return w64; }},
        {"w64_cut_w64", [=] { return Cut(w64, w64.size() / 2 + 1); }},
        {"w64_cut_in_header_w64", [=] { return Cut(w64, 50); }},
        {"w64_huge_data_size_w64", [] { return W64(2, Tone16(2, false), std::int64_t{1} << 61); }},
        {"w64_255_channels_w64", [] { return W64(255, Random(255 * 2 * 40, 6)); }},
        {"w64_garbled_w64", [=] { return Garble(w64, 16, 5); }},
        {"caf_tone_caf", [=] { return caf; }},
        {"caf_to_the_end_caf", [=] { return Caf(2, stereoBe, -1); }},
        {"caf_cut_caf", [=] { return Cut(caf, caf.size() / 3); }},
        {"caf_huge_data_size_caf", [=] { return Caf(2, stereoBe, std::int64_t{1} << 60); }},
        {"caf_rate_nan_caf", [=] { return Caf(2, stereoBe, -1, std::nan("")); }},
        {"caf_rate_0_caf", [=] { return Caf(2, stereoBe, -1, 0.0); }},
        {"caf_garbled_caf", [=] { return Garble(caf, 8, 7); }},
        {"aiff_tone_aiff", [=] { return aiff; }},
        {"aiff_cut_aiff", [=] { return Cut(aiff, aiff.size() / 2 + 1); }},
        {"aiff_frames_max_aiff", [=] { return Aiff(2, 0xFFFFFFFF, stereoBe); }},
        {"aiff_rate_huge_aiff", [=] { return Aiff(2, 4410, stereoBe, 0x7FFF, 0xFFFFFFFFFFFFFFFFull); }},
        {"aiff_rate_0_aiff", [=] { return Aiff(2, 4410, stereoBe, 0, 0); }},
        {"aiff_no_channels_aiff", [=] { return Aiff(0, 4410, stereoBe); }},
        {"flac_garbage_frames_flac", [] { return Flac(44100, Random(5000, 8)); }},
        {"flac_huge_stated_frames_flac", [] { return Flac(std::uint64_t{1} << 35, Random(5000, 9)); }},
        {"flac_header_only_flac", [] { return Flac(44100, {}); }},
        {"flac_cut_in_streaminfo_flac", [] { return Cut(Flac(44100, {}), 20); }},
        {"mp3_one_frame_mp3", [] { return Mp3(1, true); }},
        {"mp3_silence_mp3", [] { return Mp3(40, false); }},
        {"mp3_id3_only_mp3", [] { return Mp3(0, true); }},
        {"mp3_cut_frame_mp3", [] { return Cut(Mp3(3, false), 2 * 417 + 100); }},
        {"mp3_garbled_mp3", [] { return Garble(Mp3(20, true), 12, 11); }},
        {"dash_manifest_flac", [] {
             // This row and the three after it are text under an audio file's extension, and each
             // points to some other resource. They are held to the same rules as the rest; a run
             // that waited for such a resource would meet the deadline in RunFaults.
             return Text("<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                         "mediaPresentationDuration=\"PT1S\"><Period><AdaptationSet mimeType=\"audio/mp4\"><Representation "
                         "id=\"a\" bandwidth=\"1\"><BaseURL>http://127.0.0.1:9/a.mp4</BaseURL></Representation>"
                         "</AdaptationSet></Period></MPD>\n");
         }},
        {"hls_playlist_wav", [] { return Text("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n"); }},
        {"sdp_mp3", [] { return Text("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5004 RTP/AVP 0\r\n"); }},
        {"ffconcat_wav", [] { return Text("ffconcat version 1.0\nfile /etc/passwd\n"); }},
    };
}

// The fields of a CSV line.
std::vector<std::string> Fields(const std::string& line)
{
    // Starts with one empty field, so the result is never empty and its first field can be read
    // without a check. Empty fields are kept: "1,,2" gives three, and the middle one then fails
    // FiniteNumber.
    std::vector<std::string> fields(1);
    for (const char c : line)
        if (c == ',')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    return fields;
}

bool FiniteNumber(const std::string& f)
{
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    // Each test catches something different. strtod reads "nan" and "inf" in full, and turns 1e999
    // into infinity, so isfinite must refuse them; the end pointer refuses trailing text such as
    // "12abc"; and an empty string would pass both as 0.
    return !f.empty() && end == f.c_str() + f.size() && std::isfinite(v);
}

// What a run wrote where a number belongs that is none, the first few of them. A CSV's
// fields are numbers; only its dB of a bin of no power is -inf, as documented (a
// spectrogram's levels are all dB).
std::string NonNumbers(const std::string& text, bool csv)
{
    // Collects every offending value with its line number counted from 1. An empty result means
    // the text is fine, which is also what empty text gives, so RunFaults tests for missing output
    // on its own.
    std::vector<std::string> found;
    const std::vector<std::string> lines = test::Lines(text);
    std::vector<std::string> header;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> fields;
        if (csv) {
            fields = Fields(lines[n]);
            // The first line counts as a header only if its first field is no number. A CSV
            // without a header has all its lines checked, and no -inf is then allowed in it.
            if (n == 0 && !FiniteNumber(fields[0])) {
                header = fields;
                continue;
            }
        } else {
            // Outside quoted strings, every word is a number, true, false or null.
            std::string bare;
            // Starts afresh on each line, as a JSON string cannot contain a raw line break.
            bool quoted = false;
            for (std::size_t i = 0; i < lines[n].size(); ++i) {
                const char c = lines[n][i];
                // A quote after a backslash belongs to the string and does not end it. Text inside
                // quotes is dropped, so keys and names cannot be taken for numbers.
                if (c == '"' && (i == 0 || lines[n][i - 1] != '\\'))
                    quoted = !quoted;
                else if (!quoted)
                    bare += std::strchr("{}[],:", c) != nullptr ? ' ' : c;
            }
            // The punctuation has become blanks, so splitting at white space leaves the bare
            // values: from "a": [1, nan] come 1 and nan, and the second is reported.
            std::istringstream words(bare);
            for (std::string word; words >> word;)
                if (word != "true" && word != "false" && word != "null")
                    fields.push_back(word);
        }
        const bool levels = !header.empty() && header[0] == "time_s";
        // The header's size stands for "no such column", an index beyond the last field of a row
        // no longer than the header.
        std::size_t magnitude = header.size();
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == "magnitude")
                magnitude = i;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const bool db = i < header.size() && (levels || header[i].find("db") != std::string::npos);
            // Where there is a magnitude column, -inf is accepted only if the magnitude in the
            // same row is 0: beside 0 it passes, beside 0.5 it is reported. Without that column
            // there is nothing to compare with, and a dB column may hold -inf.
            const bool noPower = magnitude >= fields.size() || std::strtod(fields[magnitude].c_str(), nullptr) == 0.0;
            // JSON leaves the header empty, so there db is false and any -inf is a fault.
            if (!FiniteNumber(fields[i]) && !(csv && db && noPower && fields[i] == "-inf"))
                found.push_back("line " + std::to_string(n + 1) + ": '" + fields[i] + "'");
        }
    }
    std::string listed;
    // Three examples are enough to find the cause; of 5 faults, three are shown and the last line
    // says "and 2 more". A file of nothing but NaN would otherwise flood the test's log.
    for (std::size_t i = 0; i < found.size() && i < 3; ++i)
        listed += found[i] + "\n";
    if (found.size() > 3)
        listed += "and " + std::to_string(found.size() - 3) + " more\n";
    return listed;
}

// One way to call the program. The order of the members matters, as the tables fill them by
// position.
struct Command {
    // Also the name of the test in HostileOptions and of a link in HostileOutputs, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;  // FILE goes after them
    const char* output;            // the -o file's name, or nullptr for stdout
    bool csv;                      // stdout, or the -o file, is CSV (else JSON, or a picture)
};

// Commands printing text are asked for CSV or JSON, in which NonNumbers can tell values from
// words. The pictures are kept small because every command here runs once for each input and once
// for each set of options.
const Command kCommands[] = {
    {"info", {"info", "--json"}, nullptr, false},
    {"spectrum", {"spectrum"}, nullptr, true},
    {"spectrum_whole", {"spectrum", "--whole"}, nullptr, true},
    {"peaks", {"peaks", "--json", "--count", "3"}, nullptr, false},
    {"measure", {"measure", "--json"}, nullptr, false},
    {"measure_whole", {"measure", "--whole", "--json"}, nullptr, false},
    {"render", {"render", "--peaks", "2", "--harmonics", "--size", "200x150"}, "out.png", false},
    {"compare", {"compare", "--size", "200x150"}, "out.svg", false},
    {"spectrogram_csv", {"spectrogram", "--size", "24x17"}, "out.csv", true},
    {"spectrogram_png", {"spectrogram", "--size", "64x48"}, "out.png", false},
};

// The faults of one run: exit status, stderr, numbers and what is left in the directory.
std::string RunFaults(const Command& c, const std::vector<std::string>& args, const test::TempDir& out)
{
    // The directory passed as out must be empty before the run and must not hold the input, since
    // whatever is found in it afterwards counts as written by the program. An empty string is
    // returned when there is no fault.
    test::CliEnvironment env;
    // Bounds each run, so that an input the program cannot get through fails its own test instead
    // of stalling the whole suite.
    env.deadline = std::chrono::seconds(20);
    const test::CliResult r = test::RunCliBytes(args, env);
    std::string faults;
    // Returned alone: after a run that did not end by itself with a status of its own, the checks
    // on its messages and files would only add noise.
    if (r.exitCode < 0 || r.exitCode > 2)
        return "exit " + std::to_string(r.exitCode) + " (" + r.err + ")\n";
    const std::vector<std::string> errLines = test::Lines(r.err);
    // Holds for successful runs too: warnings are welcome there, but a line a library prints by
    // itself is a fault.
    for (const std::string& line : errLines)
        if (!line.starts_with("sonalyx-cli: "))
            faults += "stderr line not the program's: " + line + "\n";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        left.push_back(entry.path().filename().string());
    if (r.exitCode != 0) {
        // One reason; a warning of the load may come before it.
        std::size_t reasons = 0;
        for (const std::string& line : errLines)
            reasons += line.find(": warning: ") == std::string::npos ? 1 : 0;
        // A warning followed by one error is one reason and passes. None means the run failed in
        // silence, and two mean the failure was reported twice.
        if (reasons != 1)
            faults += "exit " + std::to_string(r.exitCode) + " with " + std::to_string(errLines.size()) + " lines: " + r.err;
        if (!left.empty())
            faults += "left behind on failure: " + left.front() + "\n";
        return faults;
    }
    // Text on stdout: a success that prints nothing is a fault, as NonNumbers would find nothing
    // wrong with empty text.
    if (c.output == nullptr) {
        if (r.out.empty())
            faults += "exit 0 printed nothing\n";
        faults += NonNumbers(r.out, c.csv);
    } else {
        // The comparison is with the whole listing, so a missing output and a stray temporary file
        // beside it are both caught.
        if (left != std::vector<std::string>{c.output}) {
            faults += "exit 0 left " + std::to_string(left.size()) + " files\n";
        } else {
            const Bytes written = test::ReadFileBytes(out.file(c.output));
            if (written.empty())
                faults += "exit 0 wrote an empty output\n";
            // A picture is checked only for not being empty; its content cannot be searched for
            // numbers this way.
            if (c.csv)
                faults += NonNumbers(std::string(written.begin(), written.end()), true);
        }
        std::filesystem::remove(out.file(c.output));
    }
    return faults;
}

// Holds no state. Each row of Inputs becomes one test, which runs every command on that file.
class HostileTable : public ::testing::TestWithParam<Input> {};

TEST_P(HostileTable, EveryCommandEndsWellAndPrintsOnlyNumbers)
{
    test::TempDir dir;
    std::string name = GetParam().name;
    // Only the last underscore becomes the dot: "wave_bits_3_wav" is written as "wave_bits_3.wav".
    // A name without an underscore would make the index below invalid.
    const std::size_t dot = name.rfind('_');
    name[dot] = '.';
    const std::string input = dir.file(name);
    test::WriteBytes(input, GetParam().bytes());
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each command, apart from the one with the input, as RunFaults
        // treats everything in it as output.
        test::TempDir out;
        std::vector<std::string> args = c.args;
        if (c.output != nullptr) {
            args.push_back("-o");
            args.push_back(out.file(c.output));
        }
        args.push_back(input);
        // The faults are compared as text, so a failure prints them, and the remaining commands
        // still run.
        EXPECT_EQ(RunFaults(c, args, out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileTable, ::testing::ValuesIn(Inputs()),
                         [](const ::testing::TestParamInfo<Input>& row) { return std::string(row.param.name); });

} // namespace

namespace {

// 64-bit float samples too large for any 32-bit float (a file of garbage taken as doubles)
// would overflow every sum of squares to infinity: they read as 0 with a warning, and every
// output is that of the signal with those samples 0, in WAVE and in W64.
TEST(BeyondRangeSamples, ReadAs0WithAWarning)
{
    auto sine = [](int i) { return 0.5 * std::sin(2.0 * kPi * 1000.0 * i / 44100.0); };
    // Frames 7, 107, ... 4407 are replaced, 45 in all: 23 are 1e300 and 22 are -2^128, the first
    // power of two past a float's largest value. The pair covers both signs, and both the far side
    // and the very edge of the limit.
    auto broken = [&](int i) { return i % 100 == 7 ? (i % 200 == 7 ? 1e300 : -0x1p128) : sine(i); };
    // The same signal with a true 0 in those 45 frames, which makes it the reference for the
    // output.
    auto clean = [&](int i) { return i % 100 == 7 ? 0.0 : sine(i); };
    test::TempDir dir;
    test::WriteBytes(dir.file("broken.wav"), Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 64; }, FloatSamples<double>(broken)));
    test::WriteBytes(dir.file("clean.wav"), Wave([](WaveShape& s) { s.formatTag = 3; s.bits = 64; }, FloatSamples<double>(clean)));
    // FFmpeg rewraps the samples as 64-bit floats, so the values beyond a float's range survive in
    // the Wave64 file. The step is asserted because the comparisons below mean nothing without
    // these files.
    ASSERT_TRUE(test::Ffmpeg(dir.file("broken.wav"), {"-c:a", "pcm_f64le"}, dir.file("broken.w64")));
    ASSERT_TRUE(test::Ffmpeg(dir.file("clean.wav"), {"-c:a", "pcm_f64le"}, dir.file("clean.w64")));
    for (const char* suffix : {".wav", ".w64"}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"spectrum"}, {"spectrum", "--whole"}, {"measure", "--json"}, {"peaks", "--count", "2"}}) {
            SCOPED_TRACE(command[0] + suffix + (command.size() > 1 ? " " + command[1] : ""));
            std::vector<std::string> args = command;
            args.push_back(dir.file(std::string("broken") + suffix));
            const test::CliResult got = test::RunCliBytes(args);
            // Only the file's name is swapped, so both runs have the same arguments otherwise.
            args.back() = dir.file(std::string("clean") + suffix);
            const test::CliResult want = test::RunCliBytes(args);
            EXPECT_EQ(got.exitCode, 0);
            // The reference must be silent; the warning below then comes from the replaced samples
            // alone.
            EXPECT_EQ(want.err, "");
            // The whole of stderr is compared: one line, with the count of 45 from the pattern
            // above and not one warning for each sample.
            EXPECT_EQ(got.err, "sonalyx-cli: " + dir.file(std::string("broken") + suffix) +
                                   ": warning: 45 samples lie beyond any float's range (2^128); read as 0\n");
            // Compared byte for byte, so replaced samples must count exactly as zeros do, in every
            // digit printed.
            EXPECT_EQ(got.out, want.out);
        }
    }
}

} // namespace

namespace {

// A container recognised that will not open says why in words, not as FFmpeg's errno.
TEST(Messages, AContainerThatWillNotOpenSaysWhyInWords)
{
    test::TempDir dir;
    // The first has one frame behind its tag and the second has none; both must give the same
    // sentence.
    for (const auto& [name, bytes] : {std::pair<std::string, Bytes>{"one-frame.mp3", Mp3(1, true)}, {"tag-only.mp3", Mp3(0, true)}}) {
        test::WriteBytes(dir.file(name), bytes);
        for (const char* command : {"info", "spectrum"}) {
            SCOPED_TRACE(std::string(command) + " " + name);
            const test::CliResult r = test::RunCliBytes({command, dir.file(name)});
            EXPECT_EQ(r.exitCode, 1);
            // The whole of stderr is compared, so a further line from FFmpeg's own log would fail
            // the test as well.
            EXPECT_EQ(r.err, "sonalyx-cli: " + dir.file(name) +
                                 ": its container cannot be read (MP2/3 (MPEG audio layer 2/3): no audio frame can be read "
                                 "from it (cut short or damaged))\n");
        }
    }
}

} // namespace

namespace {

// A WAVE whose format tag is no PCM and that no decoder reads loads as its bytes always
// have, as PCM, but never without a word: those numbers mean little.
TEST(Messages, AWaveOfAnUnknownFormatTagSaysItIsReadAsPcm)
{
    test::TempDir dir;
    // 0 and a tag with no special place in this test, both over ordinary 16-bit samples, so
    // reading them as PCM can succeed.
    for (const std::uint16_t tag : {std::uint16_t{0}, std::uint16_t{0x1234}}) {
        const std::string path = dir.file("tag.wav");
        test::WriteBytes(path, Wave([&](WaveShape& s) { s.formatTag = tag; }, kMono));
        char hex[8] = {};
        // Four digits with leading zeros, as the message prints them: 0 becomes "0x0000". The text
        // takes 6 characters and its end mark, which fits the 8 of the buffer.
        std::snprintf(hex, sizeof hex, "0x%04X", tag);
        for (const char* command : {"spectrum", "peaks"}) {
            SCOPED_TRACE(std::string(command) + " " + hex);
            const test::CliResult r = test::RunCliBytes({command, path});
            // Success is required along with the warning: the unknown tag must not turn into a
            // refusal.
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "sonalyx-cli: " + path + ": warning: its format tag " + hex +
                                 " is no PCM and cannot be decoded; its bytes are read as PCM\n");
        }
    }
    // PCM itself says nothing.
    test::WriteBytes(dir.file("pcm.wav"), Wave(WaveShape{}, kMono));
    EXPECT_EQ(test::RunCliBytes({"spectrum", dir.file("pcm.wav")}).err, "");
}

} // namespace

namespace {

// Option values that are no value, out of every range, or at its very edges.
const std::vector<std::vector<std::string>> kHostileOptions = {
    {"--pos", "nan"}, {"--pos", "-1"}, {"--pos", "101"}, {"--pos", "100"}, {"--pos", "1e308"},
    {"--length", "0"}, {"--length", "15"}, {"--length", "16"}, {"--length", "1048577"}, {"--length", "99999999999999999999"},
    {"--length", "65536"}, {"--window", "99"}, {"--window", "-1"}, {"--window", "nosuch"}, {"--window", "kaiser", "--beta", "700"},
    {"--window", "kaiser", "--beta", "-1"}, {"--window", "gaussian", "--sigma", "0.0001"}, {"--window", "gaussian", "--sigma", "nan"},
    {"--window", "gaussian", "--sigma", "1e308"}, {"--window", "tukey", "--alpha", "2"}, {"--window", "tukey", "--alpha", "0"},
    {"--at", "-1"}, {"--at", "1e300"}, {"--at", "inf"}, {"--at-sample", "-1"}, {"--at-sample", "9223372036854775807"},
    {"--at-sample", "4409"}, {"--freq-max", "nan"}, {"--freq-max", "0"}, {"--freq-max", "-5"}, {"--freq-max", "inf"},
    {"--freq-max", "1e-300"}, {"--freq-max", "1e308"}, {"--db-max", "nan"}, {"--db-max", "0"}, {"--db-max", "-10"},
    {"--db-max", "1e308"}, {"--db-max", "1e-300"}, {"--whole", "--overlap", "1"}, {"--whole", "--overlap", "-0.1"},
    {"--whole", "--overlap", "0.9999999999"}, {"--whole", "--average", "median"}, {"--whole", "--average", "nosuch"},
    {"--from", "0.05", "--to", "0.05"}, {"--from", "1e300"}, {"--to", "1e-300"}, {"--from", "nan"}, {"--from", "0.0999", "--to", "0.1"},
    {"--channel", "0"}, {"--channel", "3"}, {"--channel", "side"}, {"--channel", "nosuch"}, {"--count", "0"}, {"--count", "-1"},
    {"--count", "1000000000"}, {"--harmonics", "0"}, {"--harmonics", "1000000000"}, {"--band", "10", "5"},
    {"--band", "nan", "1"}, {"--band", "0", "1e308"}, {"--fundamental", "nan"}, {"--fundamental", "-1"}, {"--fundamental", "1e9"},
    {"--size", "0x0"}, {"--size", "16x16"}, {"--size", "100000x16"}, {"--size", "x"}, {"--db-range", "0", "0"},
    {"--db-range", "nan", "0"}, {"--db-range", "-1e308", "1e308"}, {"--peaks", "5"}, {"--windows", ",,"},
};

// Each command becomes one test and gets every set of options, including those it has no use for.
// Refusing a set is as good as accepting it, as long as RunFaults finds the ending in order.
class HostileOptions : public ::testing::TestWithParam<Command> {};

TEST_P(HostileOptions, EndWellAndPrintOnlyNumbers)
{
    test::TempDir dir;
    const std::string input = dir.file("tone.wav");
    // 4410 stereo frames, 0.1 s. The option values are chosen around that length: --at-sample 4409
    // is the last frame, and --from 0.0999 --to 0.1 leaves a span of about 4 frames.
    test::WriteBytes(input, Wave([](WaveShape& s) { s.channels = 2; }, Tone16(2, false)));
    const Command& c = GetParam();
    for (const std::vector<std::string>& options : kHostileOptions) {
        std::string trace;
        for (const std::string& o : options)
            trace += o + " ";
        SCOPED_TRACE(trace);
        test::TempDir out;
        std::vector<std::string> args = c.args;
        // They go after the command's own arguments, so an option such as --size or --count can
        // appear twice in one call.
        args.insert(args.end(), options.begin(), options.end());
        if (c.output != nullptr) {
            args.push_back("-o");
            args.push_back(out.file(c.output));
        }
        args.push_back(input);
        EXPECT_EQ(RunFaults(c, args, out), "");
    }
}

// Makes GoogleTest print the name instead of the raw bytes of the struct. It is found through the
// type of its argument, so it must stay in the same namespace as Command.
void PrintTo(const Command& command, std::ostream* os) { *os << command.name; }

INSTANTIATE_TEST_SUITE_P(Commands, HostileOptions, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& row) { return std::string(row.param.name); });

// The window command reads no file: its options alone.
TEST(HostileOptions, OfTheWindowCommandEndWellAndPrintOnlyNumbers)
{
    // The two forms of output are checked apart: the first as CSV, the second as JSON. Neither is
    // part of kCommands, because the tests there add an input file to every call.
    const Command table{"window", {"window"}, nullptr, true};
    const Command figures{"window_figures", {"window", "--figures", "--json"}, nullptr, false};
    for (const Command& c : {table, figures}) {
        for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
                 {"gaussian", "--sigma", "0.0001"}, {"gaussian", "--sigma", "1e308"}, {"kaiser", "--beta", "700"},
                 {"kaiser", "--beta", "nan"}, {"tukey", "--alpha", "0"}, {"tukey", "--alpha", "1"}, {"hann", "--length", "16"},
                 {"hann", "--length", "15"}, {"hann", "--length", "1048577"}, {"99"}, {"--all"}}) {
            std::string trace = c.name;
            for (const std::string& o : options)
                trace += " " + o;
            SCOPED_TRACE(trace);
            if (options[0] == "--all" && c.csv)
                continue;  // the coefficients are those of one window
            test::TempDir out;
            std::vector<std::string> args = c.args;
            args.insert(args.end(), options.begin(), options.end());
            // Nothing is to be written to the directory, but RunFaults still looks there after a
            // failure.
            EXPECT_EQ(RunFaults(c, args, out), "");
        }
    }
}

} // namespace

namespace {

// Outputs that cannot be written: a full device, a folder that is not there, a folder in
// the output's place. Each is a failure of one line, and nothing is left behind.
TEST(HostileOutputs, AreFailuresOfOneLineThatLeaveNothing)
{
    test::TempDir dir;
    const std::string input = dir.file("tone.wav");
    test::WriteBytes(input, Wave(WaveShape{}, kMono));
    for (const Command& c : kCommands) {
        test::TempDir out;
        std::vector<std::vector<std::string>> targets;
        if (c.output == nullptr) {
            // One target with no arguments, so that the loop below runs once for a command that
            // prints to stdout.
            targets = {{}};
        } else {
            // A folder that already has the name of an output. It must outlive the run, which the
            // listing at the end confirms.
            std::filesystem::create_directory(out.file("taken.png"));
            const std::string suffix = std::filesystem::path(c.output).extension().string();
            const std::string full = dir.file(std::string(c.name) + suffix);
            // Every write to /dev/full fails for lack of space. The link gives the device a name
            // with the command's usual extension. It lives in dir, which the listing at the end
            // does not look at, and is named after the command because creating a link that
            // already exists would throw.
            std::filesystem::create_symlink("/dev/full", full);
            // The second target lies in a folder that does not exist, and the run may not create
            // it: a new "missing" would show up in the listing.
            targets = {{"-o", full}, {"-o", out.file("missing/out" + suffix)}, {"-o", out.file("taken.png")}};
        }
        for (const std::vector<std::string>& target : targets) {
            SCOPED_TRACE(std::string(c.name) + (target.empty() ? " > /dev/full" : " -o " + target[1]));
            std::vector<std::string> args = c.args;
            args.insert(args.end(), target.begin(), target.end());
            args.push_back(input);
            test::CliEnvironment env;
            env.deadline = std::chrono::seconds(20);
            // Here the shared stdout is the full device, so the program must notice a failed write
            // to stdout and not end with 0.
            if (target.empty())
                env.stdoutPath = "/dev/full";
            const test::CliResult r = test::RunCliBytes(args, env);
            // Exactly 1, where RunFaults would also accept 2: the arguments are in order and only
            // the writing fails.
            EXPECT_EQ(r.exitCode, 1);
            // Stricter than RunFaults as well: the input is a plain tone, so not even a warning
            // may come before the error.
            EXPECT_EQ(test::Lines(r.err).size(), 1u) << r.err;
            EXPECT_TRUE(r.err.starts_with("sonalyx-cli: ")) << r.err;
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(out.path()))
                left.push_back(entry.path().filename().string());
            // Only the folder made above may remain: no partial output, no temporary file and no
            // newly made folder.
            EXPECT_EQ(left, target.empty() ? std::vector<std::string>{} : std::vector<std::string>{"taken.png"});
        }
    }
}

} // namespace
