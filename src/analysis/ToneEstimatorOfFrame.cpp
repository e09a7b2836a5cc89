// The estimator's entry for the analysis values: a frame and its window's table.
#include "analysis/Frame.h"
#include "analysis/Spectrum.h"
#include "analysis/ToneEstimator.h"

std::vector<ToneEstimate> ToneEstimator::Estimate(const analysis::Frame& frame, const std::vector<double>& window,
                                                  int count, double quantum)
{
    // The pointers passed on carry no sizes, so the window must match the samples one for one; a
    // frame of 15 samples gives an empty list before any transform is run.
    if (frame.Length() < kMinLength || frame.Length() > kMaxLength || window.size() != frame.samples.size())
        return {};
    const analysis::Spectrum spectrum = analysis::SpectrumOf(frame, window);
    ToneFrame tones;
    tones.samples = frame.samples.data();
    tones.sampleCount = frame.realCount;
    tones.window = window.data();
    // Only borrowed, like the samples and the window: spectrum has to stay alive until the other
    // overload returns.
    tones.spectrum = spectrum.magnitudes.data();
    tones.sampleRateHz = frame.sampleRateHz;
    tones.fullScale = frame.fullScale;
    tones.length = frame.Length();
    tones.quantum = quantum;
    return Estimate(tones, count);
}
