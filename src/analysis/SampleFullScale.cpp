#include "analysis/SampleFullScale.h"

#include <cmath>
#include <limits>

namespace analysis {

double SampleFullScale(const SignalFacts& facts)
{
    if (facts.isFloat)
        return 1.0;
    if (facts.bitsPerSample <= 8)
        return 128.0;
    return std::ldexp(1.0, facts.bitsPerSample - 1);
}

double PowerLevelDb(double power, double fullScale)
{
    if (power == 0.0)
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(power / (fullScale * fullScale * 0.5));
}

} // namespace analysis
