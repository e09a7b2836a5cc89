/*
 * Holds decoded audio in its stored sample type, as interleaved frames spread over separately
 * mapped chunks, and hands it out as scaled doubles. Room is taken with Reserve; frames then come
 * in through Append, or are written elsewhere and declared with SetHeld. Float samples that are
 * not finite or too large are set to 0 and counted by KeepFinite. m_facts.frames is the number of
 * frames held, as opposed to the room reserved, and Read treats whatever lies outside it as
 * silence. A frame lies within one chunk, so each access is a division by m_chunkFrames and an
 * offset.
 */
#include "source/DecodedSignal.h"

#include "source/ChannelMix.h"
#include "source/SampleRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

// A chunk is one transparent huge page, asked for before its first touch: faulting in
// hundreds of MB 4 KiB at a time costs more than the copy.
constexpr std::size_t kChunkBytes = std::size_t{1} << 21;

// Mapped on its own, aligned to a huge page by trimming a mapping of twice its size, so
// that the address space it takes is its size (an aligned malloc keeps both halves).
unsigned char* NewChunk()
{
    // Twice the size is sure to contain an aligned chunk. A mapping at 0x300000 is aligned up to
    // 0x400000: the 1 MiB before it and the 1 MiB after 0x600000 are given back. A mapping already
    // aligned loses only its second half.
    void* mapped = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (first + kChunkBytes - 1) & ~(std::uintptr_t{kChunkBytes} - 1);
    if (aligned > first)
        (void)munmap(mapped, aligned - first);
    if (const std::uintptr_t tail = first + 2 * kChunkBytes - (aligned + kChunkBytes); tail > 0)
        (void)munmap(reinterpret_cast<void*>(aligned + kChunkBytes), tail);
    auto* chunk = reinterpret_cast<unsigned char*>(aligned);
#ifdef MADV_HUGEPAGE
    (void)madvise(chunk, kChunkBytes, MADV_HUGEPAGE);  // a hint only
#endif
    return chunk;
}

} // namespace

// munmap needs the length, which must stay the size NewChunk leaves mapped.
void DecodedSignal::ChunkFree::operator()(unsigned char* p) const { (void)munmap(p, kChunkBytes); }

DecodedSignal::DecodedSignal(Storage storage, double scale, const SignalFacts& facts)
    : m_storage(storage), m_scale(scale), m_facts(facts)
{
    // The frame count in the given facts is not taken over: nothing is held yet, and this field
    // counts what is.
    m_facts.frames = 0;
    // Rounded down so that no frame straddles two chunks. 16-bit stereo has 4 bytes a frame and
    // gets 524288 frames; three float channels have 12 and get 174762, leaving 8 bytes unused at
    // the end.
    m_chunkFrames = std::max<std::int64_t>(1, static_cast<std::int64_t>(kChunkBytes / FrameBytes()));
}

std::size_t DecodedSignal::BytesPerSample(Storage storage)
{
    switch (storage) {
    case Storage::Int16:
        return 2;
    case Storage::Int32:
    case Storage::Float32:
        return 4;
    case Storage::Float64:
        break;
    }
    return 8;
}

std::size_t DecodedSignal::FrameBytes() const
{
    // At least one channel is counted, or the constructor would divide by zero.
    return BytesPerSample(m_storage) * static_cast<std::size_t>(std::max(1, m_facts.channels));
}

bool DecodedSignal::Reserve(std::int64_t frames)
{
    // frames is the total room wanted, not an addition, and is rounded up to whole chunks: 524289
    // frames of 16-bit stereo need two. Chunks already held stay where they are, so pointers into
    // them survive growth.
    const std::int64_t chunks = (frames + m_chunkFrames - 1) / m_chunkFrames;
    const std::size_t before = m_chunks.size();
    try {
        while (static_cast<std::int64_t>(m_chunks.size()) < chunks) {
            // Owned before the push_back, so the mapping is released if the vector cannot grow and
            // throws.
            Chunk chunk(NewChunk());
            if (chunk == nullptr)
                break;
            m_chunks.push_back(std::move(chunk));
        }
    } catch (const std::bad_alloc&) {
    }
    if (static_cast<std::int64_t>(m_chunks.size()) >= chunks)
        return true;
    m_chunks.resize(before);  // as it was
    return false;
}

std::int64_t DecodedSignal::CapacityFrames() const { return static_cast<std::int64_t>(m_chunks.size()) * m_chunkFrames; }

