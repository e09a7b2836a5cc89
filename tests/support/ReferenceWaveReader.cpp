#include "support/ReferenceWaveReader.h"

#include <cstring>

#include "view/SonalyxView.h"
#include "view/WaveSampleDecoder.h"

namespace test {

namespace {
bool IsData(const Bytes& f, std::int64_t at)
{
    return at + 4 <= static_cast<std::int64_t>(f.size()) && std::memcmp(f.data() + at, "data", 4) == 0;
}
} // namespace

ReferenceWaveReader::ReferenceWaveReader(const Bytes& file) : m_file(file)
{
    m_bFoundData = FindData();
    if (!m_bFoundData)
        return;
    const std::int64_t stated = static_cast<std::int32_t>(Int(m_nDataStart - 4, 4));
    const std::int64_t rest = static_cast<std::int64_t>(m_file.size()) - m_nDataStart;
    m_nDataBytes = static_cast<std::int32_t>(stated >= 0 ? stated : (rest > 0 ? rest : 0));
}

std::int64_t ReferenceWaveReader::Int(std::int64_t offset, int bytes) const
{
    if (offset < 0 || offset + bytes > static_cast<std::int64_t>(m_file.size()))
        return 0;
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | m_file[static_cast<std::size_t>(offset + i)];
    return v;
}

bool ReferenceWaveReader::FindData()
{
    const auto size = static_cast<std::int64_t>(m_file.size());
    const auto formatSize = static_cast<std::int32_t>(Int(16, 4));

    // As stated: from the end of the format chunk's words, each chunk by its size.
    std::int64_t at = 36 + (formatSize > 16 ? 2 * ((static_cast<std::int64_t>(formatSize) - 16) / 2) : 0);
    while (at + 4 <= size) {
        if (IsData(m_file, at)) {
            m_nDataStart = at + 8;
            return true;
        }
        if (at + 8 > size)
            break;
        const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
        if (chunk < 0 || at + 8 + chunk > size)
            break;
        at += 8 + chunk;
    }
    // Once more from the chunk after the format chunk, with RIFF's pad bytes.
    for (at = 20 + static_cast<std::int64_t>(formatSize) + (formatSize & 1); at >= 0 && at + 8 <= size;) {
        if (IsData(m_file, at)) {
            m_nDataStart = at + 8;
            return true;
        }
        const auto chunk = static_cast<std::int32_t>(Int(at + 4, 4));
        if (chunk < 0)
            return false;
        at += 8 + static_cast<std::int64_t>(chunk) + (chunk & 1);
    }
    return false;
}

std::string ReferenceWaveReader::DifferenceFrom(const CSonalyxView& v) const
{
    if (v.m_nDataBytes != m_nDataBytes)
        return "data size " + std::to_string(v.m_nDataBytes) + ", not " + std::to_string(m_nDataBytes);
    const int channels = v.m_nChannels;
    const int bps = v.m_nBytesPerSample;
    const auto formatTag = static_cast<std::uint16_t>(Int(20, 2));
    const bool extensibleFloat = formatTag == 0xFFFE && static_cast<std::int32_t>(Int(16, 4)) >= 26 && Int(44, 2) == 3;
    const WaveSampleDecoder decoder(bps, channels, formatTag == 3 || extensibleFloat);

    // Frame by frame, sample by sample; the first sample the file cannot hold whole ends it.
    const auto size = static_cast<std::int64_t>(m_file.size());
    const std::int64_t frames = v.m_nFrames;
    for (std::int64_t j = 0; j < frames && j <= size; ++j) {
        for (int c = 0; c < 2 && c < channels; ++c) {
            const std::int64_t at = m_nDataStart + (j * channels + c) * bps;
            const double want = at + bps <= size ? decoder.DecodeSample(m_file.data() + at) : 0.0;
            const double got = c == 0 ? v.m_pLeft[j] : v.m_pRight[j];
            if (std::memcmp(&want, &got, sizeof want) != 0)
                return "sample " + std::to_string(j) + " of channel " + std::to_string(c) + ": " + std::to_string(got) +
                       ", not " + std::to_string(want);
        }
    }
    return {};
}

} // namespace test
