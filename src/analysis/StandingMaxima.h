// The spectrum's local maxima that stand clear of the noise around them: where the tone
// fit starts.
#pragma once

#include <vector>

#include "analysis/FitTone.h"

namespace analysis {

struct ToneCandidate {
    int bin;
    double power;
    double startBins;  // where the tone's fit starts, in bins
};

// What the power is: the frame's own spectrum, or what the fit of some tones leaves.
enum class PowerOf { kFrame, kResidual };

// Local maxima of power (bins 0..half) that stand clear of the noise around them by
// ratio, strongest first; none within a lobe of a tone in avoid. Each starts at the
// vertex of the parabola through the dB values of it and its neighbours. Bins 0 and half
// mirror onto their neighbours. The noise is never taken below floor; in a residual it
// follows a sloping floor.
std::vector<ToneCandidate> StandingMaxima(const std::vector<double>& power, PowerOf of, int half, double ratio,
                                          double floor, const std::vector<FitTone>& avoid, double binRad);

} // namespace analysis
