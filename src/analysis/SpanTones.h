// The tones of a span: each of its frames fitted by the tone readout, and each tone's
// median frequency and level over the frames with their spread.
#pragma once

#include <cstdint>
#include <vector>

#include "source/SignalSource.h"
#include "analysis/WorkError.h"

namespace analysis {

struct SpanTonesRequest {
    std::int64_t start = 0;
    std::int64_t count = 0;      // samples of the span
    std::vector<double> window;  // the frames' window: its size is the frame length
    double overlap = 0.5;        // of consecutive frames, 0 <= overlap < 1
    ChannelChoice channel;
    double fullScale = 1.0;
    double quantum = 0.0;
    int tones = 1;               // the most listed
};

struct SpanTone {
    double frequencyHz = 0.0;        // the median over the frames it was found in
    double frequencySpreadHz = 0.0;  // 1.4826 x the median absolute deviation (a robust sigma)
    double levelDbfs = 0.0;
    double levelSpreadDb = 0.0;
    double snrDb = 0.0;              // the median
    std::int64_t frames = 0;         // how many frames it was found in
};

struct SpanTonesResult {
    SourceError error = SourceError::None;
    WorkError failure = WorkError::None;  // a worker's failure of another kind (OutOfMemory, Failed)
    std::int64_t frames = 0;  // frames fitted
    std::vector<SpanTone> tones;  // found in at least half the frames, strongest first
};

SpanTonesResult TonesOverSpan(const SignalSource& source, const SpanTonesRequest& request);

} // namespace analysis