std::int64_t DecodedSignal::BytesForFrames(std::int64_t frames) const
{
    // The cost in whole chunks: a single frame already takes 2 MiB.
    return (frames + m_chunkFrames - 1) / m_chunkFrames * static_cast<std::int64_t>(kChunkBytes);
}

namespace {

// Returns the float samples among them that were no number, now 0; those too large to
// analyse are 0 too and go to beyond.
template <class T>
std::int64_t ZeroNonFinite(unsigned char* bytes, std::size_t count, std::int64_t& beyond)
{
    std::int64_t nonFinite = 0;
    if constexpr (std::is_floating_point_v<T>) {
        for (std::size_t i = 0; i < count; ++i) {
            T v;
            std::memcpy(&v, bytes + i * sizeof v, sizeof v);
            // Infinity counts as not finite, not as beyond the range. NaN has to be caught by this
            // test, since its comparison with the limit is false.
            const bool finite = std::isfinite(v);
            if (!finite || static_cast<double>(std::fabs(v)) >= kSampleBeyondRange) {
                v = 0;
                std::memcpy(bytes + i * sizeof v, &v, sizeof v);
                ++(finite ? beyond : nonFinite);
            }
        }
    }
    return nonFinite;
}

} // namespace

std::int64_t DecodedSignal::KeepFinite(unsigned char* samples, std::size_t count) const
{
    // count is in samples, not frames. The samples beyond the range are added to the member here,
    // while the non-finite ones are returned for the caller to add. Relaxed order is enough, as
    // only the sum matters.
    std::int64_t beyond = 0;
    std::int64_t nonFinite = 0;
    if (m_storage == Storage::Float32)
        nonFinite = ZeroNonFinite<float>(samples, count, beyond);
    else if (m_storage == Storage::Float64)
        nonFinite = ZeroNonFinite<double>(samples, count, beyond);
    // Parts of a file decoded side by side come here at once.
    if (beyond > 0)
        std::atomic_ref<std::int64_t>(m_beyondRange).fetch_add(beyond, std::memory_order_relaxed);
    return nonFinite;
}

void DecodedSignal::Append(const void* samples, std::size_t frames)
{
    // The caller has reserved the room; more is taken here if not.
    if (!Reserve(m_facts.frames + static_cast<std::int64_t>(frames)))
        throw std::bad_alloc();
    const std::size_t frameBytes = FrameBytes();
    const auto* from = static_cast<const unsigned char*>(samples);
    // The new frames go in behind those held, so m_facts.frames may rise only after the copy. The
    // lambda's first counts from the start of the source, not of the signal.
    m_nonFinite += WriteAt(m_facts.frames, frames, [&](unsigned char* to, std::size_t first, std::size_t n) {
        std::memcpy(to, from + first * frameBytes, n * frameBytes);
    });
    m_facts.frames += static_cast<std::int64_t>(frames);
}

void DecodedSignal::SetHeld(std::int64_t frames, std::int64_t nonFinite)
{
    // frames replaces the count while nonFinite is added to it. Nothing is checked against the
    // reserved room, so the caller must have reserved and written these frames.
    m_facts.frames = frames;
    m_nonFinite += nonFinite;
}

void DecodedSignal::SetFormat(const SignalFacts& facts)
{
    // The count of held frames outlives the new facts. Storage, scale and m_chunkFrames stay as
    // constructed, so the channel count has to stay the same for stored frames to be found.
    const std::int64_t frames = m_facts.frames;
    m_facts = facts;
    m_facts.frames = frames;
}

void DecodedSignal::Truncate(std::int64_t frames)
{
    if (frames >= m_facts.frames)
        return;
    // A negative count empties the signal. Chunks past the new end are unmapped, including any
    // reserved but unused, so pointers into them become invalid.
    m_facts.frames = std::max<std::int64_t>(frames, 0);
    m_chunks.resize(static_cast<std::size_t>((m_facts.frames + m_chunkFrames - 1) / m_chunkFrames));
}

unsigned char* DecodedSignal::At(std::int64_t frame)
{
    // No bounds check: frame must lie in a reserved chunk. In 16-bit stereo, frame 524290 is chunk
    // 1, byte 8.
    return m_chunks[static_cast<std::size_t>(frame / m_chunkFrames)].get() +
           static_cast<std::size_t>(frame % m_chunkFrames) * FrameBytes();
}

