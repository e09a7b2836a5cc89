// The analysis's front door: one function per product, each of a signal source and an
// AnalysisRequest, with the rules on the signal (full scale, rounding step, dB
// conventions: SampleFullScale.h, SampleQuantum.h) applied here once for every caller.
#pragma once

#include <vector>

#include "analysis/AnalysisRequest.h"
#include "analysis/DistortionMeasurement.h"
#include "analysis/Frame.h"
#include "source/SignalSource.h"
#include "analysis/WelchAverage.h"
#include "analysis/ToneEstimator.h"

namespace analysis {

// The frame the request analyses (its length, at the percentage or the sample), with
// the source's rate and full scale.
FrameRead FrameOf(const SignalSource& source, const AnalysisRequest& request);

struct TonesResult {
    SourceError error = SourceError::None;
    std::vector<ToneEstimate> tones;  // strongest first
};
// The count strongest tones of the frame; the samples' rounding is no tone.
TonesResult TonesOf(const SignalSource& source, const AnalysisRequest& request, int count);

// The distortion figures of the frame (weighed by its window) or of the span.
DistortionResult DistortionOf(const SignalSource& source, const AnalysisRequest& request);

// The one-sided spectrum of the frame, or the average of the span's frames.
AveragedSpectrum SpanAverageOf(const SignalSource& source, const AnalysisRequest& request,
                               AverageProgress* progress = nullptr);

} // namespace analysis
