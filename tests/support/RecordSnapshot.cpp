#include "support/RecordSnapshot.h"

#include <cmath>
#include <cstring>

namespace test {

RecordSnapshot::RecordSnapshot(const CSonalyxView& v)
    : m_nFftPos(v.m_nFftPos), m_nWinType(v.m_nWinType), m_dFreqMax(v.m_dFreqMax), m_dDbMax(v.m_dDbMax),
      m_nChannels(v.m_nChannels), m_nSampleRate(v.m_nSampleRate), m_nBitsPerSample(v.m_nBitsPerSample),
      m_nDataBytes(v.m_nDataBytes), m_nRiffSize(v.m_nRiffSize), m_nBlockAlign(v.m_nBlockAlign),
      m_nBytesPerSample(v.m_nBytesPerSample), m_nByteRate(v.m_nByteRate), m_nFrames(v.m_nFrames),
      m_dDuration(v.m_dDuration), m_pLeft(v.m_pLeft), m_pRight(v.m_pRight), m_bAllocated(v.m_bAllocated),
      m_bLoaded(v.m_bLoaded)
{
    // The work arrays have no value before the first paint; compare them as bytes.
    std::memcpy(m_dSpectrum, v.m_dSpectrum, sizeof m_dSpectrum);
    std::memcpy(m_dWindow, v.m_dWindow, sizeof m_dWindow);
}

std::string RecordSnapshot::DifferenceFrom(const RecordSnapshot& o) const
{
    std::string diff;
    auto check = [&diff](bool same, const char* name) {
        if (!same)
            diff += diff.empty() ? name : std::string(", ") + name;
    };
    // Doubles compared by their bits: a NaN that stayed a NaN is unchanged.
    auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    check(m_nFftPos == o.m_nFftPos, "m_nFftPos");
    check(m_nWinType == o.m_nWinType, "m_nWinType");
    check(sameBits(m_dFreqMax, o.m_dFreqMax), "m_dFreqMax");
    check(sameBits(m_dDbMax, o.m_dDbMax), "m_dDbMax");
    check(sameBits(m_dSpectrum, o.m_dSpectrum), "m_dSpectrum");
    check(sameBits(m_dWindow, o.m_dWindow), "m_dWindow");
    check(m_nChannels == o.m_nChannels, "m_nChannels");
    check(m_nSampleRate == o.m_nSampleRate, "m_nSampleRate");
    check(m_nBitsPerSample == o.m_nBitsPerSample, "m_nBitsPerSample");
    check(m_nDataBytes == o.m_nDataBytes, "m_nDataBytes");
    check(m_nRiffSize == o.m_nRiffSize, "m_nRiffSize");
    check(m_nBlockAlign == o.m_nBlockAlign, "m_nBlockAlign");
    check(m_nBytesPerSample == o.m_nBytesPerSample, "m_nBytesPerSample");
    check(m_nByteRate == o.m_nByteRate, "m_nByteRate");
    check(m_nFrames == o.m_nFrames, "m_nFrames");
    check(sameBits(m_dDuration, o.m_dDuration), "m_dDuration");
    check(m_pLeft == o.m_pLeft, "m_pLeft");
    check(m_pRight == o.m_pRight, "m_pRight");
    check(m_bAllocated == o.m_bAllocated, "m_bAllocated");
    check(m_bLoaded == o.m_bLoaded, "m_bLoaded");
    return diff;
}

std::string LoadedRecordFault(const CSonalyxView& v, std::size_t fileBytes)
{
    if (!v.m_bLoaded || !v.m_bAllocated || v.m_pLeft == nullptr || v.m_pRight == nullptr)
        return "loaded without both buffers";
    if (v.m_nChannels < 1 || v.m_nBitsPerSample < 8 || v.m_nSampleRate < 1 || v.m_nDataBytes < 0)
        return "header outside the limits accepted";
    if (v.m_nBytesPerSample != v.m_nBitsPerSample / 8 || v.m_nBytesPerSample > 8)
        return "bytes per sample do not follow the bits";
    if (v.m_nFrames < 1 || v.m_nFrames != v.m_nDataBytes / (v.m_nChannels * v.m_nBytesPerSample))
        return "frame count does not follow the data size";
    if (v.m_dDuration != static_cast<double>(v.m_nFrames) / v.m_nSampleRate || v.m_dFreqMax != v.m_nSampleRate ||
        v.m_dDbMax != 160.0)
        return "derived members do not follow the header";

    // Integer samples stay on their scale; 4- and 8-byte ones may be IEEE floats.
    const int bps = v.m_nBytesPerSample;
    if (bps == 4 || bps == 8)
        return {};
    const double low = bps == 2 ? -32768.0 : -128.0;
    const double high = bps == 2 ? 32767.0 : 128.0;
    const std::size_t filled = fileBytes < static_cast<std::size_t>(v.m_nFrames) ? fileBytes : v.m_nFrames;
    for (std::size_t i = 0; i < filled; ++i) {
        for (const double s : {v.m_pLeft[i], v.m_pRight[i]}) {
            if (!(s >= low && s <= high))
                return "sample " + std::to_string(i) + " off its scale: " + std::to_string(s);
        }
        if (bps <= 2 && (v.m_pLeft[i] != std::trunc(v.m_pLeft[i]) || v.m_pRight[i] != std::trunc(v.m_pRight[i])))
            return "sample " + std::to_string(i) + " is not an integer";
    }
    if (v.m_nChannels == 1) {
        for (std::size_t i = 0; i < filled; ++i)
            if (v.m_pRight[i] != 0.0)
                return "mono file with a right channel";
    }
    return {};
}

} // namespace test
