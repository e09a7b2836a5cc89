// The full scale of a sample format and the levels of powers against it. A sine whose
// amplitude is the full scale has the power FullScale^2 / 2: it reads 0 dB.
#pragma once

#include "analysis/SignalSource.h"

namespace analysis {

// 8-bit 128, 16-bit 32768, 24-bit 2^23, 32-bit 2^31; float samples 1.0.
double SampleFullScale(const SignalFacts& facts);

// 10 log10(power / (fullScale^2 / 2)); minus infinity for a zero power.
double PowerLevelDb(double power, double fullScale);

} // namespace analysis
