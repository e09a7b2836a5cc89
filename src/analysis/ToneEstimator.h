// The strongest tones of one analysed frame: frequency, amplitude and phase of each, read
// far closer than the nearest bin or a parabola through three bins can. The spectrum's
// local maxima give the starting points; a weighted least-squares fit of sinusoids (the
// window as the weights, a constant included) refines all tones together.
#pragma once

#include <vector>

namespace analysis {
struct Frame;
}

struct ToneEstimate {
    double frequencyHz = 0.0;
    double amplitude = 0.0;      // peak, in sample units
    double levelDbfs = 0.0;      // the amplitude against the full scale
    double phaseRad = 0.0;       // of the cosine at the frame's first sample, -pi..pi
    int bin = 0;                 // the spectrum's local maximum the tone was found at
    double binFrequencyHz = 0.0;
    double binLevelDbfs = 0.0;   // the spectrum's level at that bin, as the plot shows it
};

// One frame as the view analyses it. All arrays hold ToneEstimator::kFrameLength values.
struct ToneFrame {
    const double* samples = nullptr;   // unwindowed; zeros past sampleCount
    int sampleCount = 0;               // how many samples are the signal's own
    const double* window = nullptr;    // the window's coefficients
    const double* spectrum = nullptr;  // FFT magnitudes of the windowed frame
    double sampleRateHz = 0.0;
    double fullScale = 1.0;            // the amplitude that reads 0 dBFS
};

class ToneEstimator {
public:
    static constexpr int kFrameLength = 256;

    // The count strongest tones, strongest first. Fewer when the spectrum has fewer local
    // maxima from bin 1 to kFrameLength / 2 (none for silence), or when the real
    // samples are too few to fit more; empty for a frame that is not usable.
    static std::vector<ToneEstimate> Estimate(const ToneFrame& frame, int count);
    // The same for a frame of kFrameLength samples under window (its coefficients): the
    // spectrum is the frame's own. Empty for a frame of another length.
    static std::vector<ToneEstimate> Estimate(const analysis::Frame& frame, const std::vector<double>& window, int count);
};
