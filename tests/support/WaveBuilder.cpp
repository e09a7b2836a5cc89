/*
 * Builds WAVE files as byte vectors and puts them where a reader can open them: in a memory
 * stream, a temporary directory or a file extended to a large size. ByteWriter's calls return the
 * writer itself, so MakeWave can lay out a file as a few chains in byte order. The sample builders
 * fill a WaveSpec and pass it to MakeWave. Temporary directories are removed with the objects that
 * made them.
 */
#include "support/WaveBuilder.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace test {

// The array of five is four characters and the closing zero, which is not written.
ByteWriter& ByteWriter::tag(const char (&fourcc)[5])
{
    m_bytes.insert(m_bytes.end(), fourcc, fourcc + 4);
    return *this;
}

// Low byte first; bits above the sixteenth are dropped, so 0x12345 becomes 45 23.
ByteWriter& ByteWriter::u16(std::uint32_t v)
{
    m_bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    m_bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::bytes(std::initializer_list<unsigned char> b)
{
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}

ByteWriter& ByteWriter::bytes(const Bytes& b)
{
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}

Bytes MakeWave(const WaveSpec& s)
{
    const std::uint16_t bytesPerSample = static_cast<std::uint16_t>(s.bitsPerSample / 8);
    const std::uint32_t formatSize = 16 + static_cast<std::uint32_t>(s.extraFormat.size());
    // A negative override means the real size; zero or more is stated as given, so a header can
    // promise more or less data than follows.
    const std::uint32_t dataSize =
        s.dataSizeOverride >= 0 ? static_cast<std::uint32_t>(s.dataSizeOverride) : static_cast<std::uint32_t>(s.data.size());
    ByteWriter w;
    // Counts what follows this field, by the bytes really present and not by the override: a
    // 16-byte format and 4 data bytes give 4 + 8 + 16 + 0 + 8 + 4 = 40.
    w.tag("RIFF").u32(static_cast<std::uint32_t>(4 + 8 + formatSize + s.chunksBeforeData.size() + 8 + s.data.size()));
    w.tag("WAVE").tag("fmt ").u32(formatSize);
    w.u16(s.formatTag).u16(s.channels).u32(s.sampleRate);
    w.u32(s.sampleRate * s.channels * bytesPerSample).u16(static_cast<std::uint32_t>(s.channels * bytesPerSample));
    w.u16(s.bitsPerSample).bytes(s.extraFormat).bytes(s.chunksBeforeData);
    w.tag("data").u32(dataSize).bytes(s.data);
    return w.data();
}

Bytes Pcm16(const std::vector<std::int16_t>& samples)
{
    ByteWriter w;
    for (std::int16_t v : samples)
        w.u16(static_cast<std::uint16_t>(v));
    return w.data();
}

Bytes FloatWave32(std::uint32_t sampleRate, const std::vector<double>& samples)
{
    ByteWriter w;
    for (const double x : samples) {
        const float f = static_cast<float>(x);
        std::uint32_t u = 0;
        // Copies the float's bits unchanged; 1.0 is 0x3F800000 and goes out as 00 00 80 3F.
        std::memcpy(&u, &f, sizeof u);
        w.u32(u);
    }
    WaveSpec spec;
    spec.formatTag = 3;
    spec.sampleRate = sampleRate;
    spec.bitsPerSample = 32;
    spec.data = w.data();
    return MakeWave(spec);
}

Bytes CutShortWave16(std::int32_t framesPresent, std::int32_t framesStated)
{
    WaveSpec spec;
    spec.sampleRate = 8000;
    spec.data = Pcm16(std::vector<std::int16_t>(static_cast<std::size_t>(framesPresent), 900));
    // Two bytes a frame, widened before doubling so that large counts do not overflow: 10 frames
    // present and 100 stated give 20 data bytes under a size of 200.
    spec.dataSizeOverride = 2 * static_cast<std::int64_t>(framesStated);
    return MakeWave(spec);
}

Bytes ToneWave16(std::uint32_t sampleRate, std::uint16_t channels, std::int32_t frames, const std::vector<Tone>& tones)
{
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames) * channels);
    const double pi = std::acos(-1.0);
    for (std::int32_t n = 0; n < frames; ++n) {
        double v = 0.0;
        for (const Tone& t : tones)
            v += t.amplitude * std::sin(2.0 * pi * t.frequencyHz * n / sampleRate);
        // Clipped before the cast, since the sum of the tones can leave the 16-bit range: 40000
        // becomes 32767.
        const auto s = static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
        for (int c = 0; c < channels; ++c)
            samples.push_back(s);
    }
    WaveSpec spec;
    spec.channels = channels;
    spec.sampleRate = sampleRate;
    spec.bitsPerSample = 16;
    spec.data = Pcm16(samples);
    return MakeWave(spec);
}

// The stream reads straight from the buffer it is given, so the object keeps a copy that lives as
// long as the stream.
MemoryFile::MemoryFile(const Bytes& bytes) : m_copy(bytes)
{
    // fmemopen refuses an empty buffer; an empty temporary file reads the same.
    m_fp = m_copy.empty() ? std::tmpfile() : fmemopen(m_copy.data(), m_copy.size(), "rb");
    if (m_fp == nullptr)
        throw std::runtime_error("cannot open a stream over the bytes");
}

MemoryFile::~MemoryFile()
{
    // Closed here because m_copy is destroyed only after this body has run.
    if (m_fp != nullptr)
        std::fclose(m_fp);
}

namespace {
std::string MakeTempDir()
{
    // mkdtemp replaces the six X's in place, so the string must be writable and then holds the
    // real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}
} // namespace

// m_path is made from m_dir, so m_dir must be declared before it in the class.
TempFile::TempFile(const Bytes& bytes, const std::string& name) : m_dir(MakeTempDir()), m_path(m_dir + "/" + name)
{
    WriteFileBytes(m_path, bytes);
}

TempFile::~TempFile()
{
    std::error_code ec;
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::filesystem::remove_all(m_dir, ec);
}

TempDir::TempDir() : m_dir(MakeTempDir()) {}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void WriteSparseFile(const std::string& path, const Bytes& head, std::int64_t totalBytes)
{
    WriteFileBytes(path, head);
    // The added bytes read as zeros and need no disk blocks where the file system supports holes;
    // a total below the head's size would cut the head.
    if (truncate(path.c_str(), totalBytes) != 0)
        throw std::runtime_error("cannot extend " + path);
}

void WriteBytesAt(const std::string& path, std::int64_t offset, const Bytes& bytes)
{
    // Opening for both input and output keeps the existing contents and does not create a missing
    // file; the check after the write catches a failed open too.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write into " + path);
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, whitespace included; a file that cannot be opened
    // gives an empty result, not an exception.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace test
