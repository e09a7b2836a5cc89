/*
 * Holds decoded samples in one of two shapes and reads either back as scaled doubles: interleaved
 * in the vector matching the storage type and scaled at each read, or scaled on arrival into
 * separate left and right buffers. HoldsRecord() picks the shape at each call, so the keep flag
 * and channel count must be settled before the first Reserve. Append writes behind the frames
 * already held and advances m_facts.frames, the count that bounds Read and CopyChannel. The
 * record's buffers do not grow by themselves, so there Append relies on an earlier Reserve;
 * TakeRecord finally gives them away.
 */
#include "decode/DecodedSignal.h"

#include "analysis/ChannelMix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

DecodedSignal::DecodedSignal(Storage storage, double scale, const SignalFacts& facts)
    : m_storage(storage), m_scale(scale), m_facts(facts)
{
    // The facts passed in may carry a stated length; the store counts only what it holds, and
    // Append uses this count as its write position.
    m_facts.frames = 0;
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

namespace {

// Large stores ask for transparent huge pages before their first touch, as the record's
// buffers do: faulting in hundreds of MB 4 KiB at a time costs more than the copy.
void AskForHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Only whole 2 MiB pages inside the block are advised: the start rounds up and the end rounds
    // down. A block of 0x500000 bytes at 0x201000 ends at 0x701000, which gives begin 0x400000 and
    // end 0x600000, so one huge page. A block that spans none gives end <= begin and is left
    // alone.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#else
    (void)data;
    (void)bytes;
#endif
}

template <class T>
bool ReserveSamples(std::vector<T>& v, std::size_t samples)
{
    // Taken before reserve, because growing a vector that holds samples copies them and so touches
    // the new pages; the advice is meant to come before the first touch.
    const bool fresh = v.empty();
    try {
        // A reserve that throws leaves the vector unchanged, so false means the samples held are
        // still intact. length_error covers a count beyond what the vector can ever hold.
        v.reserve(samples);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    if (fresh)
        AskForHugePages(v.data(), v.capacity() * sizeof(T));
    return true;
}

template <class T>
void AppendSamples(std::vector<T>& v, const void* samples, std::size_t count)
{
    // The old size is where the new samples go, and resize may move the data, so the destination
    // is computed after it. Without enough reserved room the resize allocates and can throw.
    const std::size_t old = v.size();
    v.resize(old + count);
    std::memcpy(v.data() + old, samples, count * sizeof(T));
}

} // namespace

// The record's buffers, and two threads that map their pages in ahead of the decode: the
// first touch of gigabytes of fresh pages would otherwise fall on the decoding thread.
// MADV_POPULATE_WRITE leaves what is written meanwhile as it is.
struct DecodedSignal::RecordStore {
    SampleBuffers buffers;
    std::thread populate[2];  // one a buffer

    void Populate(std::size_t frames)
    {
#ifdef MADV_POPULATE_WRITE
        // The addresses are copied into the threads, which therefore need the buffers to stay
        // allocated until Finish has joined them. Each thread rounds its range inward to whole
        // pages, so memory beside the buffer is not touched.
        double* both[2] = {buffers.Left(), buffers.Right()};
        for (int b = 0; b < 2; ++b) {
            try {
                populate[b] = std::thread([p = both[b], frames] {
                    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
                    const auto first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
                    const auto end = reinterpret_cast<std::uintptr_t>(p + frames) & ~(page - 1);
                    if (end > first)
                        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);  // a hint only
                });
            } catch (const std::exception&) {
                // no thread to be had: the decode maps the pages in itself
            }
        }
#else
        (void)frames;
#endif
    }
    void Finish()
    {
        // Safe to repeat: a thread that never started or is already joined is not joinable and is
        // skipped.
        for (std::thread& t : populate)
            if (t.joinable())
                t.join();
    }
};

