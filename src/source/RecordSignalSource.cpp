/*
 * Serves reads from two borrowed buffers of doubles, zeroing the output first and then writing
 * only the part of the request that the signal covers.
 */
#include "source/RecordSignalSource.h"

#include <algorithm>

#include "source/ChannelMix.h"
#include "source/SourceSpan.h"

RecordSignalSource::RecordSignalSource(const double* left, const double* right, const SignalFacts& facts)
    : m_pLeft(left), m_pRight(right), m_facts(facts)
{
}

SourceError RecordSignalSource::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                                     double* out) const
{
    const bool isIndex = channel.kind == ChannelChoice::Kind::Index;
    // Index 1 of a mono signal is refused here, before out is touched, though a mix still reads
    // the right buffer.
    if (isIndex && (channel.index < 0 || channel.index > 1 || channel.index >= m_facts.channels))
        return SourceError::NoSuchChannel;
    std::fill(out, out + count, 0.0);
    if (m_pLeft == nullptr || m_pRight == nullptr)
        return SourceError::None;  // before a load the record holds no sample
    // With 100 frames, start 90 and count 30, ten samples are copied and the other twenty keep the
    // 0.0 filled in above.
    const analysis::SourceSpan span = analysis::SpanInside(m_facts.frames, start, count);
    const double* left = m_pLeft + span.first;
    const double* right = m_pRight + span.first;
    double* to = out + span.offset;
    for (std::size_t i = 0; i < span.length; ++i)
        to[i] = isIndex ? (channel.index == 0 ? left[i] : right[i])
                        : analysis::MixSample(channel.kind, left[i], right[i]);
    return SourceError::None;
}
