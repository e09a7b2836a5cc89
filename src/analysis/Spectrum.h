// The magnitude spectrum of one windowed frame, with what it takes to read it in Hz and dB.
#pragma once

#include <vector>

#include "analysis/Frame.h"

namespace analysis {

struct Spectrum {
    std::vector<double> magnitudes;  // |X[k]| for every bin 0 .. length - 1
    int length = 0;                  // the transform's length
    double sampleRateHz = 0.0;
    double fullScale = 1.0;          // the amplitude that reads 0 dBFS

    double BinFrequencyHz(int bin) const { return static_cast<double>(bin) * sampleRateHz / length; }
    // As `spectrum` prints it and the plot draws it; minus infinity for a zero bin.
    double LevelDbfs(int bin) const;
};

// The spectrum of frame under window (as many coefficients as the frame has samples).
// Empty for a length the transform does not take.
Spectrum SpectrumOf(const Frame& frame, const std::vector<double>& window);

} // namespace analysis
