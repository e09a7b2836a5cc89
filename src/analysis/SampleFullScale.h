// The full scale of the samples a source gives and the levels of powers against it. A
// sine whose amplitude is the full scale has the power FullScale^2 / 2: it reads 0 dB.
#pragma once

#include <cstdint>

#include "source/SignalSource.h"

namespace analysis {

// 32768 for 16-bit samples; 128 for 8-bit ones, and for wider and float samples, which
// sources give on the 8-bit scale (a 24-bit full scale of 2^23 arrives as 128). So a
// full-scale sine reads 0 dB in every format.
double SampleFullScale(const SignalFacts& facts);

// The file's own sample units in one unit of the source's scale: 1 for 8- and 16-bit
// samples, 2^(bits - 1) / 128 for wider integers (a 24-bit sample's own step), 1 / 128 for
// float samples (full scale 1.0).
double FileSampleUnits(const SignalFacts& facts);

// 10 log10(power / (fullScale^2 / 2)); minus infinity for a zero power.
double PowerLevelDb(double power, double fullScale);

// How much of a signal's power a bin of a one-sided spectrum of length points holds
// against the two-sided |X[k]|^2: twice, as it holds its mirror's too, except DC and (for
// an even length) the Nyquist bin, which have no mirror. So a constant level D reads
// D^2 (its mean square, -3.01 dB for half the full scale) in every product.
constexpr double OneSidedWeight(std::int64_t bin, std::int64_t length)
{
    return bin == 0 || (length % 2 == 0 && bin == length / 2) ? 1.0 : 2.0;
}

} // namespace analysis
