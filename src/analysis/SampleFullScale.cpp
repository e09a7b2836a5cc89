/*
 * Relates the source's sample scale to the file's own units and to decibels.
 */
#include "analysis/SampleFullScale.h"

#include <cmath>
#include <limits>

#include "analysis/SampleQuantum.h"
#include "analysis/SpectrumLevel.h"

namespace analysis {

double SampleFullScale(const SignalFacts& facts) { return SpectrumFullScale(facts.bitsPerSample); }

double FileSampleUnits(const SignalFacts& facts)
{
    if (facts.isFloat)
        return 1.0 / 128.0;
    // A 24-bit file has a step of 128 / 2^23, so one source unit is 65536 file units.
    const double quantum = SampleQuantum(facts);
    return quantum > 0.0 ? 1.0 / quantum : 1.0;
}

double PowerLevelDb(double power, double fullScale)
{
    if (power == 0.0)
        return -std::numeric_limits<double>::infinity();
    // A sine at half the full scale gives a ratio of 1/4, about -6.02 dB.
    return 10.0 * std::log10(power / (fullScale * fullScale * 0.5));
}

} // namespace analysis
