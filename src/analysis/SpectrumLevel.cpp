/*
 * Converts magnitudes to dB: 16384 over 256 samples is 64, which against a full scale of 128 is
 * 0.5, or -6.02 dB.
 */
#include "analysis/SpectrumLevel.h"

#include <cmath>
#include <limits>

double SpectrumFullScale(int bitsPerSample)
{
    return bitsPerSample == 16 ? std::pow(2.0, 15.0) : std::pow(2.0, 7.0);
}

double SpectrumLevelDbfs(double magnitude, int frameLength, double fullScale)
{
    if (magnitude == 0.0)
        return -std::numeric_limits<double>::infinity();
    const double a = magnitude / frameLength;
    const double b = a / fullScale;
    return std::log10(b) * 20.0;
}
