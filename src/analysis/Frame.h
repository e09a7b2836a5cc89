// One frame of a signal: the samples of one channel from a start frame on, zeros where
// the signal holds none, with what the analysis of it needs to know of the signal.
#pragma once

#include <cstdint>
#include <vector>

#include "source/SignalSource.h"

namespace analysis {

struct Frame {
    std::vector<double> samples;  // length samples, unwindowed
    std::int64_t start = 0;       // the signal's frame of samples[0]
    int realCount = 0;            // how many of them are the signal's own
    double sampleRateHz = 0.0;
    double fullScale = 1.0;       // the amplitude that reads 0 dBFS

    int Length() const { return static_cast<int>(samples.size()); }
};

// The first frame analysed at percent of a signal of frames frames: percent of the way
// in, but no later than the frame fits before the end, and never before the first.
std::int64_t FrameStart(std::int64_t frames, std::int64_t percent, int length);

struct FrameRead {
    Frame frame;
    SourceError error = SourceError::None;
};

// length samples of channel from start; on an error the frame holds zeros.
FrameRead ReadFrame(const SignalSource& source, const ChannelChoice& channel, std::int64_t start, int length);

} // namespace analysis
