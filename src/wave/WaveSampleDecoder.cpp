/*
 * Turns little-endian sample bytes into doubles, using a layout fixed at construction; the methods
 * are const and can be called in any order. DecodeSample holds the rule for one sample: 16-bit
 * values keep their integer range, every other width lands on a scale of about -128 to 128.
 * DecodeFrames splits interleaved frames into left and right, while DecodeChannel follows one
 * channel at a stride its caller gives. Both repeat the 1- and 2-byte rules in their own loops, so
 * a change to either rule must be made in all three.
 */
#include "wave/WaveSampleDecoder.h"

#include <cmath>
#include <cstring>

#include "wave/LittleEndian.h"
#include "wave/NonFiniteSamples.h"

WaveSampleDecoder::WaveSampleDecoder(int nBytesPerSample, int nChannels, bool bFloat, int nStepBytes)
    : m_nBytesPerSample(nBytesPerSample), m_nChannels(nChannels), m_bFloat(bFloat),
      m_nStepBytes(nStepBytes > 0 ? nStepBytes : nBytesPerSample)
{
}

double WaveSampleDecoder::DecodeSample(const unsigned char* p) const
{
    switch (m_nBytesPerSample) {
    case 1:
        return static_cast<double>(static_cast<int>(p[0]) - 128);
    case 2:
        // The bytes are joined unsigned, then reinterpreted as signed: FF FF gives 65535, which
        // becomes -1.
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))));
    default:
        break;
    }
    // Wider samples land on the 8-bit scale the plot uses for every width but 16.
    if (m_bFloat && m_nBytesPerSample == 4) {
        const auto bits = static_cast<std::uint32_t>(LittleEndian32(p));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Widening to double before the multiplication keeps even the largest float from
        // overflowing.
        return std::isfinite(f) ? static_cast<double>(f) * 128.0 : 0.0;  // no number reads as silence
    }
    if (m_bFloat && m_nBytesPerSample == 8) {
        // Starting at the highest byte makes the result independent of the host's byte order.
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | p[i];
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) && std::fabs(d) < kSampleBeyondRange ? d * 128.0 : 0.0;
    }
    std::uint64_t raw = 0;
    for (int i = m_nBytesPerSample - 1; i >= 0; --i)
        raw = (raw << 8) | p[i];
    const int width = 8 * m_nBytesPerSample;
    // At 8 bytes the sign bit is already in place, and a shift by 64 would be undefined. For 3
    // bytes FF FF FF, bit 23 is set, the upper 40 bits are filled and the value is -1.
    if (width < 64 && (raw >> (width - 1)) != 0)
        raw |= ~std::uint64_t{0} << width;  // sign-extend
    const auto value = static_cast<std::int64_t>(raw);
    // Dividing by 256 for each byte beyond the first keeps the fraction: the 24-bit value 4194304
    // becomes 64.0.
    return std::ldexp(static_cast<double>(value), -8 * (m_nBytesPerSample - 1));
}

void WaveSampleDecoder::DecodeFrames(const unsigned char* src, std::size_t nFrames, double* left, double* right) const
{
    // The common layouts get loops of their own; the generic one serves the rest.
    const bool packed = m_nStepBytes == m_nBytesPerSample;
    // A sample in a wider container must miss these loops, since their fixed steps would read its
    // padding as samples. With one channel, right is never touched.
    if (packed && m_nBytesPerSample == 2 && m_nChannels == 1) {
        for (std::size_t f = 0; f < nFrames; ++f, src += 2)
            left[f] = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[0] | (src[1] << 8)));
        return;
    }
    if (packed && m_nBytesPerSample == 2 && m_nChannels == 2) {
        for (std::size_t f = 0; f < nFrames; ++f, src += 4) {
            left[f] = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[0] | (src[1] << 8)));
            right[f] = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[2] | (src[3] << 8)));
        }
        return;
    }
    if (packed && m_nBytesPerSample == 1 && m_nChannels == 1) {
        for (std::size_t f = 0; f < nFrames; ++f)
            left[f] = static_cast<int>(src[f]) - 128;
        return;
    }
    if (packed && m_nBytesPerSample == 1 && m_nChannels == 2) {
        for (std::size_t f = 0; f < nFrames; ++f, src += 2) {
            left[f] = static_cast<int>(src[0]) - 128;
            right[f] = static_cast<int>(src[1]) - 128;
        }
        return;
    }
    // The step spans all channels: six packed 3-byte channels advance 18 bytes, of which offsets 0
    // and 3 are decoded.
    const std::size_t frameBytes = static_cast<std::size_t>(BytesPerFrame());
    for (std::size_t f = 0; f < nFrames; ++f, src += frameBytes) {
        left[f] = DecodeSample(src);
        if (m_nChannels >= 2)
            right[f] = DecodeSample(src + m_nStepBytes);
    }
}

namespace {

// 16-bit samples at a stride the compiler knows, so that the loop vectorises.
template <std::size_t Stride>
void DecodeInt16(const unsigned char* src, std::size_t count, double* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[Stride * i] | (src[Stride * i + 1] << 8)));
}

} // namespace

// The caller selects the channel by where src points; strideBytes alone sets the distance, and the
// stored step and channel count are not consulted.
void WaveSampleDecoder::DecodeChannel(const unsigned char* src, std::size_t count, std::size_t strideBytes,
                                      double* out) const
{
    // Averages read every sample of a file at least once: the common widths decode in
    // loops of their own, the rest sample by sample.
    if (m_nBytesPerSample == 2 && strideBytes == 2) {
        DecodeInt16<2>(src, count, out);
        return;
    }
    // Four bytes fits packed 16-bit stereo as well as mono in 4-byte containers.
    if (m_nBytesPerSample == 2 && strideBytes == 4) {
        DecodeInt16<4>(src, count, out);
        return;
    }
    if (m_nBytesPerSample == 2) {
        for (std::size_t i = 0; i < count; ++i, src += strideBytes)
            out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[0] | (src[1] << 8)));
        return;
    }
    if (m_nBytesPerSample == 1) {
        for (std::size_t i = 0; i < count; ++i, src += strideBytes)
            out[i] = static_cast<int>(src[0]) - 128;
        return;
    }
    for (std::size_t i = 0; i < count; ++i, src += strideBytes)
        out[i] = DecodeSample(src);
}
