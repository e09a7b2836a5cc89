// The samples a sound file decodes to, kept as compactly as they came (16- or 32-bit
// integers, floats or doubles, frames interleaved), read as the doubles the WAVE of those
// samples would load as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/SignalSource.h"

class DecodedSignal : public SignalSource {
public:
    // How the decoder's samples are kept, and what one loaded sample is worth in them.
    enum class Storage { Int16, Int32, Float32, Float64 };

    DecodedSignal(Storage storage, double scale, const SignalFacts& facts);

    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                     double* out) const override;

    Storage GetStorage() const { return m_storage; }
    static std::size_t BytesPerSample(Storage storage);

    // Room for frames in all; false when it cannot be had (the store stays as it was).
    bool Reserve(std::int64_t frames);
    std::int64_t CapacityFrames() const;
    // Appends frames frames of samples, interleaved, of the store's own type.
    void Append(const void* samples, std::size_t frames);
    // The facts of the decoded stream; the frame count stays the store's own.
    void SetFormat(const SignalFacts& facts);
    // Float samples that were no number (NaN, infinities), kept as 0.0.
    std::int64_t NonFiniteSamples() const { return m_nonFinite; }
    // Drops frames beyond frames (a load cut to what the record can hold).
    void Truncate(std::int64_t frames);

    // One channel's samples from frame start on, as loaded, into out (count of them).
    void CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const;

private:
    double Sample(std::int64_t frame, int channel) const;

    Storage m_storage;
    double m_scale;
    SignalFacts m_facts;
    std::vector<std::int16_t> m_int16;
    std::vector<std::int32_t> m_int32;
    std::vector<float> m_float32;
    std::vector<double> m_float64;
    std::int64_t m_nonFinite = 0;
};
