// The samples a sound file decodes to, kept as compactly as they came (16- or 32-bit
// integers, floats or doubles, frames interleaved), read as the doubles the WAVE of those
// samples would load as. They are kept in chunks of 2 MiB, so that a stream that states
// no length grows without a copy and holds no more than a chunk beyond its samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // The bytes the store holds for room of frames frames: whole chunks.
    std::int64_t BytesForFrames(std::int64_t frames) const;
    // Appends frames frames of samples, interleaved, of the store's own type.
    void Append(const void* samples, std::size_t frames);
    // The facts of the decoded stream; the frame count stays the store's own.
    void SetFormat(const SignalFacts& facts);
    // Float samples that were no number (NaN, infinities), kept as 0.0.
    std::int64_t NonFiniteSamples() const { return m_nonFinite; }
    // Finite ones too large to analyse, kept as 0.0.
    std::int64_t BeyondRangeSamples() const { return m_beyondRange; }
    // Drops frames beyond frames (a load cut to what the record can hold).
    void Truncate(std::int64_t frames);

    // One channel's samples from frame start on, as loaded, into out (count of them).
    void CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const;

private:
    struct ChunkFree {
        void operator()(unsigned char* p) const;
    };
    using Chunk = std::unique_ptr<unsigned char, ChunkFree>;

    double Sample(std::int64_t frame, int channel) const;
    std::size_t FrameBytes() const;
    // The samples of frame on, in its chunk.
    const unsigned char* At(std::int64_t frame) const;

    Storage m_storage;
    double m_scale;
    SignalFacts m_facts;
    std::int64_t m_chunkFrames = 1;  // whole frames to a chunk
    std::vector<Chunk> m_chunks;
    std::int64_t m_nonFinite = 0;
    std::int64_t m_beyondRange = 0;
};
