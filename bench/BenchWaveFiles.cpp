/*
 * Writes the WAVE files that the load benchmarks read, into a fresh temporary folder that the
 * destructor removes. The constructor makes three large files of equal data size and a short one,
 * each through WriteWave, which builds the header and the samples in one buffer and empties it to
 * disk piece by piece. The samples follow from a fixed seed, so the files are the same on every
 * run.
 */
#include "BenchWaveFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr int kSampleRateHz = 44100;

// Lowest byte first, as WAVE wants it: 44100 is 0xAC44 and is stored as 44 AC. Put32 builds on
// this by writing the low half first.
void Put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A canonical 44-byte header and then frames of two tones with a little noise, so
// the samples vary the way music does. Written in blocks: no copy of the whole file.
BenchWave WriteWave(const std::string& dir, const std::string& id, const std::string& label, int channels,
                    int bitsPerSample, std::int64_t frames)
{
    BenchWave w{id, label, dir + "/" + id + ".wav", channels, bitsPerSample, frames, 0};
    const int bytesPerSample = bitsPerSample / 8;
    // frames is 64 bits wide, so the product is too. Ten minutes of 16-bit stereo give 26,460,000
    // * 2 * 2 = 105,840,000 bytes. The header fields keep only 32 bits of it.
    w.dataBytes = frames * channels * bytesPerSample;
    FILE* fp = std::fopen(w.path.c_str(), "wb");
    if (fp == nullptr)
        throw std::runtime_error("cannot write " + w.path);

    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: a header of 44 bytes less 8 is 36, plus the
    // data.
    Put32(out, static_cast<std::uint32_t>(36 + w.dataBytes));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(channels));
    Put32(out, kSampleRateHz);
    Put32(out, static_cast<std::uint32_t>(kSampleRateHz * channels * bytesPerSample));
    Put16(out, static_cast<std::uint32_t>(channels * bytesPerSample));
    Put16(out, static_cast<std::uint32_t>(bitsPerSample));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<std::uint32_t>(w.dataBytes));

    std::uint32_t noise = 12345;
    const double step1 = 2.0 * 3.14159265358979 * 440.0 / kSampleRateHz;
    const double step2 = 2.0 * 3.14159265358979 * 3001.0 / kSampleRateHz;
    for (std::int64_t n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            // The channel number shifts the first tone by one radian, so the channels differ. The
            // sum stays within 0.5 + 0.3 + 0.05 = 0.85 and needs no clipping.
            const double v = 0.5 * std::sin(step1 * static_cast<double>(n) + c) + 0.3 * std::sin(step2 * static_cast<double>(n)) +
                             0.1 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
            // 8-bit WAVE samples are unsigned around 128, here from about 20 to 236; 16-bit ones
            // are signed.
            if (bytesPerSample == 1)
                out.push_back(static_cast<unsigned char>(128 + std::lround(v * 127.0)));
            else
                Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))));
        }
        // Tested after a whole frame, once a mebibyte has gathered. clear keeps the capacity, so
        // the buffer is not allocated again for each block.
        if (out.size() >= (std::size_t{1} << 20)) {
            std::fwrite(out.data(), 1, out.size(), fp);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), fp);
    // fclose writes out what stdio still holds, so its result has to be checked as well.
    if (std::fclose(fp) != 0)
        throw std::runtime_error("cannot write " + w.path);
    return w;
}

} // namespace

BenchWaveFiles::BenchWaveFiles(double durationS)
{
    // mkdtemp replaces the X characters in place, so it needs a string it may write to.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_dir = pattern;
    // A constructor that throws never gets its destructor run, so the folder has to be removed
    // here before the exception goes on.
    try {
        const auto frames = static_cast<std::int64_t>(durationS * kSampleRateHz);
        m_large.push_back(WriteWave(m_dir, "s16_stereo", "16-bit stereo", 2, 16, frames));
        // Half the bytes per frame, so twice the frames: the data size matches the stereo file,
        // and load times can be compared directly.
        m_large.push_back(WriteWave(m_dir, "s16_mono", "16-bit mono", 1, 16, 2 * frames));
        m_large.push_back(WriteWave(m_dir, "u8_stereo", "8-bit stereo", 2, 8, 2 * frames));
        m_short = WriteWave(m_dir, "s16_stereo_10s", "16-bit stereo, 10 s", 2, 16, 10 * kSampleRateHz);
    } catch (...) {
        std::filesystem::remove_all(m_dir);
        throw;
    }
}

BenchWaveFiles::~BenchWaveFiles()
{
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}