void DecodedSignal::RecordStoreEnd::operator()(RecordStore* store) const
{
    // The join must come before the delete: destroying a joinable std::thread ends the process,
    // and a running one would still be working on the freed buffer. This runs whenever a record is
    // replaced, reset or destroyed with its signal.
    store->Finish();
    delete store;
}

std::int64_t DecodedSignal::BytesPerFrame() const
{
    // Both buffers are counted for one channel too, so a record frame takes 16 bytes whether mono
    // or stereo. Interleaved, six channels of Int16 take 6 * 2 = 12.
    if (HoldsRecord())
        return 2 * static_cast<std::int64_t>(sizeof(double));
    return static_cast<std::int64_t>(m_facts.channels) * static_cast<std::int64_t>(BytesPerSample(m_storage));
}

std::unique_ptr<SampleBuffers> DecodedSignal::TakeRecord()
{
    if (!HoldsRecord() || m_record == nullptr)
        return nullptr;
    // The threads still use the buffers' addresses, so they are joined before ownership moves to
    // the caller, who may free the memory at once.
    m_record->Finish();
    auto buffers = std::make_unique<SampleBuffers>(std::move(m_record->buffers));
    m_record.reset();
    // With the capacity left as it was, the next Reserve would report room while m_record is null,
    // and Append would write through it.
    m_recordCapacity = 0;
    m_facts.frames = 0;
    return buffers;
}

bool DecodedSignal::Reserve(std::int64_t frames)
{
    if (HoldsRecord()) {
        if (frames <= m_recordCapacity)
            return true;
        // Zero-filled and untouched beyond what is decoded: capacity costs no resident memory.
        std::unique_ptr<RecordStore, RecordStoreEnd> grown;
        // The new record is built completely beside the old one; each failure returns before
        // m_record or its capacity is changed, so the samples held survive.
        try {
            grown.reset(new RecordStore);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!grown->buffers.Allocate(static_cast<std::size_t>(frames)))
            return false;
        if (m_record != nullptr && m_facts.frames > 0) {
            m_record->Finish();
            const auto n = static_cast<std::size_t>(m_facts.frames) * sizeof(double);
            std::memcpy(grown->buffers.Left(), m_record->buffers.Left(), n);
            std::memcpy(grown->buffers.Right(), m_record->buffers.Right(), n);
        }
        // Started only once nothing more can fail. The move below hands over just the pointer, so
        // the addresses the threads hold stay valid, and it joins and frees the old record.
        grown->Populate(static_cast<std::size_t>(frames));
        m_record = std::move(grown);
        m_recordCapacity = frames;
        return true;
    }
    // The total for the whole signal, not an addition to what is held: 1000 frames of 6 channels
    // ask for 6000 samples.
    const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_facts.channels);
    switch (m_storage) {
    case Storage::Int16:
        return ReserveSamples(m_int16, samples);
    case Storage::Int32:
        return ReserveSamples(m_int32, samples);
    case Storage::Float32:
        return ReserveSamples(m_float32, samples);
    case Storage::Float64:
        break;
    }
    return ReserveSamples(m_float64, samples);
}

namespace {

// Frames of interleaved samples into the record's buffers from frame at on, scaled as
// CopyChannel scales them.
template <class T>
void AppendScaled(const void* samples, std::size_t frames, int channels, double scale, double* left, double* right)
{
    // The samples are read through a T pointer, so they must be aligned for T. With a scale of
    // 2^-24 an Int32 sample of 2^30 is stored as 64.0. For one channel the right buffer is not
    // written.
    const T* in = static_cast<const T*>(samples);
    const auto n = static_cast<std::size_t>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        left[f] = static_cast<double>(in[f * n]) * scale;
        if (channels >= 2)
            right[f] = static_cast<double>(in[f * n + 1]) * scale;
    }
}

} // namespace

