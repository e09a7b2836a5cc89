// Builds WAVE files from bytes, so that each test shows the bytes that matter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<unsigned char>;

// Appends little-endian values and tags.
class ByteWriter {
public:
    ByteWriter& tag(const char (&fourcc)[5]);
    ByteWriter& u16(std::uint32_t v);
    ByteWriter& u32(std::uint32_t v);
    ByteWriter& bytes(std::initializer_list<unsigned char> b);
    ByteWriter& bytes(const Bytes& b);
    const Bytes& data() const { return m_bytes; }
    Bytes& data() { return m_bytes; }

private:
    Bytes m_bytes;
};

struct WaveSpec {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    Bytes extraFormat;            // bytes after the 16 standard ones (the size field counts them)
    Bytes chunksBeforeData;       // whole chunks between the format and the data chunk
    Bytes data;                   // sample bytes
    std::int64_t dataSizeOverride = -1;  // stated data size; -1: data.size()
};

// A RIFF/WAVE file: "RIFF", size, "WAVE", "fmt " chunk, extra chunks, "data" chunk.
Bytes MakeWave(const WaveSpec& spec);

// 16-bit samples as little-endian bytes.
Bytes Pcm16(const std::vector<std::int16_t>& samples);

// A mono file of IEEE float samples (format tag 3, 32 bits) at sampleRate.
Bytes FloatWave32(std::uint32_t sampleRate, const std::vector<double>& samples);

// A 16-bit file of given frames of sum-of-sines, channels interleaved (the same signal in each).
struct Tone {
    double frequencyHz;
    double amplitude;  // in sample units
};
Bytes ToneWave16(std::uint32_t sampleRate, std::uint16_t channels, std::int32_t frames, const std::vector<Tone>& tones);

// A mono 16-bit file at 8000 Hz that ends early: its data chunk states framesStated
// frames and holds framesPresent of them (a constant level).
Bytes CutShortWave16(std::int32_t framesPresent, std::int32_t framesStated);

// A stream over the bytes, readable through the FILE* API; closes itself.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes& bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    FILE* get() const { return m_fp; }

private:
    Bytes m_copy;
    FILE* m_fp = nullptr;
};

// A file in a fresh temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes, const std::string& name = "test.wav");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_path;
};

// A fresh temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_dir; }
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
};

// A file of totalBytes bytes that begins with head and holds zeros after it, written as a
// hole (ftruncate): gigabytes that take no disk.
void WriteSparseFile(const std::string& path, const Bytes& head, std::int64_t totalBytes);
// Writes bytes over the file's own from offset on (a sparse file's tone near its end).
void WriteBytesAt(const std::string& path, std::int64_t offset, const Bytes& bytes);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

} // namespace test
