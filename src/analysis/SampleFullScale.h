// The full scale of the samples a source gives and the levels of powers against it. A
// sine whose amplitude is the full scale has the power FullScale^2 / 2: it reads 0 dB.
#pragma once

#include "analysis/SignalSource.h"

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

} // namespace analysis