std::int64_t DecodedSignal::CapacityFrames() const
{
    if (HoldsRecord())
        return m_recordCapacity;
    std::size_t capacity = 0;
    switch (m_storage) {
    case Storage::Int16:
        capacity = m_int16.capacity();
        break;
    case Storage::Int32:
        capacity = m_int32.capacity();
        break;
    case Storage::Float32:
        capacity = m_float32.capacity();
        break;
    case Storage::Float64:
        capacity = m_float64.capacity();
        break;
    }
    // The division needs at least one channel and drops a partial frame: room for 1001 samples in
    // stereo is 500 frames.
    return static_cast<std::int64_t>(capacity / static_cast<std::size_t>(m_facts.channels));
}

void DecodedSignal::Append(const void* samples, std::size_t frames)
{
    if (HoldsRecord()) {
        // No capacity check is made here: the frames held plus the new ones must fit what Reserve
        // last granted.
        const auto at = static_cast<std::size_t>(m_facts.frames);
        double* left = m_record->buffers.Left() + at;
        double* right = m_record->buffers.Right() + at;
        switch (m_storage) {
        case Storage::Int16:
            AppendScaled<std::int16_t>(samples, frames, m_facts.channels, m_scale, left, right);
            break;
        case Storage::Int32:
            AppendScaled<std::int32_t>(samples, frames, m_facts.channels, m_scale, left, right);
            break;
        case Storage::Float32:
            AppendScaled<float>(samples, frames, m_facts.channels, m_scale, left, right);
            break;
        case Storage::Float64:
            AppendScaled<double>(samples, frames, m_facts.channels, m_scale, left, right);
            break;
        }
        m_facts.frames += static_cast<std::int64_t>(frames);
        return;
    }
    const std::size_t count = frames * static_cast<std::size_t>(m_facts.channels);
    switch (m_storage) {
    case Storage::Int16:
        AppendSamples(m_int16, samples, count);
        break;
    case Storage::Int32:
        AppendSamples(m_int32, samples, count);
        break;
    case Storage::Float32:
        AppendSamples(m_float32, samples, count);
        break;
    case Storage::Float64:
        AppendSamples(m_float64, samples, count);
        break;
    }
    m_facts.frames += static_cast<std::int64_t>(frames);
}

void DecodedSignal::SetFormat(const SignalFacts& facts)
{
    // Only the description changes; storage, scale and samples stay. With samples held the channel
    // count must match theirs, since it is the stride of every interleaved read and also decides
    // HoldsRecord().
    const std::int64_t frames = m_facts.frames;
    m_facts = facts;
    m_facts.frames = frames;
}

void DecodedSignal::Truncate(std::int64_t frames)
{
    if (frames >= m_facts.frames)
        return;
    if (HoldsRecord()) {
        // The samples past the end go back to zero, as the record's buffers beyond the signal are.
        const auto from = static_cast<std::size_t>(frames);
        const auto n = static_cast<std::size_t>(m_facts.frames) - from;
        std::fill(m_record->buffers.Left() + from, m_record->buffers.Left() + from + n, 0.0);
        std::fill(m_record->buffers.Right() + from, m_record->buffers.Right() + from + n, 0.0);
        m_facts.frames = frames;
        return;
    }
    // The vector in use shrinks to whole frames and the others stay empty. Shrinking keeps the
    // capacity, so the room can be filled again without a new Reserve.
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_facts.channels);
    m_int16.resize(m_storage == Storage::Int16 ? count : 0);
    m_int32.resize(m_storage == Storage::Int32 ? count : 0);
    m_float32.resize(m_storage == Storage::Float32 ? count : 0);
    m_float64.resize(m_storage == Storage::Float64 ? count : 0);
    m_facts.frames = frames;
}

