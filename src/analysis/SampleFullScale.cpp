/*
 * Expresses a power in decibels against a full-scale sine.
 */
#include "analysis/SampleFullScale.h"

#include <cmath>
#include <limits>

#include "analysis/SpectrumLevel.h"

namespace analysis {

double SampleFullScale(const SignalFacts& facts) { return SpectrumFullScale(facts.bitsPerSample); }

double PowerLevelDb(double power, double fullScale)
{
    if (power == 0.0)
        return -std::numeric_limits<double>::infinity();
    // With a full scale of 128 the reference is 8192, so 81.92 gives -20 dB.
    return 10.0 * std::log10(power / (fullScale * fullScale * 0.5));
}

} // namespace analysis
