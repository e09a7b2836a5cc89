// A signal source over samples held in the test: one vector per channel.
#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include "source/SignalSource.h"

namespace test {

// Serves test signals out of memory and records how they were read. The constructor derives the
// facts from the vectors, and Read checks requests against those facts. Each Read first updates
// the atomic counters, which are mutable so that const calls, from several threads too, can change
// them.
class VectorSignalSource : public SignalSource {
public:
    VectorSignalSource(std::vector<std::vector<double>> channels, double rateHz, int bits = 16)
        : m_channels(std::move(channels))
    {
        m_facts.channels = static_cast<int>(m_channels.size());
        // The first channel sets the length for all; Read checks positions against it alone, so no
        // other vector may be shorter.
        m_facts.frames = m_channels.empty() ? 0 : static_cast<std::int64_t>(m_channels.front().size());
        m_facts.sampleRateHz = rateHz;
        m_facts.bitsPerSample = bits;
    }

    const SignalFacts& Facts() const override { return m_facts; }

    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override
    {
        reads.fetch_add(1);
        std::size_t seen = largestRead.load();
        // A failed exchange reloads seen, so the loop ends once count is stored or a value as
        // large is there.
        while (count > seen && !largestRead.compare_exchange_weak(seen, count)) {
        }
        // This call is already counted: with 2, two reads pass and the third fails.
        if (failAfterReads >= 0 && reads.load() > failAfterReads)
            return SourceError::ReadError;
        if (channel.kind != ChannelChoice::Kind::Index || channel.index < 0 || channel.index >= m_facts.channels)
            return SourceError::NoSuchChannel;
        const std::vector<double>& x = m_channels[static_cast<std::size_t>(channel.index)];
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t at = start + static_cast<std::int64_t>(i);
            // Start -1 with count 3 gives 0.0, x[0], x[1].
            out[i] = at >= 0 && at < m_facts.frames ? x[static_cast<std::size_t>(at)] : 0.0;
        }
        return SourceError::None;
    }

    mutable std::atomic<int> reads{0};
    mutable std::atomic<std::size_t> largestRead{0};
    int failAfterReads = -1;  // fail every read after this many; -1 never

private:
    std::vector<std::vector<double>> m_channels;
    SignalFacts m_facts;
};

} // namespace test