const unsigned char* DecodedSignal::At(std::int64_t frame) const
{
    return const_cast<DecodedSignal*>(this)->At(frame);
}

namespace {

template <class T>
double ScaledAt(const unsigned char* p, double scale)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v) * scale;
}

} // namespace

// frame and channel must be in range; Read checks both before calling. With a scale of 1/32768 a
// 16-bit 16384 gives 0.5.
double DecodedSignal::Sample(std::int64_t frame, int channel) const
{
    const unsigned char* p = At(frame) + static_cast<std::size_t>(channel) * BytesPerSample(m_storage);
    switch (m_storage) {
    case Storage::Int16:
        return ScaledAt<std::int16_t>(p, m_scale);
    case Storage::Int32:
        return ScaledAt<std::int32_t>(p, m_scale);
    case Storage::Float32:
        return ScaledAt<float>(p, m_scale);
    case Storage::Float64:
        break;
    }
    return ScaledAt<double>(p, m_scale);
}

namespace {

// One channel's samples of n frames in one chunk into out, scaled: the load's hot loop.
template <class T>
void CopyScaled(const unsigned char* frames, std::size_t channels, std::size_t channel, std::size_t n, double scale,
                double* out)
{
    // Reading through a T pointer needs alignment, which holds because chunks start on a 2 MiB
    // boundary and offsets are whole frames of T.
    const T* in = reinterpret_cast<const T*>(frames) + channel;
    for (std::size_t k = 0; k < n; ++k)
        out[k] = static_cast<double>(in[k * channels]) * scale;
}

} // namespace

void DecodedSignal::CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const
{
    // The frames before the signal and after its end are 0.0; those inside come chunk by chunk.
    const std::int64_t end = start + static_cast<std::int64_t>(count);
    // With 100 frames held, start -10 and count 120 give first 0, last 100, 10 zeros before, 100
    // samples and 10 zeros after. A range wholly outside leaves inside at 0, and the two fills
    // cover all of out.
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, m_facts.frames);
    const std::int64_t last = std::clamp<std::int64_t>(end, 0, m_facts.frames);
    const auto before = static_cast<std::size_t>(std::clamp<std::int64_t>(first - start, 0, static_cast<std::int64_t>(count)));
    const std::size_t inside = last > first ? static_cast<std::size_t>(last - first) : 0;
    std::fill(out, out + before, 0.0);
    std::fill(out + before + inside, out + count, 0.0);
    const auto channels = static_cast<std::size_t>(m_facts.channels);
    const auto c = static_cast<std::size_t>(channel);
    double* to = out + before;
    for (std::int64_t frame = first; frame < last;) {
        // Stops at the chunk's end, since the next chunk lies elsewhere in memory: from frame
        // 524000 of 524288 at most 288 are copied in one go.
        const auto n = static_cast<std::size_t>(std::min(last - frame, m_chunkFrames - frame % m_chunkFrames));
        const unsigned char* from = At(frame);
        switch (m_storage) {
        case Storage::Int16:
            CopyScaled<std::int16_t>(from, channels, c, n, m_scale, to);
            break;
        case Storage::Int32:
            CopyScaled<std::int32_t>(from, channels, c, n, m_scale, to);
            break;
        case Storage::Float32:
            CopyScaled<float>(from, channels, c, n, m_scale, to);
            break;
        case Storage::Float64:
            CopyScaled<double>(from, channels, c, n, m_scale, to);
            break;
        }
        to += n;
        frame += static_cast<std::int64_t>(n);
    }
}

SourceError DecodedSignal::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                                double* out) const
{
    const bool mix = channel.kind != ChannelChoice::Kind::Index;
    // A mix needs two channels, an index must name an existing one; on failure out is left
    // untouched.
    if (mix ? m_facts.channels < 2 : channel.index < 0 || channel.index >= m_facts.channels)
        return SourceError::NoSuchChannel;
    if (!mix) {
        CopyChannel(channel.index, start, count, out);
        return SourceError::None;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t frame = start + static_cast<std::int64_t>(k);
        if (frame < 0 || frame >= m_facts.frames) {
            out[k] = 0.0;
            continue;
        }
        // Mixes use channels 0 and 1 and ignore further ones. Left 0.5 and right 0.25 give mid
        // 0.375 and side 0.125.
        out[k] = analysis::MixSample(channel.kind, Sample(frame, 0), Sample(frame, 1));
    }
    return SourceError::None;
}
