/*
 * Serves any stretch of a signal from the caller's channel buffers: Read first refuses a channel
 * the buffers cannot give, then fills the whole output, with zeros wherever the stretch leaves the
 * signal.
 */
#include "analysis/BufferSignalSource.h"

#include <algorithm>

namespace analysis {

// Only the pointers are kept, so both buffers must outlive this object.
BufferSignalSource::BufferSignalSource(const SignalFacts& facts, const double* left, const double* right)
    : m_facts(facts), m_left(left), m_right(right)
{
}

SourceError BufferSignalSource::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                                     double* out) const
{
    const bool stereo = m_right != nullptr && m_facts.channels >= 2;
    // A channel count of 0 is treated as 1, so index 0 is still accepted.
    if (channel.kind == ChannelChoice::Kind::Index && (channel.index < 0 || channel.index >= std::max(1, m_facts.channels)))
        return SourceError::NoSuchChannel;
    if (channel.kind != ChannelChoice::Kind::Index && !stereo)
        return SourceError::NoSuchChannel;
    if (channel.kind == ChannelChoice::Kind::Index && channel.index == 1 && !stereo)
        return SourceError::NoSuchChannel;
    for (std::size_t i = 0; i < count; ++i) {
        // start may be negative: with start -2 and count 4, out gets two zeros, then samples 0 and
        // 1.
        const std::int64_t at = start + static_cast<std::int64_t>(i);
        if (at < 0 || at >= m_facts.frames || m_left == nullptr) {
            out[i] = 0.0;
            continue;
        }
        const double l = m_left[at];
        switch (channel.kind) {
        case ChannelChoice::Kind::Index:
            out[i] = channel.index == 0 ? l : m_right[at];
            break;
        case ChannelChoice::Kind::Mid:
            out[i] = (l + m_right[at]) * 0.5;
            break;
        case ChannelChoice::Kind::Side:
            out[i] = (l - m_right[at]) * 0.5;
            break;
        }
    }
    return SourceError::None;
}

} // namespace analysis
