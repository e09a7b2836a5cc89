#include "decode/DecodedSignal.h"

#include "analysis/ChannelMix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include <sys/mman.h>

DecodedSignal::DecodedSignal(Storage storage, double scale, const SignalFacts& facts)
    : m_storage(storage), m_scale(scale), m_facts(facts)
{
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
    const bool fresh = v.empty();
    try {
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

// Returns the float samples among them that were no number, now 0.
template <class T>
std::int64_t AppendSamples(std::vector<T>& v, const void* samples, std::size_t count)
{
    const std::size_t old = v.size();
    v.resize(old + count);
    T* to = v.data() + old;
    std::memcpy(to, samples, count * sizeof(T));
    std::int64_t nonFinite = 0;
    if constexpr (std::is_floating_point_v<T>) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!std::isfinite(to[i])) {
                to[i] = 0;
                ++nonFinite;
            }
        }
    }
    return nonFinite;
}

} // namespace

bool DecodedSignal::Reserve(std::int64_t frames)
{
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

std::int64_t DecodedSignal::CapacityFrames() const
{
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
    return static_cast<std::int64_t>(capacity / static_cast<std::size_t>(m_facts.channels));
}

void DecodedSignal::Append(const void* samples, std::size_t frames)
{
    const std::size_t count = frames * static_cast<std::size_t>(m_facts.channels);
    switch (m_storage) {
    case Storage::Int16:
        m_nonFinite += AppendSamples(m_int16, samples, count);
        break;
    case Storage::Int32:
        m_nonFinite += AppendSamples(m_int32, samples, count);
        break;
    case Storage::Float32:
        m_nonFinite += AppendSamples(m_float32, samples, count);
        break;
    case Storage::Float64:
        m_nonFinite += AppendSamples(m_float64, samples, count);
        break;
    }
    m_facts.frames += static_cast<std::int64_t>(frames);
}

void DecodedSignal::SetFormat(const SignalFacts& facts)
{
    const std::int64_t frames = m_facts.frames;
    m_facts = facts;
    m_facts.frames = frames;
}

void DecodedSignal::Truncate(std::int64_t frames)
{
    if (frames >= m_facts.frames)
        return;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_facts.channels);
    m_int16.resize(m_storage == Storage::Int16 ? count : 0);
    m_int32.resize(m_storage == Storage::Int32 ? count : 0);
    m_float32.resize(m_storage == Storage::Float32 ? count : 0);
    m_float64.resize(m_storage == Storage::Float64 ? count : 0);
    m_facts.frames = frames;
}

double DecodedSignal::Sample(std::int64_t frame, int channel) const
{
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
    const T* in = samples.data() + first * channels + channel;
    for (std::size_t k = 0; k < n; ++k)
        out[k] = static_cast<double>(in[k * channels]) * scale;
}

} // namespace

void DecodedSignal::CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const
{
    // The frames before the signal and after its end are 0.0; those inside come in one loop.
    const std::int64_t end = start + static_cast<std::int64_t>(count);
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, m_facts.frames);
    const std::int64_t last = std::clamp<std::int64_t>(end, 0, m_facts.frames);
    const auto before = static_cast<std::size_t>(std::clamp<std::int64_t>(first - start, 0, static_cast<std::int64_t>(count)));
    const std::size_t inside = last > first ? static_cast<std::size_t>(last - first) : 0;
    std::fill(out, out + before, 0.0);
    std::fill(out + before + inside, out + count, 0.0);
    const auto channels = static_cast<std::size_t>(m_facts.channels);
    const auto c = static_cast<std::size_t>(channel);
    const auto f = static_cast<std::size_t>(first);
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
        out[k] = analysis::MixSample(channel.kind, Sample(frame, 0), Sample(frame, 1));
    }
    return SourceError::None;
}