double DecodedSignal::Sample(std::int64_t frame, int channel) const
{
    // The record's samples were scaled in Append, so m_scale must not be applied a second time.
    // Neither shape checks the frame or channel here; Read does that before it calls.
    if (HoldsRecord())
        return (channel == 0 ? m_record->buffers.Left() : m_record->buffers.Right())[frame];
    const std::size_t i = static_cast<std::size_t>(frame) * static_cast<std::size_t>(m_facts.channels) +
                          static_cast<std::size_t>(channel);
    switch (m_storage) {
    case Storage::Int16:
        return static_cast<double>(m_int16[i]) * m_scale;
    case Storage::Int32:
        return static_cast<double>(m_int32[i]) * m_scale;
    case Storage::Float32:
        return static_cast<double>(m_float32[i]) * m_scale;
    case Storage::Float64:
        break;
    }
    return m_float64[i] * m_scale;
}

namespace {

// One channel's samples of [first, first + n) into out, scaled: the load's hot loop.
template <class T>
void CopyScaled(const std::vector<T>& samples, std::size_t channels, std::size_t channel, std::size_t first,
                std::size_t n, double scale, double* out)
{
    // Starts at the channel's first wanted sample and steps one frame at a time: for channel 1 of
    // 2 from frame 10 on, the indices are 21, 23, 25.
    const T* in = samples.data() + first * channels + channel;
    for (std::size_t k = 0; k < n; ++k)
        out[k] = static_cast<double>(in[k * channels]) * scale;
}

} // namespace

void DecodedSignal::CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const
{
    // The frames before the signal and after its end are 0.0; those inside come in one loop.
    const std::int64_t end = start + static_cast<std::int64_t>(count);
    // Both ends are clamped to the signal, which splits out into zeros, samples and zeros. With 5
    // frames held, start -3 and count 10 give first 0, last 5, before 3 and inside 5, so two zeros
    // follow. A range wholly outside the signal has inside 0 and is filled with zeros.
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, m_facts.frames);
    const std::int64_t last = std::clamp<std::int64_t>(end, 0, m_facts.frames);
    const auto before = static_cast<std::size_t>(std::clamp<std::int64_t>(first - start, 0, static_cast<std::int64_t>(count)));
    const std::size_t inside = last > first ? static_cast<std::size_t>(last - first) : 0;
    std::fill(out, out + before, 0.0);
    std::fill(out + before + inside, out + count, 0.0);
    const auto channels = static_cast<std::size_t>(m_facts.channels);
    const auto c = static_cast<std::size_t>(channel);
    const auto f = static_cast<std::size_t>(first);
    if (HoldsRecord()) {
        if (inside > 0)
            std::memcpy(out + before, (channel == 0 ? m_record->buffers.Left() : m_record->buffers.Right()) + f,
                        inside * sizeof(double));
        return;
    }
    switch (m_storage) {
    case Storage::Int16:
        CopyScaled(m_int16, channels, c, f, inside, m_scale, out + before);
        break;
    case Storage::Int32:
        CopyScaled(m_int32, channels, c, f, inside, m_scale, out + before);
        break;
    case Storage::Float32:
        CopyScaled(m_float32, channels, c, f, inside, m_scale, out + before);
        break;
    case Storage::Float64:
        CopyScaled(m_float64, channels, c, f, inside, m_scale, out + before);
        break;
    }
}

SourceError DecodedSignal::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                                double* out) const
{
    const bool mix = channel.kind != ChannelChoice::Kind::Index;
    // Checked before out is touched, so a refused read leaves it as it was. A mix needs two
    // channels, while an index must lie in 0 .. channels - 1.
    if (mix ? m_facts.channels < 2 : channel.index < 0 || channel.index >= m_facts.channels)
        return SourceError::NoSuchChannel;
    if (!mix) {
        CopyChannel(channel.index, start, count, out);
        return SourceError::None;
    }
    // A mix combines channels 0 and 1 at the loaded scale, and further channels do not enter it.
    // Frames outside the signal are 0.0, as in CopyChannel.
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t frame = start + static_cast<std::int64_t>(k);
        if (frame < 0 || frame >= m_facts.frames) {
            out[k] = 0.0;
            continue;
        }
        out[k] = analysis::MixSample(channel.kind, Sample(frame, 0), Sample(frame, 1));
    }
    return SourceError::None;
}
