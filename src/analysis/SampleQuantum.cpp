/*
 * Derives the rounding step from the sample format, giving 0 for a non-positive bit depth too.
 */
#include "analysis/SampleQuantum.h"

#include <cmath>

namespace analysis {

double SampleQuantum(const SignalFacts& facts)
{
    if (facts.isFloat || facts.bitsPerSample <= 0)
        return 0.0;
    if (facts.bitsPerSample <= 16)
        return 1.0;
    // 24 bits give 128 / 2^23 = 2^-16.
    return 128.0 / std::ldexp(1.0, facts.bitsPerSample - 1);
}

} // namespace analysis
