/*
 * Checks a view's record in three ways: byte snapshots that can be compared with each other, a
 * test that the loaded members and samples agree among themselves, and a comparison with a
 * header-only reading. Each answers with text that is empty when nothing is wrong. The snapshots
 * and the header comparison walk the members through CSonalyxView's own ForEach functions, so they
 * cover what those functions list.
 */
#include "support/RecordSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace test {

RecordSnapshot::RecordSnapshot(const CSonalyxView& v)
{
    CSonalyxView::ForEachRecordMember([&](const char* name, auto member) {
        // The member's own bytes are kept, so a pointer is compared by address and not by what it
        // points to.
        const auto& value = v.*member;
        m_members.emplace_back(name, std::string(reinterpret_cast<const char*>(&value), sizeof value));
    });
}

std::string RecordSnapshot::DifferenceFrom(const RecordSnapshot& o) const
{
    std::string diff;
    // Both snapshots come from the same walk, so equal indexes mean the same member.
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].second != o.m_members[i].second)
            diff += diff.empty() ? m_members[i].first : std::string(", ") + m_members[i].first;
    return diff;
}

std::string LoadedRecordFault(const CSonalyxView& v, std::size_t fileBytes)
{
    if (!v.m_bLoaded || !v.m_bAllocated || v.m_pLeft == nullptr || v.m_pRight == nullptr)
        return "loaded without both buffers";
    // These bounds also keep the divisions below from dividing by zero.
    if (v.m_nChannels < 1 || v.m_nBitsPerSample < 8 || v.m_nSampleRate < 1 || v.m_nDataBytes < 0)
        return "header outside the limits accepted";
    if (v.m_nBytesPerSample != v.m_nBitsPerSample / 8 || v.m_nBytesPerSample > 8)
        return "bytes per sample do not follow the bits";
    // PCM samples may sit in wider containers, which the block align gives.
    const int container = v.m_nBlockAlign / v.m_nChannels;
    // Stereo 24-bit samples in 4-byte containers have a block align of 8, so container is 4 and
    // 800 data bytes make 100 frames; packed they would make 133. When the container count does
    // not match, the packed one still may.
    const bool containerStep = container > v.m_nBytesPerSample && container <= 8 &&
                               v.m_nFrames == v.m_nDataBytes / (v.m_nChannels * container);
    if (v.m_nFrames < 1 || (!containerStep && v.m_nFrames != v.m_nDataBytes / (v.m_nChannels * v.m_nBytesPerSample)))
        return "frame count does not follow the data size";
    if (v.m_dDuration != static_cast<double>(v.m_nFrames) / v.m_nSampleRate || v.m_dFreqMax != v.m_nSampleRate ||
        v.m_dDbMax != 160.0)
        return "derived members do not follow the header";

    // Integer samples stay on their scale; 4- and 8-byte ones may be IEEE floats.
    const int bps = v.m_nBytesPerSample;
    // Leaving here also skips the mono check at the end.
    if (bps == 4 || bps == 8)
        return {};
    // Every width but 2 bytes is held to the 8-bit scale; 3-byte samples may have fractions there,
    // as the whole-number check stops at 2 bytes.
    const double low = bps == 2 ? -32768.0 : -128.0;
    const double high = bps == 2 ? 32767.0 : 128.0;
    // A frame takes at least one byte, so fileBytes caps the frames the file can hold, however
    // many the header states.
    const std::size_t filled = std::min(fileBytes, static_cast<std::size_t>(v.m_nFrames));
    for (std::size_t i = 0; i < filled; ++i) {
        for (const double s : {v.m_pLeft[i], v.m_pRight[i]}) {
            // Written as a negated range so that a NaN, which fails both comparisons, is reported
            // too.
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

std::string HeaderFactsFault(const WaveLoadResult& facts, const WaveHeader& h, const WaveLoadResult& load,
                             const CSonalyxView& v)
{
    // Only the samples' memory is beyond what the header tells.
    const bool memory = load.error == WaveError::NotEnoughMemory || load.error == WaveError::OutOfMemory;
    // When the load failed only for memory, the header reading must succeed; its warnings are
    // still compared before the return for a failed load.
    if (memory ? !facts.ok() : facts.error != load.error || facts.value != load.value)
        return "header-only reading gives error " + std::to_string(static_cast<int>(facts.error)) + " (" +
               std::to_string(facts.value) + "), the load " + std::to_string(static_cast<int>(load.error)) + " (" +
               std::to_string(load.value) + ")";
    if (facts.warning != load.warning || facts.dataBytesInFile != load.dataBytesInFile)
        return "header-only reading warns otherwise than the load";
    if (!load.ok())
        return {};
    std::string diff;
    // Once diff is set no further member is compared, so only the first difference is named.
    CSonalyxView::ForEachLoadedMember([&](const char* name, auto member, auto field) {
        if (diff.empty() && !(v.*member == h.*field))
            diff = std::string(name) + " differs from the header-only reading";
    });
    return diff;
}

} // namespace test
