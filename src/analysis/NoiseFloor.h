// The noise's mean power a bin, as it runs along the spectrum: a floor that slopes (pink,
// brown, rumble under hiss) is read at each bin from a straight line through the log of
// the powers against the log of the frequency, over the bins from half to twice the bin's
// frequency, leaving out the lobes of the tones fitted. The mean of the log of a noise
// bin's power is ln(mean) - Euler's gamma (its power is exponentially distributed).
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/FitTone.h"

namespace analysis {

class NoiseFloor {
public:
    // power holds bins 0..half; bins within kLobeBins of a tone in lobesOf are left out, as
    // are bin 0 and half. least: what a bin's noise never reads below.
    NoiseFloor(const std::vector<double>& power, int half, double least, const std::vector<FitTone>& lobesOf,
               double binRad);

    // The noise's mean power in one bin at bin (fractional), read high rather than low
    // where the floor bends: what a tone must stand above.
    double PerBin(double bin) const;
    // The same as closely as the line reads it: the figure a tone's snr is against.
    double MeanPerBin(double bin) const;

private:
    // The line's value (log power) at bin, through at least least kept bins around centre,
    // raised by margin standard errors of its own.
    double Line(int centre, double bin, int least, double margin = 0.0) const;
    static double Sum(const std::vector<double>& v, int from, int to)
    {
        return v[static_cast<std::size_t>(to)] - v[static_cast<std::size_t>(from)];
    }

    int m_half;
    double m_least;
    // Sums over the bins kept below each index: count, x, x^2, y, x y (x = ln bin, y = ln power).
    std::vector<double> m_count, m_x, m_xx, m_y, m_xy;
};

} // namespace analysis
