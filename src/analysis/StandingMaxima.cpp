#include "analysis/StandingMaxima.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/NoiseBinMean.h"
#include "analysis/NoiseFloor.h"

namespace analysis {

namespace {

// A maximum this close to a tone already fitted is what its fit left, not a tone.
constexpr double kAvoidBins = 1.5;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

std::vector<ToneCandidate> StandingMaxima(const std::vector<double>& power, PowerOf of, int half, double ratio,
                                          double floor, const std::vector<FitTone>& avoid, double binRad)
{
    std::vector<double> noise(Idx(half + 1));
    if (of == PowerOf::kResidual) {
        // The noise along what the fit leaves, away from the tones already fitted.
        const NoiseFloor noiseFloor(power, half, floor, avoid, binRad);
        for (int k = 0; k <= half; ++k)
            noise[Idx(k)] = noiseFloor.PerBin(k);
    } else {
        // In the frame's own spectrum a tone's skirt may cover every bin (the rectangle's
        // falls 6 dB an octave): the noise of each stretch of bins is its lower quartile's.
        const int stretch = std::max(32, half / 8);
        for (int from = 0; from <= half; from += stretch) {
            const int to = std::min(half, from + stretch - 1);
            const int lo = to - from + 1 < stretch ? std::max(0, to - stretch + 1) : from;
            std::vector<double> values(power.begin() + lo, power.begin() + to + 1);
            const double mean = std::max(LowQuartileMean(values), floor);
            for (int k = from; k <= to; ++k)
                noise[Idx(k)] = mean;
        }
    }
    std::vector<ToneCandidate> found;
    for (int k = 0; k <= half; ++k) {
        const double m = power[Idx(k)];
        const double below = power[Idx(k > 0 ? k - 1 : 1)];
        const double above = power[Idx(k < half ? k + 1 : k - 1)];
        if (!(m > below && m >= above) || !(m > ratio * noise[Idx(k)]))
            continue;
        if (std::any_of(avoid.begin(), avoid.end(), [&](const FitTone& t) { return std::fabs(t.omega / binRad - k) <= kAvoidBins; }))
            continue;
        double offset = 0.0;
        if (below > 0.0 && above > 0.0) {
            const double a = std::log(below);
            const double b = std::log(m);
            const double c = std::log(above);
            const double curvature = a - 2.0 * b + c;
            if (curvature < 0.0)
                offset = std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
        }
        const double start = std::clamp(k + offset, 0.5, half - 0.5);
        found.push_back({k, m, start});
    }
    std::stable_sort(found.begin(), found.end(), [](const ToneCandidate& l, const ToneCandidate& r) { return l.power > r.power; });
    return found;
}

} // namespace analysis
