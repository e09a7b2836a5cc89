/*
 * Builds from a signal's facts the header that a plain WAVE with 44 bytes before its data would
 * carry, keeping the sizes within signed 32 bits.
 */
#include "decode/DecodedWaveHeader.h"

#include <algorithm>
#include <limits>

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
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();
    // The cap is in whole frames, so the data never ends inside one: 24-bit stereo has a
    // blockAlign of 6 and holds at most 357913941 frames, or 2147483646 bytes. A blockAlign of 0
    // skips the division.
    const std::int64_t frames = blockAlign > 0 && s.frames > kMaxBytes / blockAlign ? kMaxBytes / blockAlign : s.frames;
    h.dataBytes = static_cast<std::int32_t>(frames * blockAlign);
    h.dataBytesInFile = h.dataBytes;
    // "RIFF", size, "WAVE", an 8-byte "fmt " head with 16 bytes, an 8-byte "data" head.
    h.riffSize = static_cast<std::int32_t>(std::min<std::int64_t>(36 + static_cast<std::int64_t>(h.dataBytes), kMaxBytes));
    h.formatOffset = 12;
    h.dataOffset = 44;
    h.frames = static_cast<std::int32_t>(frames);
    // A rate of 0 gives a duration of 0 instead of a division by zero.
    h.durationS = h.sampleRateHz > 0 ? static_cast<double>(h.frames) / static_cast<double>(h.sampleRateHz) : 0.0;
    return h;
}
