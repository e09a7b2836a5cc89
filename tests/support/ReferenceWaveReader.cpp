#include "support/ReferenceWaveReader.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "view/SonalyxView.h"

namespace test {

ReferenceWaveReader::ReferenceWaveReader(const Bytes& file) : m_file(file)
{
    m_nFormat = FindFormat();
    m_bFoundData = FindData();
    if (!m_bFoundData)
        return;
    // Unsigned; an RF64's or BW64's 0xFFFFFFFF is the ds64's size, believed up to 4 GiB
    // past the file's end; a streamed file's runs to the end. The record holds 2^31 - 1.
    const std::int64_t stated = Int(m_nDataStart - 4, 4);
    const std::int64_t rest = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_file.size()) - m_nDataStart);
    std::int64_t bytes = stated;
    const std::int64_t ds64 = Ds64DataBytes();
    if (ds64 > 0 && (stated == 0xFFFFFFFF || (ds64 & 0xFFFFFFFF) == stated))
        bytes = std::min(ds64, rest + 0xFFFFFFFF);
    else if (stated == 0xFFFFFFFF)
        bytes = rest;
    m_nDataBytes = static_cast<std::int32_t>(std::min<std::int64_t>(bytes, 0x7FFFFFFF));
}

std::int64_t ReferenceWaveReader::Ds64DataBytes() const
{
    if (!Tag(0, "RF64") && !Tag(0, "BW64"))
        return -1;
    const auto size = static_cast<std::int64_t>(m_file.size());
    for (std::int64_t at = 12; at + 8 <= size && Printable(at);) {
        const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
        if (Tag(at, "ds64")) {
            if (chunk < 16)
                return -1;
            const std::int64_t high = Int(at + 20, 4);
            return high >= 0x80000000 ? -1 : (high << 32) | Int(at + 16, 4);
        }
        if (chunk < 0)
            break;
        at += 8 + static_cast<std::int64_t>(chunk) + (chunk & 1);
    }
    return -1;
}

std::int64_t ReferenceWaveReader::Int(std::int64_t offset, int bytes) const
{
    // A word counts only if it lies whole in the file: 4 bytes asked for 2 bytes before the end
    // give 0, not half a value.
    if (offset < 0 || offset + bytes > static_cast<std::int64_t>(m_file.size()))
        return 0;
    std::uint32_t v = 0;
    // Starts at the highest byte, so 10 27 (hex) becomes 0x27 and then 0x2710, which is 10000.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | m_file[static_cast<std::size_t>(offset + i)];
    return v;
}

bool ReferenceWaveReader::Tag(std::int64_t at, const char* name) const
{
    return at >= 0 && at + 4 <= static_cast<std::int64_t>(m_file.size()) && std::memcmp(m_file.data() + at, name, 4) == 0;
}

bool ReferenceWaveReader::Printable(std::int64_t at) const
{
    if (at < 0 || at + 4 > static_cast<std::int64_t>(m_file.size()))
        return false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = m_file[static_cast<std::size_t>(at + i)];
        if (c < ' ' || c > '~')
            return false;
    }
    return true;
}

std::int64_t ReferenceWaveReader::FindFormat() const
{
    const auto size = static_cast<std::int64_t>(m_file.size());
    // Chunks begin at 12, after RIFF, its size and WAVE. The walk stops at a tag that is not
    // printable or a negative size, and then 12 is returned as if the format chunk were there.
    for (std::int64_t at = 12; at + 8 <= size && Printable(at);) {
        if (Tag(at, "fmt "))
            return at;
        const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
        if (chunk < 0)
            break;
        // Odd chunks carry a pad byte: one of 5 bytes at 12 leads to 12 + 8 + 5 + 1 = 26. The
        // fixed 8 makes every step move forward.
        at += 8 + static_cast<std::int64_t>(chunk) + (chunk & 1);
    }
    return 12;
}

bool ReferenceWaveReader::FindData()
{
    const auto size = static_cast<std::int64_t>(m_file.size());
    const auto formatSize = static_cast<std::int32_t>(Int(m_nFormat + 4, 4));

    // As stated: from the end of the format chunk's words, each chunk by its size.
    std::int64_t at = m_nFormat + 24 + (formatSize > 16 ? 2 * ((static_cast<std::int64_t>(formatSize) - 16) / 2) : 0);
    // With the format chunk at 12 and a size of 16 this pass starts at 36; a size of 18 adds one
    // 2-byte word, and 17 adds none. It adds no pad bytes and gives up on a chunk that runs past
    // the end of the file. A file that ends right after the data tag still counts as found, with a
    // size of 0.
    while (at + 4 <= size) {
        if (Tag(at, "data")) {
            m_nDataStart = at + 8;
            return true;
        }
        if (!Printable(at) || at + 8 > size)
            break;
        const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
        if (chunk < 0 || at + 8 + chunk > size)
            break;
        at += 8 + chunk;
    }
    // Once more from the end of the format chunk with RIFF's pad bytes; an odd chunk
    // also from right after its last byte first.
    std::vector<std::int64_t> starts = {m_nFormat + 8 + formatSize};
    if (formatSize % 2 != 0)
        starts.push_back(m_nFormat + 8 + formatSize + 1);
    for (const std::int64_t start : starts) {
        // A negative format size can put the start before the file; the test on at skips such a
        // start.
        for (at = start; at >= 0 && at + 8 <= size;) {
            if (Tag(at, "data")) {
                m_nDataStart = at + 8;
                return true;
            }
            const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
            if (!Printable(at) || chunk < 0)
                break;
            at += 8 + static_cast<std::int64_t>(chunk) + (chunk & 1);
        }
    }
    return false;
}

