// The window program's record as a signal source: its two buffers of frames samples each,
// the right one 0.0 for a mono signal. It borrows them, so it is valid while the record
// keeps them (until the next load).
#pragma once

#include "source/SignalSource.h"

class RecordSignalSource final : public SignalSource {
public:
    // left and right hold facts.frames samples each, or are null before a load.
    RecordSignalSource(const double* left, const double* right, const SignalFacts& facts);

    const SignalFacts& Facts() const override { return m_facts; }
    // Channels 0 and 1 (1 only for two channels or more: the record keeps no others),
    // and their mid and side.
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                     double* out) const override;

private:
    const double* m_pLeft;
    const double* m_pRight;
    SignalFacts m_facts;
};
