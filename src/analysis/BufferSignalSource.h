// A signal held in memory: one buffer of doubles per channel (at most two), as the
// window program's record keeps it. Mid is (left + right) / 2, Side (left - right) / 2.
#pragma once

#include "analysis/SignalSource.h"

namespace analysis {

class BufferSignalSource : public SignalSource {
public:
    // left and right hold facts.frames samples each; right may be null for one channel.
    BufferSignalSource(const SignalFacts& facts, const double* left, const double* right);

    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override;

private:
    SignalFacts m_facts;
    const double* m_left;
    const double* m_right;
};

} // namespace analysis
