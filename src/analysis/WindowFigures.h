// What a window does to a spectrum, measured on its own coefficients: gain, noise
// bandwidth, the loss of a tone between two bins, main-lobe widths and side lobes.
// Frequencies are in bins of the window's own length; levels in dB relative to the
// main lobe's peak.
#pragma once

#include <optional>

struct WindowFigures {
    double coherentGain = 0.0;            // sum / n
    double coherentGainDb = 0.0;
    double enbwBins = 0.0;                // n * sum(w^2) / sum(w)^2
    double scallopingLossDb = 0.0;        // positive: how much a tone half-way between bins loses
    double bandwidth3DbBins = 0.0;        // full width of the main lobe at -3 dB
    double bandwidth6DbBins = 0.0;        // full width at -6 dB
    double highestSidelobeDb = 0.0;       // negative
    double sidelobeFalloffDbPerOctave = 0.0;  // negative when the side lobes fall

    // Computes the figures of the n coefficients w (32 <= n <= 4096). Empty for another
    // length, a non-finite coefficient, a sum that is not positive, or a transform with
    // no main lobe and side lobes to measure (no null before half the sampling rate,
    // no side-lobe peaks between n/32 and n/8 bins).
    static std::optional<WindowFigures> Compute(const double* w, int n);
};
