#include "decode/DecodedWaveHeader.h"

#include <algorithm>

WaveHeader DecodedWaveHeader(const SignalFacts& s)
{
    WaveHeader h;
    h.formatTag = s.isFloat ? 3 : 1;
    h.formatSize = 16;
    h.channels = static_cast<std::int16_t>(s.channels);
    h.sampleRateHz = static_cast<std::int32_t>(s.sampleRateHz);
    h.bitsPerSample = static_cast<std::int16_t>(s.bitsPerSample);
    h.bytesPerSample = static_cast<std::int16_t>(s.bitsPerSample / 8);
    h.sampleStepBytes = h.bytesPerSample;
    const std::int64_t blockAlign = static_cast<std::int64_t>(s.channels) * h.bytesPerSample;
    h.blockAlign = static_cast<std::int16_t>(blockAlign);
    h.byteRate = static_cast<std::int32_t>(blockAlign * h.sampleRateHz);
    h.dataBytes = s.frames * blockAlign;
    h.dataBytesInFile = h.dataBytes;
    // "RIFF", size, "WAVE", an 8-byte "fmt " head with 16 bytes, an 8-byte "data" head; as
    // much as the record's signed field holds, or, for samples beyond the record, the
    // unsigned 32-bit size at most, as an RF64 states it.
    const std::int64_t maxRiff = h.FitsRecord() ? WaveHeader::kRecordMaxBytes : 0xFFFFFFFF;
    h.riffSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min<std::int64_t>(36 + h.dataBytes, maxRiff)));
    h.formatOffset = 12;
    h.dataOffset = 44;
    h.frames = s.frames;
    h.durationS = h.sampleRateHz > 0 ? static_cast<double>(h.frames) / static_cast<double>(h.sampleRateHz) : 0.0;
    return h;
}
