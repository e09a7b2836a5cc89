// The benchmark's input: large WAVE files written into a temporary folder that is
// removed with the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchWave {
    std::string id;    // benchmark name part, e.g. "s16_stereo"
    std::string label; // e.g. "16-bit stereo"
    std::string path;
    int channels;
    int bitsPerSample;
    std::int64_t frames;
    std::int64_t dataBytes;
};

class BenchWaveFiles {
public:
    // Writes files of durationS seconds at 44.1 kHz: 16-bit stereo, and 16-bit mono and
    // 8-bit stereo of about the same size, plus a short 16-bit stereo file.
    explicit BenchWaveFiles(double durationS);
    ~BenchWaveFiles();
    BenchWaveFiles(const BenchWaveFiles&) = delete;
    BenchWaveFiles& operator=(const BenchWaveFiles&) = delete;

    const std::vector<BenchWave>& Large() const { return m_large; }
    const BenchWave& Short() const { return m_short; }

private:
    std::string m_dir;
    std::vector<BenchWave> m_large;
    BenchWave m_short;
};
