// The strongest tones of one analysed frame: frequency, amplitude and phase of each, read
// far closer than the nearest bin or a parabola through three bins can, and how far each
// stands above the frame's noise near it. The spectrum's local maxima give the starting
// points; a weighted least-squares fit of sinusoids (the window as the weights, a constant
// and the half-rate component included) refines the tones, close ones together. A tone is
// reported only where it clears a threshold white noise almost never reaches.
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
    int bin = 0;                 // the spectrum's bin nearest the tone
    double binFrequencyHz = 0.0;
    double binLevelDbfs = 0.0;   // the spectrum's level at that bin, as the plot shows it
    // The tone's power in its bin over the noise's power in one bin near it, under the
    // frame's window (the same figure under every window for the same tone and noise).
    double snrDb = 0.0;
};

// One frame as the view analyses it. samples and window hold length values, spectrum
// (when given) length / 2 + 1.
struct ToneFrame {
    const double* samples = nullptr;   // unwindowed; zeros past sampleCount
    int sampleCount = 0;               // how many samples are the signal's own
    const double* window = nullptr;    // the window's coefficients
    const double* spectrum = nullptr;  // FFT magnitudes of the windowed frame; computed when null
    double sampleRateHz = 0.0;
    double fullScale = 1.0;            // the amplitude that reads 0 dBFS
    int length = 256;                  // the frame's length, 16 .. 1048576
    double quantum = 0.0;              // the samples' rounding step (1 for integer samples), 0 for none
};

class ToneEstimator {
public:
    static constexpr int kFrameLength = 256;
    static constexpr int kMinLength = 16;
    static constexpr int kMaxLength = 1048576;

    // The count strongest tones, strongest first: only those that stand clear of the
    // noise (none for silence, noise, a constant or rounding residue), fewer when the real
    // samples are too few to fit more; empty for a frame that is not usable. A component
    // at half the sampling rate is a tone at that frequency; a constant is never one.
    static std::vector<ToneEstimate> Estimate(const ToneFrame& frame, int count);
    // The same for a frame of any length under window (its coefficients, as many): the
    // spectrum is the frame's own. quantum as in ToneFrame.
    static std::vector<ToneEstimate> Estimate(const analysis::Frame& frame, const std::vector<double>& window, int count,
                                              double quantum = 0.0);

    // The snr a tone needs in a frame of length samples.
    static double ThresholdDb(int length);
};