// One sample, on the scale the plot uses: 16-bit as it is, every other width on the
// 8-bit scale (floats times 128, wider integers divided down); a float that is no number
// (NaN, an infinity) is 0.0.
double ReferenceWaveReader::Sample(std::int64_t offset, int bytes, bool isFloat) const
{
    const unsigned char* p = m_file.data() + offset;
    if (bytes == 1)
        return static_cast<double>(p[0]) - 128.0;
    if (bytes == 2) {
        const int v = p[0] + 256 * p[1];
        return static_cast<double>(v >= 32768 ? v - 65536 : v);
    }
    if (isFloat && bytes == 4) {
        float f;
        std::memcpy(&f, p, 4);
        return std::isfinite(f) ? static_cast<double>(f) * 128.0 : 0.0;
    }
    if (isFloat && bytes == 8) {
        double d;
        std::memcpy(&d, p, 8);
        // Beyond any float's range (2^128) a sample is no number to analyse: 0, as loads read it.
        return std::isfinite(d) && std::fabs(d) < 0x1p128 ? d * 128.0 : 0.0;
    }
    std::uint64_t u = 0;
    for (int i = bytes - 1; i >= 0; --i)
        u = u * 256 + p[i];
    auto value = static_cast<std::int64_t>(u);  // two's complement for 8 bytes
    if (bytes < 8 && (p[bytes - 1] & 0x80) != 0)
        value -= static_cast<std::int64_t>(1) << (8 * bytes);
    double d = static_cast<double>(value);
    for (int i = 1; i < bytes; ++i)
        d /= 256.0;
    return d;
}

std::string ReferenceWaveReader::DifferenceFrom(const CSonalyxView& v) const
{
    const std::int64_t body = m_nFormat + 8;
    auto field = [&](const char* name, std::int64_t got, std::int64_t want) {
        return got == want ? std::string() : std::string(name) + " " + std::to_string(got) + ", not " + std::to_string(want);
    };
    for (const std::string& d : {field("channels", v.m_nChannels, static_cast<std::int16_t>(Int(body + 2, 2))),
                                 field("sample rate", v.m_nSampleRate, static_cast<std::int32_t>(Int(body + 4, 4))),
                                 field("byte rate", v.m_nByteRate, static_cast<std::int32_t>(Int(body + 8, 4))),
                                 field("block align", v.m_nBlockAlign, static_cast<std::int16_t>(Int(body + 12, 2))),
                                 field("bits", v.m_nBitsPerSample, static_cast<std::int16_t>(Int(body + 14, 2))),
                                 field("data size", v.m_nDataBytes, m_nDataBytes)})
        if (!d.empty())
            return d;

    const int channels = v.m_nChannels;
    const int bps = v.m_nBitsPerSample / 8;
    const auto formatTag = static_cast<std::uint16_t>(Int(body, 2));
    const auto formatSize = static_cast<std::int32_t>(Int(m_nFormat + 4, 4));
    // Tag 0xFFFE leaves the sample type to the word at body + 24, which counts only if the stated
    // size of at least 26 covers it.
    const bool isFloat = formatTag == 3 || (formatTag == 0xFFFE && formatSize >= 26 && Int(body + 24, 2) == 3);
    // PCM in containers wider than its samples: the block align gives the step.
    int step = bps;
    // For 24 bits, 2 channels and a block align of 8, bps is 3 and 8 / 2 = 4, so samples lie 4
    // bytes apart while Sample still decodes the first 3 of them. The divisions here and below
    // need a record with at least one channel and 8 bits.
    if (formatTag == 1 && v.m_nBlockAlign / channels > bps && v.m_nBlockAlign / channels <= 8)
        step = v.m_nBlockAlign / channels;
    if (const std::string d = field("frames", v.m_nFrames, m_nDataBytes / (channels * step)); !d.empty())
        return d;

    // Frame by frame, sample by sample; the first sample the file cannot hold whole ends it.
    const auto size = static_cast<std::int64_t>(m_file.size());
    const std::int64_t frames = v.m_nFrames;
    // A frame takes at least one byte, so none past j == size can hold data; the second limit
    // keeps a huge stated size from making the loop run on.
    for (std::int64_t j = 0; j < frames && j <= size; ++j) {
        // The record is compared in its left and right arrays only; further channels widen the
        // stride but are not checked.
        for (int c = 0; c < 2 && c < channels; ++c) {
            const std::int64_t at = m_nDataStart + (j * channels + c) * step;
            // The whole step must fit in the file, not just the decoded bytes; otherwise the
            // record must hold 0.0.
            const double want = at + step <= size ? Sample(at, bps, isFloat) : 0.0;
            const double got = c == 0 ? v.m_pLeft[j] : v.m_pRight[j];
            // Comparing bits lets a NaN match the same NaN and tells -0.0 from 0.0, which == would
            // not.
            if (std::memcmp(&want, &got, sizeof want) != 0)
                return "sample " + std::to_string(j) + " of channel " + std::to_string(c) + ": " + std::to_string(got) +
                       ", not " + std::to_string(want);
        }
    }
    return {};
}

} // namespace test
