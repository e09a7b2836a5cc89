// The samples a sound file decodes to, kept as compactly as they came (16- or 32-bit
// integers, floats or doubles, frames interleaved), read as the doubles the WAVE of those
// samples would load as. They are kept in chunks of 2 MiB, so that a stream that states
// no length grows without a copy and holds no more than a chunk beyond its samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/SignalSource.h"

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

    // Writes frames frames from frame on into room reserved before, straight into the
    // chunks: fill(to, first, n) puts frames first .. first + n - 1 of them, interleaved in
    // the store's type, at to. Float samples that are no number are kept as 0.0; returns
    // how many. Threads may write parts apart at once; the frames held stay as they were.
    template <class Fill>
    std::int64_t WriteAt(std::int64_t frame, std::size_t frames, Fill fill);
    // The frames held once they are written in place, and the samples among them that were no number.
    void SetHeld(std::int64_t frames, std::int64_t nonFinite);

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
    unsigned char* At(std::int64_t frame);
    // Float samples among count that are no number set to 0.0; returns how many.
    std::int64_t KeepFinite(unsigned char* samples, std::size_t count) const;

    Storage m_storage;
    double m_scale;
    SignalFacts m_facts;
    std::int64_t m_chunkFrames = 1;  // whole frames to a chunk
    std::vector<Chunk> m_chunks;
    std::int64_t m_nonFinite = 0;
    mutable std::int64_t m_beyondRange = 0;  // counted by KeepFinite, from the parts' threads too
};

template <class Fill>
std::int64_t DecodedSignal::WriteAt(std::int64_t frame, std::size_t frames, Fill fill)
{
    std::int64_t nonFinite = 0;
    for (std::size_t first = 0; first < frames;) {
        const std::int64_t inChunk = frame % m_chunkFrames;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(m_chunkFrames - inChunk, static_cast<std::int64_t>(frames - first)));
        unsigned char* to = At(frame);
        fill(to, first, n);
        nonFinite += KeepFinite(to, n * static_cast<std::size_t>(m_facts.channels));
        first += n;
        frame += static_cast<std::int64_t>(n);
    }
    return nonFinite;
}
